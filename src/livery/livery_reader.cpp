#include "livery/livery_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/ascii.h"
#include "base/fingerprint.h"
#include "livery/cfg_text.h"
#include "merge/line_scan.h"
#include "merge/merge_engine.h"
#include "merge/text_stream.h"

namespace merge {
namespace {

// Enough of a section name for people to know it.
constexpr size_t kNameKept = 40;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr uint64_t kMostNumber = 2147483647;

// A number as the simulator reads one: decimal digits, leading zeros
// allowed, up to the largest 32-bit signed integer.
bool ReadNumber(std::string_view digits, uint64_t* number) {
  *number = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return false;
    *number = *number * 10 + static_cast<uint64_t>(digit - '0');
    if (*number > kMostNumber) return false;
  }
  return !digits.empty();
}

// The first `limit` bytes of a text for people, and "..." when there are
// more; UTF-8 text is cut between characters.
std::string Shown(std::string_view text, size_t limit) {
  if (text.size() <= limit) return std::string(text);
  size_t cut = limit;
  if (IsUtf8(text)) {
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  }
  return std::string(text.substr(0, cut)) + "...";
}

// The first bytes of a line as the reader gets them, without the CR of a
// CR LF line end.
std::string_view Kept(std::string_view text) {
  text = text.substr(0, kLineKept);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

// The last LF in [from, end), or null.
const char* LastLineEnd(const char* from, const char* end) {
  while (end > from) {
    if (*--end == '\n') return end;
  }
  return nullptr;
}

// Whether the section name starting at `open` (a '[') is certainly not a
// livery's; false too when the block ends before that is known.
bool CertainlyNoLivery(const char* open, const char* end) {
  const char* at = std::find_if_not(open + 1, end, IsBlank);
  for (const char expected : kLiveryPrefix) {
    if (at == end) return false;
    if (base::AsciiLower(*at++) != expected) return true;
  }
  return false;
}

}  // namespace

LiveryRefs RefsTo(const std::vector<Livery>& liveries) {
  LiveryRefs refs;
  refs.reserve(liveries.size());
  for (const Livery& livery : liveries) refs.push_back(&livery);
  return refs;
}

void LiveryReader::Line(uint64_t number, std::string_view text, uint64_t begin, uint64_t end) {
  text = TrimBlanks(text);
  if (text.empty()) return;
  if (text.front() == '[') return Section(number, text, begin, end);
  if (!inLivery_) return;
  lastLine_ = number;
  lastEnd_ = end;
  const size_t equals = text.find('=');
  if (keeping_ && equals != std::string_view::npos) {
    Key(number, TrimBlanks(text.substr(0, equals)), text.substr(equals + 1));
  }
}

void LiveryReader::Close() {
  EndLivery();
  inLivery_ = false;
}

void LiveryReader::Section(uint64_t number, std::string_view text, uint64_t begin, uint64_t end) {
  EndLivery();
  const size_t close = text.find(']');
  const std::string_view name =
      close == std::string_view::npos ? std::string_view() : TrimBlanks(text.substr(1, close - 1));
  inLivery_ = base::EqualsIgnoringCase(name.substr(0, kLiveryPrefix.size()), kLiveryPrefix);
  keeping_ = inLivery_ && liveries_.size() < kMostLiveries;
  if (!inLivery_) return;
  lastLine_ = number;
  lastEnd_ = end;
  if (!keeping_) {
    if (more_++ == 0) firstMoreLine_ = number;
    return;
  }
  Livery& livery = liveries_.emplace_back();
  livery.line = number;
  livery.begin = begin;
  livery.section = name.substr(0, kNameKept);
  livery.readable = ReadNumber(name.substr(kLiveryPrefix.size()), &livery.number);
}

void LiveryReader::Key(uint64_t number, std::string_view key, std::string_view value) {
  Livery& livery = liveries_.back();
  if (base::EqualsIgnoringCase(key, "title") && !livery.hasTitle) {
    const std::string_view title = ValueOf(value);
    livery.hasTitle = true;
    livery.title = Shown(title, kTitleShown);
    livery.titleText = TextOf(title);
    livery.exactTitle = base::Fingerprint::Of(livery.titleText);
    livery.titleKey = base::Fingerprint::Of(FoldCase(livery.titleText));
  } else if (base::EqualsIgnoringCase(key, "texture") && !livery.hasTexture) {
    livery.hasTexture = true;
    livery.texture = ValueOf(value).substr(0, kTextureKept);
    livery.textureLine = number;
  }
}

// A livery's section ends at the next section name or the end of the text;
// blank lines before them are not its own.
void LiveryReader::EndLivery() {
  if (!keeping_) return;
  liveries_.back().lastLine = lastLine_;
  liveries_.back().end = lastEnd_;
  keeping_ = false;
}

Status LiveryScan::Read(char*, size_t, size_t*) { return Status::IOError("not readable"); }

Status LiveryScan::Write(const char* data, size_t size) {
  const char* const end = data + size;
  data_ = data;
  const char* at = SkipByteOrderMark(data, end);
  while (at < end) at = collecting_ ? Collect(at, end) : SkipToSection(at, end);
  offset_ += size;
  return Status();
}

Status LiveryScan::Close() {
  data_ = nullptr;
  if (collecting_ && !AtLineStart()) {
    reader_.Line(number_, Kept(line_), lineStart_, offset_);
    line_.clear();
  }
  collecting_ = false;
  reader_.Close();
  return Status();
}

void LiveryScan::StartPart() {
  if (collecting_ && !AtLineStart()) reader_.Line(number_, Kept(line_), lineStart_, offset_);
  reader_.Close();
  line_.clear();
  lineStart_ = offset_;
  collecting_ = false;
  blanksOnly_ = true;
}

// The mark is no part of the first line: the line begins after it. Bytes that
// begin like a mark but are none are text, and not blanks.
const char* LiveryScan::SkipByteOrderMark(const char* from, const char* end) {
  const size_t markLength = sizeof kByteOrderMark - 1;
  while (markSeen_ < markLength && OffsetOf(from) == markSeen_ && from < end) {
    if (*from != kByteOrderMark[markSeen_]) {
      if (markSeen_ > 0) blanksOnly_ = false;
      markSeen_ = markLength;  // no mark: nothing more to look for
      return from;
    }
    ++from;
    if (++markSeen_ == markLength) lineStart_ = markLength;
  }
  return from;
}

// Takes the line under way up to its LF; returns where the scan goes on.
// Blanks ahead of its text are not kept, so any number of them leaves room.
// A line whole in the block goes to the reader where it stands.
const char* LiveryScan::Collect(const char* from, const char* end) {
  const char* lf = static_cast<const char*>(std::memchr(from, '\n', end - from));
  const char* lineEnd = lf != nullptr ? lf : end;
  if (line_.empty()) from = std::find_if_not(from, lineEnd, IsBlank);
  if (lf != nullptr && line_.empty()) {
    EndLine(Kept(std::string_view(from, lf - from)), lf);
    return lf + 1;
  }
  const size_t count = static_cast<size_t>(lineEnd - from);
  line_.append(from, std::min(count, kLineKept - std::min(kLineKept, line_.size())));
  if (lf == nullptr) return end;
  EndLine(Kept(line_), lf);
  return lf + 1;
}

// Whether only blanks stand between the line's start and `at`, looking back
// no further than `from` (where the line under way is as blanksOnly_ says).
bool LiveryScan::OnlyBlanksBefore(const char* from, const char* at) const {
  while (at > from && IsBlank(at[-1])) --at;
  return at > from ? at[-1] == '\n' : blanksOnly_;
}

// Passes over lines that cannot belong to a livery, to the next '[' that
// begins a line after blanks and may begin a livery's section; returns where
// the scan goes on.
const char* LiveryScan::SkipToSection(const char* from, const char* end) {
  for (const char* next = from; next < end; ++next) {
    next = ScanToSectionCandidate(from, next, end, &number_);
    if (next == end) break;
    if (!OnlyBlanksBefore(from, next) || CertainlyNoLivery(next, end)) continue;
    StartLineBefore(from, next);
    collecting_ = true;
    return next;
  }
  blanksOnly_ = OnlyBlanksBefore(from, end);
  StartLineBefore(from, end);
  return end;
}

// The line under way began after the last LF in [from, to), if any.
void LiveryScan::StartLineBefore(const char* from, const char* to) {
  const char* lastLf = LastLineEnd(from, to);
  if (lastLf != nullptr) lineStart_ = OffsetOf(lastLf + 1);
}

void LiveryScan::EndLine(std::string_view text, const char* lf) {
  const uint64_t lineEnd = OffsetOf(lf) + 1;
  reader_.Line(number_++, text, lineStart_, lineEnd);
  line_.clear();
  lineStart_ = lineEnd;
  collecting_ = reader_.InLivery();
  blanksOnly_ = true;
}

Status ScanFile(const std::string& path, files::FileOps& ops, LiveryScan& scan) {
  std::unique_ptr<files::File> file;
  const Status opened = ops.OpenForReading(path, &file);
  if (!opened.Ok()) return Status::IOError(path, "could not be opened", opened);
  TextReader in(*file);
  TextWriter out(&scan);
  CopyAll(in, out);
  out.Flush();
  scan.Close();
  if (in.Failed()) return Status::IOError(path, "could not be read", in.Error());
  const Status closed = file->Close();
  return closed.Ok() ? Status() : Status::IOError(path, "could not be closed", closed);
}

}  // namespace merge
