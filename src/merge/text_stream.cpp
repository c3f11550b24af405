#include "merge/text_stream.h"

#include <algorithm>
#include <cstring>

#include "merge/line_scan.h"

namespace merge {
namespace {
constexpr size_t kMinimumBlock = 16;
}  // namespace

TextReader::TextReader(files::File& file, size_t blockSize)
    : file_(file), buffer_(std::max(blockSize, kMinimumBlock)) {}

bool TextReader::Fill(size_t want) {
  if (Available() >= want || atEnd_) return error_.Ok();
  // Keep the unread rest at the front so the window is contiguous.
  std::memmove(buffer_.data(), buffer_.data() + begin_, Available());
  end_ -= begin_;
  begin_ = 0;
  while (Available() < want && !atEnd_) ReadBlock();
  return error_.Ok();
}

void TextReader::ReadBlock() {
  size_t count = 0;
  error_ = file_.Read(buffer_.data() + end_, buffer_.size() - end_, &count);
  if (!error_.Ok() || count == 0) {
    atEnd_ = true;
    return;
  }
  end_ += CutAndStrip(buffer_.data() + end_, count);
}

// Applies the two reading rules to freshly read bytes in place; returns how
// many remain.
size_t TextReader::CutAndStrip(char* bytes, size_t count) {
  if (const void* ctrlZ = std::memchr(bytes, kCtrlZ, count)) {
    count = static_cast<size_t>(static_cast<const char*>(ctrlZ) - bytes);
    atEnd_ = true;  // nothing from the Ctrl-Z on is ever used
  }
  char* cr = static_cast<char*>(std::memchr(bytes, '\r', count));
  if (cr == nullptr) return count;
  // Close each gap left by a CR with one move of the run up to the next CR;
  // with CR LF line ends that is one move per line.
  char* out = cr;
  const char* end = bytes + count;
  for (const char* in = cr + 1; in < end;) {
    const char* next = static_cast<const char*>(std::memchr(in, '\r', end - in));
    if (next == nullptr) next = end;
    std::memmove(out, in, next - in);
    out += next - in;
    in = next + 1;
  }
  return static_cast<size_t>(out - bytes);
}

TextWriter::TextWriter(files::File* file, size_t blockSize)
    : file_(file), buffer_(2 * std::max(blockSize, kMinimumBlock) + kScanGroup) {}

size_t TextWriter::Prepare(size_t count) {
  // WritePlain may have filled the surplus room too.
  auto fits = [&] { return (buffer_.size() - std::min(buffer_.size(), used_ + kScanGroup)) / 2; };
  if (fits() < std::min(count, 2 * kScanGroup) && !Flush()) return 0;
  return std::min(count, fits());
}

void TextWriter::Write(const char* bytes, size_t count) {
  while (count > 0) {
    const size_t take = Prepare(count);
    if (take == 0) return;
    Commit(ExpandLineEnds(bytes, take, Tail()));
    bytes += take;
    count -= take;
  }
}

void TextWriter::WritePlain(const char* bytes, size_t count) {
  if (count > buffer_.size() - used_) {
    Flush();
    if (count >= buffer_.size()) {  // too big to gain from the buffer
      Put(bytes, count);
      written_ += count;
      return;
    }
  }
  std::memcpy(buffer_.data() + used_, bytes, count);
  Commit(count);
}

// Without a file the buffered bytes are only counted, then dropped.
bool TextWriter::Flush() {
  if (used_ > 0) Put(buffer_.data(), used_);
  used_ = 0;
  return error_.Ok();
}

void TextWriter::Put(const char* bytes, size_t count) {
  if (file_ != nullptr && error_.Ok()) error_ = file_->Write(bytes, count);
}

}  // namespace merge
