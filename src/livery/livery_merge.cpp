#include "livery/livery_merge.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "livery/cfg_text.h"
#include "merge/merge_engine.h"

namespace merge {
namespace {

// A section name is read within this many bytes of its '['.
constexpr size_t kMostNameBytes = 4096;

// Goes through a text line by line (lines counted from 1), passing lines
// over or copying them, in constant memory whatever their length.
class LineCopier {
 public:
  LineCopier(TextReader& in, TextWriter& out) : in_(in), out_(out) {}

  // Passes over, or copies, the lines up to line `number`.
  void SkipTo(uint64_t number) { Go(number, false); }
  void CopyTo(uint64_t number) { Go(number, true); }
  // Whether the text ended inside a line.
  bool EndedInLine() const { return !atLineStart_; }

  // Copies a livery's section name line with its number as `number`; the
  // name's blanks and case, and the rest of the line, as they were.
  void CopyRenumbered(const std::string& number) {
    while (in_.Fill(1) && in_.Available() > 0 && IsBlank(in_.Data()[0])) {
      out_.Write(in_.Data(), 1);
      in_.Consume(1);
    }
    std::string name;
    while (name.size() < kMostNameBytes && in_.Fill(1) && in_.Available() > 0) {
      const char byte = in_.Data()[0];
      if (byte == '\n') break;
      in_.Consume(1);
      name += byte;
      if (byte == ']') break;
    }
    const size_t open = name.find('[');
    const size_t start =
        open == std::string::npos ? std::string::npos : name.find_first_not_of(" \t", open + 1);
    if (start != std::string::npos && name.size() > start + kLiveryPrefix.size()) {
      name = name.substr(0, start + kLiveryPrefix.size()) + number + "]";
    }
    out_.Write(name.data(), name.size());
    atLineStart_ = false;
    CopyTo(line_ + 1);
  }

 private:
  void Go(uint64_t number, bool copy) {
    while (line_ < number && in_.Fill(1) && in_.Available() > 0) {
      const char* data = in_.Data();
      const size_t available = in_.Available();
      size_t taken = 0;
      while (taken < available && line_ < number) {
        const void* lf = std::memchr(data + taken, '\n', available - taken);
        taken = lf == nullptr ? available
                              : static_cast<size_t>(static_cast<const char*>(lf) - data) + 1;
        if (lf != nullptr) ++line_;
      }
      if (copy) out_.Write(data, taken);
      atLineStart_ = data[taken - 1] == '\n';
      in_.Consume(taken);
    }
  }

  TextReader& in_;
  TextWriter& out_;
  uint64_t line_ = 1;  // the line the copier stands in
  bool atLineStart_ = true;
};

}  // namespace

void LiveryMerge::Head(const char* data, size_t size) {
  aircraft_.Write(data, size);
  headEnd_.append(data + size - std::min<size_t>(size, 3), std::min<size_t>(size, 3));
  headEnd_.erase(0, headEnd_.size() - std::min<size_t>(headEnd_.size(), 3));
}

void LiveryMerge::Core(const char* data, size_t size) {
  if (!coreRead_) core_.Write(data, size);
}

// The stop line may begin inside a line of the file (254 bytes on): the
// head keeps the start of that line, and the rest begins the tail.
void LiveryMerge::Tail(TextReader& in) {
  aircraft_.StartPart();
  tailLine_ = aircraft_.LineNumber();
  tailBegin_ = aircraft_.Offset();
  headMore_ = aircraft_.Reader().MoreLiveries();
  while (in.Fill(1) && in.Available() > 0) {
    aircraft_.Write(in.Data(), in.Available());
    in.Consume(in.Available());
  }
}

bool LiveryMerge::InTail(const Livery& livery) const {
  return tailLine_ != 0 && livery.begin >= tailBegin_;
}

Status LiveryMerge::EndHead(TextWriter& out) {
  aircraft_.Close();
  if (tailLine_ == 0) headMore_ = aircraft_.Reader().MoreLiveries();
  const LiveryReader& reader = aircraft_.Reader();
  if (!keep_ || tailLine_ == 0) return Status();
  if (reader.MoreLiveries() > headMore_) {
    return Status::InvalidArgument(
        files_.AircraftCfgPath, "holds more livery sections than --keep-liveries carries over (" +
                                    std::to_string(kMostLiveries) + ")");
  }
  const bool anyInTail = std::any_of(reader.Liveries().begin(), reader.Liveries().end(),
                                     [&](const Livery& livery) { return InTail(livery); });
  if (!anyInTail) return Status();
  const Status core = ReadCore();
  if (!core.Ok()) return core;
  const std::vector<const Livery*> lost = Lost();
  return lost.empty() ? Status() : CarryOver(lost, out);
}

// core.cfg before the merge copies it, for the titles it holds. Without a
// core.cfg the merge stops soon after, and then nothing is carried over.
Status LiveryMerge::ReadCore() {
  coreRead_ = true;
  files::FileInfo info;
  const Status status = ops_.Inspect(files_.CoreCfgPath, &info);
  if (status.Ok() && info.kind == files::FileInfo::Kind::kMissing) return Status();
  return ScanFile(files_.CoreCfgPath, ops_, core_);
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
  if (headEnd_.empty()) return;
  if (headEnd_.back() != '\n') out.Write("\n", 1);
  const bool endsBlank = headEnd_ == "\r\n" || headEnd_ == "\n\r\n";
  if (!endsBlank) out.Write("\n", 1);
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
  TextReader in(*file);
  LineCopier lines(in, out);
  Separate(out);
  for (const Livery* livery : lost) {
    lines.SkipTo(livery->line);
    const std::string number = std::to_string(next++);
    lines.CopyRenumbered(number);
    lines.CopyTo(livery->lastLine + 1);
    out.Write(lines.EndedInLine() ? "\n\n" : "\n", lines.EndedInLine() ? 2 : 1);
    Livery& carried = carried_.emplace_back(*livery);
    carried.renumberedFrom = livery->section;
    carried.section = SectionNumbered(*livery, number);
    carried.number = next - 1;
    carried.readable = true;
  }
  if (in.Failed()) return Status::IOError(path, "could not be read", in.Error());
  const Status closed = file->Close();
  return closed.Ok() ? Status() : Status::IOError(path, "could not be closed", closed);
}

void LiveryMerge::Finish() {
  if (finished_) return;
  finished_ = true;
  core_.Close();
  if (!keep_) lost_ = Lost();
  for (const Livery& livery : aircraft_.Liveries()) {
    if (!InTail(livery)) result_.push_back(&livery);
  }
  for (const Livery& livery : carried_) result_.push_back(&livery);
  for (Livery& livery : core_.Reader().Liveries()) {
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
      NotChecked(Source::kAircraft, aircraft_.Reader().FirstMoreLine(), headMore_);
  for (Finding& core :
       NotChecked(Source::kCore, core_.Reader().FirstMoreLine(), core_.Reader().MoreLiveries())) {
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
  const uint64_t tailMore = aircraft_.Reader().MoreLiveries() - headMore_;
  if (tailMore > 0) {
    const uint64_t line = headMore_ > 0 ? tailLine_ : aircraft_.Reader().FirstMoreLine();
    dropped.push_back({Source::kAircraft, line,
                       std::to_string(tailMore) + " more livery sections after [General], from " +
                           "this line on, were not compared with the result: only the first " +
                           std::to_string(kMostLiveries) + " of a file are"});
  }
  return dropped;
}

}  // namespace merge
