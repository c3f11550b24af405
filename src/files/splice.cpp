#include "files/splice.h"

#include <algorithm>
#include <memory>

namespace files {
namespace {

constexpr size_t kBlock = 256 * 1024;

// A file read through: every byte fingerprinted, and kept when asked, up to
// one past `most`, where it ends for its reader. A failed read fails every
// later one.
class ReadThroughFile : public File {
 public:
  ReadThroughFile(File& file, std::string* kept = nullptr, size_t most = 0)
      : file_(file), kept_(kept), most_(most) {}

  Status Read(char* buffer, size_t size, size_t* count) override {
    *count = 0;
    if (!status_.Ok() || (kept_ != nullptr && kept_->size() > most_)) return status_;
    status_ = file_.Read(buffer, size, count);
    if (!status_.Ok()) return status_;
    fingerprint_.Add(std::string_view(buffer, *count));
    if (kept_ != nullptr) kept_->append(buffer, std::min(*count, most_ + 1 - kept_->size()));
    return status_;
  }
  Status Write(const char* data, size_t size) override { return file_.Write(data, size); }
  Status Sync() override { return file_.Sync(); }
  Status Close() override { return file_.Close(); }

  const Status& ReadStatus() const { return status_; }
  uint64_t Fingerprint() const { return fingerprint_.Value(); }

 private:
  File& file_;
  std::string* kept_;
  size_t most_;
  base::Fingerprint fingerprint_;
  Status status_;
};

// The file's bytes in order, a block at a time: Next(until) gives those up
// to the offset `until`, and nothing once there or at the file's end.
class Blocks {
 public:
  explicit Blocks(File& in) : in_(in), block_(new char[kBlock]) {}

  std::string_view Next(uint64_t until) {
    if (at_ == held_ && offset_ < until) {
      at_ = 0;
      if (!in_.Read(block_.get(), kBlock, &held_).Ok()) held_ = 0;  // the end
    }
    const auto count = static_cast<size_t>(std::min<uint64_t>(held_ - at_, until - offset_));
    const std::string_view bytes(block_.get() + at_, count);
    at_ += count;
    offset_ += count;
    return bytes;
  }
  uint64_t Offset() const { return offset_; }

 private:
  File& in_;
  std::unique_ptr<char[]> block_;
  size_t at_ = 0;
  size_t held_ = 0;
  uint64_t offset_ = 0;
};

// Writes the new bytes, small pieces gathered into blocks, and counts their
// lines while asked to. A failed write is kept and told at the end, after
// the reading is known to be whole.
class SplicedOut {
 public:
  explicit SplicedOut(File* out) : out_(out) {}

  void Write(std::string_view bytes) {
    if (counting_) lines_ += static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    if (out_ == nullptr || !status_.Ok()) return;
    if (held_.size() + bytes.size() > kBlock) Flush();
    if (bytes.size() < kBlock) return held_.append(bytes), void();
    status_ = out_->Write(bytes.data(), bytes.size());
  }
  Status Flush() {
    if (out_ != nullptr && status_.Ok() && !held_.empty()) {
      status_ = out_->Write(held_.data(), held_.size());
    }
    held_.clear();
    return status_;
  }
  uint64_t Line() const { return lines_ + 1; }
  void StopCounting() { counting_ = false; }

 private:
  File* out_;
  std::string held_;
  uint64_t lines_ = 0;
  bool counting_ = true;
  Status status_;
};

// Puts `splice` in, after the bytes before it, and holds the bytes it takes
// out against its text.
void CopyThrough(Splice& splice, Blocks& blocks, SplicedOut& out) {
  for (std::string_view bytes; !(bytes = blocks.Next(splice.from)).empty();) out.Write(bytes);
  splice.line = out.Line();
  out.Write(splice.text);
  splice.same = true;
  size_t compared = 0;
  for (std::string_view bytes; !(bytes = blocks.Next(splice.to)).empty();) {
    splice.same = splice.same && compared + bytes.size() <= splice.text.size() &&
                  splice.text.compare(compared, bytes.size(), bytes) == 0;
    compared += bytes.size();
  }
  splice.same = splice.same && compared == splice.text.size() && blocks.Offset() == splice.to;
}

}  // namespace

Status ReadThrough(FileOps& ops, const std::string& path, const ReadFile& read,
                   uint64_t* fingerprint, std::string* kept, size_t most) {
  std::unique_ptr<File> file;
  const Status opened = ops.OpenForReading(path, &file);
  if (!opened.Ok()) return Status::IOError(path, "could not be opened", opened);
  ReadThroughFile through(*file, kept, most);
  read(through);
  Blocks rest(through);
  while (!rest.Next(UINT64_MAX).empty()) {
  }
  if (!through.ReadStatus().Ok()) {
    return Status::IOError(path, "could not be read", through.ReadStatus());
  }
  *fingerprint = through.Fingerprint();
  const Status closed = file->Close();
  return closed.Ok() ? Status() : Status::IOError(path, "could not be closed", closed);
}

Status ChangedMeanwhile(const std::string& path) {
  return Status::IOError(path, "was changed by another program while it was read; try again");
}

Status CopySpliced(FileOps& ops, const std::string& path, uint64_t fingerprint,
                   std::vector<Splice>& splices, Replacement* out) {
  std::unique_ptr<File> in;
  const Status opened = ops.OpenForReading(path, &in);
  if (!opened.Ok()) return Status::IOError(path, "could not be opened", opened);
  ReadThroughFile through(*in);
  Blocks blocks(through);
  SplicedOut written(out != nullptr ? &out->Out() : nullptr);
  for (size_t i = 0; i < splices.size(); ++i) {
    CopyThrough(splices[i], blocks, written);
    if (i + 1 == splices.size()) written.StopCounting();
  }
  if (splices.empty()) written.StopCounting();
  for (std::string_view bytes; !(bytes = blocks.Next(UINT64_MAX)).empty();) written.Write(bytes);
  if (!through.ReadStatus().Ok()) {
    return Status::IOError(path, "could not be read", through.ReadStatus());
  }
  const Status closed = in->Close();
  if (!closed.Ok()) return Status::IOError(path, "could not be closed", closed);
  if (through.Fingerprint() != fingerprint) return ChangedMeanwhile(path);
  const Status flushed = written.Flush();
  return flushed.Ok() ? Status()
                      : Status::IOError(out->TempPath(), "could not be written", flushed);
}

}  // namespace files
