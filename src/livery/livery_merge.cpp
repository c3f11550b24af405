#include "livery/livery_merge.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "livery/cfg_text.h"
#include "merge/text_stream.h"

namespace merge {
namespace {

// A section name is read within this many bytes of its '['.
constexpr size_t kMostNameBytes = 4096;

// Copies stretches of a file's bytes, in order, as the merge's text mode
// reads them (CRs dropped; the writer makes each LF a CR LF), passing over
// what lies between; in constant memory whatever their length.
class TextCopier {
 public:
  TextCopier(files::File& in, TextWriter& out) : in_(in), out_(out), block_(kDefaultBlockSize) {}

  void SkipTo(uint64_t offset) { Go(offset, false); }
  void CopyTo(uint64_t offset) { Go(offset, true); }
  // Whether the text copied last ended inside a line.
  bool EndedInLine() const { return last_ != '\n'; }
  const Status& Error() const { return error_; }

  // Copies a livery's section name line with its number as `number`: the
  // name's blanks and case as they were, up to its ']'.
  void CopyRenumbered(const std::string& number) {
    char byte = 0;
    while (Peek(&byte) && (IsBlank(byte) || byte == '\r')) {
      ++at_;
      if (byte != '\r') Write(&byte, 1);
    }
    std::string name;
    while (name.size() < kMostNameBytes && Peek(&byte) && byte != '\n') {
      ++at_;
      if (byte == '\r') continue;
      name += byte;
      if (byte == ']') break;
    }
    const size_t open = name.find('[');
    const size_t start =
        open == std::string::npos ? std::string::npos : name.find_first_not_of(" \t", open + 1);
    if (start != std::string::npos && name.size() > start + kLiveryPrefix.size()) {
      name = name.substr(0, start + kLiveryPrefix.size()) + number + "]";
    }
    Write(name.data(), name.size());
  }

 private:
  bool Peek(char* byte) {
    if (at_ == size_ && error_.Ok()) {  // after a failed read, the text ends
      base_ += size_;
      at_ = size_ = 0;
      error_ = in_.Read(block_.data(), block_.size(), &size_);
      if (!error_.Ok()) size_ = 0;
    }
    if (at_ == size_) return false;
    *byte = block_[at_];
    return true;
  }

  void Go(uint64_t offset, bool copy) {
    char byte = 0;
    while (base_ + at_ < offset && Peek(&byte)) {
      const auto take = static_cast<size_t>(std::min<uint64_t>(size_ - at_, offset - base_ - at_));
      if (copy) WriteText(block_.data() + at_, take);
      at_ += take;
    }
  }

  void WriteText(const char* text, size_t size) {
    while (size > 0) {
      const char* cr = static_cast<const char*>(std::memchr(text, '\r', size));
      const size_t run = cr != nullptr ? static_cast<size_t>(cr - text) : size;
      Write(text, run);
      if (cr == nullptr) return;
      text += run + 1;
      size -= run + 1;
    }
  }

  void Write(const char* text, size_t size) {
    if (size == 0) return;
    out_.Write(text, size);
    last_ = text[size - 1];
  }

  files::File& in_;
  TextWriter& out_;
  std::vector<char> block_;
  uint64_t base_ = 0;  // the offset of the block
  size_t at_ = 0;
  size_t size_ = 0;
  char last_ = '\n';
  Status error_;
};

// Reads the liveries of `path`; a missing file holds none (the merge says
// what that means).
Status ReadIfThere(const std::string& path, files::FileOps& ops, LiveryReader& reader,
                   HeadEnd* head) {
  const Status status = ReadLiveries(path, ops, reader, head);
  return status.NotFound() ? Status() : status;
}

}  // namespace

bool LiveryMerge::InTail(const Livery& livery) const {
  return head_.stopped && &livery >= aircraft_.Liveries().data() + head_.liveries;
}

Status LiveryMerge::AddToHead(TextWriter& out) {
  Status status = ReadIfThere(files_.AircraftCfgPath, ops_, aircraft_, &head_);
  if (status.Ok()) status = ReadIfThere(files_.CoreCfgPath, ops_, core_, nullptr);
  if (!status.Ok() || !keep_ || !head_.stopped) return status;
  if (aircraft_.MoreLiveries() > head_.more) {
    return Status::InvalidArgument(
        files_.AircraftCfgPath, "holds more livery sections than --keep-liveries carries over (" +
                                    std::to_string(kMostLiveries) + ")");
  }
  const std::vector<const Livery*> lost = Lost();
  return lost.empty() ? Status() : CarryOver(lost, out);
}

// The liveries after the head whose title no livery of the result has
// (before any is carried over). A livery without a title is lost with them.
std::vector<const Livery*> LiveryMerge::Lost() const {
  std::set<uint64_t> kept;
  for (const Livery& livery : aircraft_.Liveries()) {
    if (!InTail(livery) && livery.hasTitle) kept.insert(livery.exactTitle);
  }
  for (const Livery& livery : core_.Liveries()) {
    if (livery.hasTitle) kept.insert(livery.exactTitle);
  }
  std::vector<const Livery*> lost;
  for (const Livery& livery : aircraft_.Liveries()) {
    if (InTail(livery) && !(livery.hasTitle && kept.count(livery.exactTitle) != 0)) {
      lost.push_back(&livery);
    }
  }
  return lost;
}

// The head ends with a line end and a blank line before what is added.
void LiveryMerge::Separate(TextWriter& out) const {
  if (head_.empty) return;
  if (head_.inLine) out.Write("\n", 1);
  if (!head_.blankLine) out.Write("\n", 1);
}

// A second read of aircraft.cfg copies the lost liveries' lines, each
// section numbered after the head's own and followed by a blank line.
Status LiveryMerge::CarryOver(const std::vector<const Livery*>& lost, TextWriter& out) {
  uint64_t next = 0;
  for (const Livery& livery : aircraft_.Liveries()) {
    if (!InTail(livery) && livery.readable) next = std::max(next, livery.number + 1);
  }
  const std::string& path = files_.AircraftCfgPath;
  std::unique_ptr<files::File> file;
  const Status opened = ops_.OpenForReading(path, &file);
  if (!opened.Ok()) return Status::IOError(path, "could not be opened", opened);
  TextCopier copier(*file, out);
  Separate(out);
  for (const Livery* livery : lost) {
    copier.SkipTo(livery->begin);
    const std::string number = std::to_string(next++);
    copier.CopyRenumbered(number);
    copier.CopyTo(livery->end);
    out.Write(copier.EndedInLine() ? "\n\n" : "\n", copier.EndedInLine() ? 2 : 1);
    Livery& carried = carried_.emplace_back(*livery);
    carried.renumberedFrom = livery->section;
    carried.section = SectionNumbered(*livery, number);
    carried.number = next - 1;
    carried.readable = true;
  }
  if (!copier.Error().Ok()) return Status::IOError(path, "could not be read", copier.Error());
  const Status closed = file->Close();
  return closed.Ok() ? Status() : Status::IOError(path, "could not be closed", closed);
}

void LiveryMerge::Finish() {
  if (finished_) return;
  finished_ = true;
  if (!keep_) lost_ = Lost();
  for (const Livery& livery : aircraft_.Liveries()) {
    if (!InTail(livery)) result_.push_back(&livery);
  }
  for (const Livery& livery : carried_) result_.push_back(&livery);
  for (Livery& livery : core_.Liveries()) {
    livery.source = Source::kCore;
    result_.push_back(&livery);
  }
}

const LiveryRefs& LiveryMerge::Result() {
  Finish();
  return result_;
}

std::vector<Finding> LiveryMerge::ResultFindings(files::FileOps& ops) {
  Finish();
  std::vector<Finding> unchecked =
      NotChecked(Source::kAircraft, aircraft_.FirstMoreLine(), head_.more);
  for (Finding& core : NotChecked(Source::kCore, core_.FirstMoreLine(), core_.MoreLiveries())) {
    unchecked.push_back(std::move(core));
  }
  return FindLiveryFaults(result_, files_, ops, std::move(unchecked));
}

std::vector<Finding> LiveryMerge::Dropped() {
  Finish();
  std::vector<Finding> dropped;
  for (const Livery* livery : lost_) {
    const std::string title = livery->hasTitle ? " \"" + livery->title + "\"" : " (no title)";
    dropped.push_back({Source::kAircraft, livery->line,
                       "[" + livery->section + "]" + title +
                           " is dropped by the merge: it stands after [General], which core.cfg " +
                           "replaces (--keep-liveries carries it over)"});
  }
  const uint64_t tailMore = aircraft_.MoreLiveries() - head_.more;
  if (tailMore > 0) {
    const uint64_t line = head_.more > 0 ? head_.line : aircraft_.FirstMoreLine();
    dropped.push_back({Source::kAircraft, line,
                       std::to_string(tailMore) + " more livery sections after [General], from " +
                           "this line on, were not compared with the result: only the first " +
                           std::to_string(kMostLiveries) + " of a file are"});
  }
  return dropped;
}

}  // namespace merge
