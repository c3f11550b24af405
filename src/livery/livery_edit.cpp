// --add and --remove work on aircraft.cfg's own bytes, not on its text-mode
// input: a first read finds the liveries and where each stands among the
// lines around it; the change is then a few splices (a section in, a section
// out, numbers rewritten), and a second read copies the file through them
// into a temp that replaces it. Only the liveries and the splices are held,
// so a file of any size costs little memory.
#include "livery/livery_edit.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "livery/cfg_text.h"
#include "livery/edit_transaction.h"
#include "livery/livery_reader.h"
#include "merge/stop_rule.h"
#include "merge/text_stream.h"

namespace merge {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr size_t kByteOrderMarkLength = sizeof kByteOrderMark - 1;
constexpr size_t kBlockSize = 256 * 1024;
constexpr char kCtrlZ = '\x1A';

// Where a livery section stands among the lines of its file.
struct Place {
  uint64_t numberBegin = 0;  // its number, as its name line spells it
  uint64_t numberEnd = 0;
  std::string number;
  bool first = true;         // only blank lines before it
  bool blankBefore = false;  // the line before it is blank: the one that sets it apart
  uint64_t lineBefore = 0;   // where the line before it begins
  // Where the line end begins that it would take with it, were it the
  // text's last line without one: that of the line before the blank line
  // that sets it apart, or of the line before it when there is none or all
  // are blank.
  uint64_t breakBefore = 0;
  uint64_t blankAfter = 0;  // just past the first blank line after its lines, if any
  uint64_t after = 0;       // where the next section's name line begins, or the text ends
};

// A line that is not blank, and what stands before it.
struct TextLine {
  bool seen = false;
  uint64_t begin = 0;
  uint64_t number = 0;
  bool first = true;    // only blank lines before it
  uint64_t before = 0;  // as Place::before
  std::string name;     // a section's name, for people

  bool BlankBefore() const { return !first && begin > before; }
};

// Reads the liveries of a file from its bytes as they are, with where each
// stands. Like the simulators, and the merge, it reads the text up to its
// first Ctrl-Z; a UTF-8 byte order mark at the start is no part of the
// first line. The first Write() must hold the first three bytes of the file
// (or all of a shorter one), so that a byte order mark is seen whole.
class LayoutScan {
 public:
  void Write(const char* data, size_t size);
  void Close();

  const LiveryReader& Reader() const { return reader_; }
  const std::vector<Livery>& Liveries() const { return reader_.Liveries(); }
  // One for each of Liveries().
  const std::vector<Place>& Places() const { return places_; }
  uint64_t TextStart() const { return textStart_; }
  uint64_t TextEnd() const { return textEnd_; }
  // Whether the text's last line has its line end.
  bool EndsInLineBreak() const { return endsInBreak_; }
  // Whether the text's last line, without its line end, ends in a CR.
  bool EndsInCr() const { return endsInCr_; }
  // The line end of the file's first line; CR LF when no line has one.
  const std::string& LineBreak() const { return lineBreak_.empty() ? kCrLf : lineBreak_; }
  // The first line that begins with [General], as the merge finds it.
  const TextLine& Stop() const { return stop_; }
  const TextLine& LastSection() const { return lastSection_; }
  // The first section that is not a livery's.
  const TextLine& OtherSection() const { return other_; }
  // The last line that is not blank: where it ends.
  bool AnyText() const { return anyText_; }
  uint64_t LastTextEnd() const { return lastTextEnd_; }

 private:
  const char* TakeLine(const char* from, const char* end);
  void EndLine(std::string_view text, uint64_t breakBegin, uint64_t end);
  Place PlaceOf(std::string_view text) const;
  uint64_t OffsetOf(const char* at) const { return offset_ + static_cast<uint64_t>(at - data_); }

  static const std::string kCrLf;

  LiveryReader reader_;
  std::vector<Place> places_;
  bool placeEnded_ = true;  // the last place's `after` is known
  const char* data_ = nullptr;
  uint64_t offset_ = 0;  // of data_
  uint64_t textStart_ = 0;
  uint64_t textEnd_ = 0;
  bool cut_ = false;  // a Ctrl-Z ended the text
  bool endsInBreak_ = false;
  bool endsInCr_ = false;
  std::string lineBreak_;
  TextLine stop_;
  TextLine lastSection_;
  TextLine other_;
  bool anyText_ = false;
  uint64_t lastTextEnd_ = 0;
  uint64_t lastTextBreak_ = 0;
  uint64_t lastBreak_ = 0;     // where the last line's line end began
  uint64_t breakTwoBack_ = 0;  // ... and the one before it
  uint64_t lastLineBegin_ = 0;
  bool lastBlank_ = false;
  // The line under way.
  uint64_t number_ = 1;
  uint64_t lineBegin_ = 0;
  uint64_t blanks_ = 0;    // its leading blanks
  bool leading_ = true;    // only blanks so far
  bool lastCr_ = false;    // its last byte so far is a CR
  std::string line_;       // its first bytes after the blanks, when it spans writes
  std::string withoutCr_;  // the line as read, when it holds a CR
};

const std::string LayoutScan::kCrLf = "\r\n";

void LayoutScan::Write(const char* data, size_t size) {
  data_ = data;
  const char* at = data;
  const char* end = data + size;
  if (offset_ == 0 && size >= kByteOrderMarkLength &&
      std::memcmp(data, kByteOrderMark, kByteOrderMarkLength) == 0) {
    at += kByteOrderMarkLength;
    textStart_ = lineBegin_ = kByteOrderMarkLength;
  }
  if (!cut_) {
    const char* ctrlZ = static_cast<const char*>(std::memchr(at, kCtrlZ, end - at));
    if (ctrlZ != nullptr) {
      end = ctrlZ;
      cut_ = true;
      textEnd_ = OffsetOf(ctrlZ);
    }
    while (at < end) at = TakeLine(at, end);
  }
  offset_ += size;
}

// Takes the line under way up to its LF or the end of the block; returns
// where the scan goes on. A line whole in the block is looked at where it
// stands.
const char* LayoutScan::TakeLine(const char* from, const char* end) {
  const char* lf = static_cast<const char*>(std::memchr(from, '\n', end - from));
  const char* lineEnd = lf != nullptr ? lf : end;
  if (leading_) {
    const char* text = std::find_if_not(from, lineEnd, IsBlank);
    blanks_ += static_cast<uint64_t>(text - from);
    from = text;
    leading_ = from == lineEnd;
  }
  if (from < lineEnd) lastCr_ = lineEnd[-1] == '\r';
  if (lf != nullptr && line_.empty()) {
    const std::string_view text(from, std::min<size_t>(lf - from, kLineKept));
    EndLine(text, OffsetOf(lf) - (lastCr_ ? 1 : 0), OffsetOf(lf) + 1);
    return lf + 1;
  }
  const size_t room = kLineKept - std::min(kLineKept, line_.size());
  line_.append(from, std::min<size_t>(lineEnd - from, room));
  if (lf == nullptr) return end;
  EndLine(line_, OffsetOf(lf) - (lastCr_ ? 1 : 0), OffsetOf(lf) + 1);
  return lf + 1;
}

void LayoutScan::Close() {
  if (!cut_) textEnd_ = offset_;
  endsInBreak_ = textEnd_ > textStart_;
  if (textEnd_ > lineBegin_) {
    endsInBreak_ = false;
    endsInCr_ = lastCr_;
    EndLine(line_, textEnd_, textEnd_);
  }
  if (!placeEnded_) places_.back().after = textEnd_;
  placeEnded_ = true;
  reader_.Close();
}

// `raw` holds the line's first kLineKept bytes after its leading blanks;
// its line end runs from `breakBegin` to `end`.
void LayoutScan::EndLine(std::string_view raw, uint64_t breakBegin, uint64_t end) {
  // Read as the merge's text mode reads it, every CR dropped.
  std::string_view text = raw;
  if (raw.find('\r') != std::string_view::npos) {
    withoutCr_.assign(raw);
    withoutCr_.erase(std::remove(withoutCr_.begin(), withoutCr_.end(), '\r'), withoutCr_.end());
    text = withoutCr_;
  }
  const std::string_view trimmed = TrimBlanks(text);
  const bool blank = trimmed.empty();
  const bool section = !blank && trimmed.front() == '[';
  TextLine here{true, lineBegin_, number_, !anyText_, lastTextEnd_, std::string()};
  if (section) {
    here.name = std::string(trimmed.substr(0, trimmed.find(']') + 1).substr(0, 40));
    if (!placeEnded_) places_.back().after = lineBegin_;
    placeEnded_ = true;
    lastSection_ = here;
  }
  if (!stop_.seen && blanks_ == 0 && EndsHead(text.data(), text.size())) {
    stop_ = here;
  }
  const size_t kept = reader_.Liveries().size();
  reader_.Line(number_, text, lineBegin_, end);
  if (reader_.Liveries().size() > kept) {
    places_.push_back(PlaceOf(raw));
    placeEnded_ = false;
  }
  if (section && !reader_.InLivery() && !other_.seen) other_ = here;
  if (!placeEnded_ && !blank) places_.back().blankAfter = 0;
  if (!placeEnded_ && blank && places_.back().blankAfter == 0) places_.back().blankAfter = end;
  if (!blank) {
    anyText_ = true;
    lastTextEnd_ = end;
    lastTextBreak_ = breakBegin;
  }
  breakTwoBack_ = lastBreak_;
  lastBreak_ = breakBegin;
  lastBlank_ = blank;
  lastLineBegin_ = lineBegin_;
  if (lineBreak_.empty() && end > breakBegin) lineBreak_ = end - breakBegin == 2 ? "\r\n" : "\n";
  ++number_;
  lineBegin_ = end;
  blanks_ = 0;
  leading_ = true;
  lastCr_ = false;
  line_.clear();
}

// The place of a livery whose name line is `raw` (its bytes after the
// leading blanks), which the reader found to be one: its number runs from
// after "fltsim." to the ']', blanks around it not counted, CRs not read.
Place LayoutScan::PlaceOf(std::string_view raw) const {
  Place place;
  place.first = !anyText_;
  place.blankBefore = number_ > 1 && lastBlank_;
  place.lineBefore = lastLineBegin_;
  if (anyText_) {
    place.breakBefore = lastBlank_ ? breakTwoBack_ : lastTextBreak_;
  } else {
    place.breakBefore = number_ > 1 ? lastBreak_ : lineBegin_;
  }
  std::string text;        // as read, up to the ']'
  std::vector<size_t> at;  // where each of its bytes stands in `raw`
  for (size_t i = 0; i < raw.size() && (text.empty() || text.back() != ']'); ++i) {
    if (raw[i] == '\r') continue;
    text += raw[i];
    at.push_back(i);
  }
  const size_t open = static_cast<size_t>(
      std::find_if_not(text.begin() + static_cast<std::ptrdiff_t>(text.find('[')) + 1, text.end(),
                       IsBlank) -
      text.begin());
  const size_t numberBegin = open + kLiveryPrefix.size();
  size_t numberEnd = text.size() - 1;  // at the ']'
  while (numberEnd > numberBegin && IsBlank(text[numberEnd - 1])) --numberEnd;
  numberEnd = std::max(numberBegin, numberEnd);
  const uint64_t rawBegin = lineBegin_ + blanks_;
  place.numberBegin = rawBegin + at[numberBegin];
  place.numberEnd = rawBegin + (numberEnd > numberBegin ? at[numberEnd - 1] + 1 : at[numberBegin]);
  place.number = text.substr(numberBegin, numberEnd - numberBegin);
  return place;
}

std::string At(const std::string& path, uint64_t line) { return path + ":" + std::to_string(line); }

std::string Quoted(const Livery& livery) { return "\"" + livery.title + "\""; }

// A section's bytes as aircraft.cfg is to hold them: its lines with the
// file's line ends (the last one only with `lastBreak`). The CRs that the
// simulator never reads go, with the line ends they were part of, so that no
// line reads otherwise where the line ends differ; and so do the lines at
// the end that are blank now.
std::string WithLineBreaks(std::string_view bytes, const std::string& lineBreak, bool lastBreak) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const size_t lf = bytes.find('\n');
    std::string line(bytes.substr(0, lf));
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    lines.push_back(std::move(line));
    bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
  }
  while (!lines.empty() && TrimBlanks(lines.back()).empty()) lines.pop_back();
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    text.append(lines[i]);
    if (i + 1 < lines.size() || lastBreak) text += lineBreak;
  }
  return text;
}

// A section of the livery file: its bytes around its number.
struct Section {
  const Livery* livery = nullptr;
  std::string head;  // up to its number
  std::string tail;  // after its number, to its last line that is not blank

  std::string Text(const std::string& number, const std::string& lineBreak, bool lastBreak) const {
    return WithLineBreaks(head + number + tail, lineBreak, lastBreak);
  }
  std::string Name(const std::string& number) const { return SectionNumbered(*livery, number); }
};

// A title as --add and --remove find a livery by it: as the check compares
// titles, without regard to case, and blanks around it (even inside quotes)
// no part of it.
std::string TitleKey(std::string_view titleText) { return FoldCase(TrimBlanks(titleText)); }

// The liveries of aircraft.cfg with the title `key`.
std::vector<size_t> WithTitle(const LayoutScan& scan, const std::string& key) {
  std::vector<size_t> found;
  const std::vector<Livery>& liveries = scan.Liveries();
  for (size_t i = 0; i < liveries.size(); ++i) {
    if (liveries[i].hasTitle && TitleKey(liveries[i].titleText) == key) found.push_back(i);
  }
  return found;
}

// Why one title cannot pick one livery: none has it, or several do.
Status NotOneWithTitle(const ConfigFileSet& files, const LayoutScan& scan,
                       const std::vector<size_t>& found, const std::string& title) {
  if (found.empty())
    return Status::InvalidArgument(files.AircraftCfgPath,
                                   "holds no livery titled \"" + title + "\"");
  std::string lines;
  for (const size_t i : found) {
    lines += (lines.empty() ? "" : ", ") + std::to_string(scan.Liveries()[i].line);
  }
  return Status::InvalidArgument(files.AircraftCfgPath,
                                 "holds " + std::to_string(found.size()) + " liveries titled \"" +
                                     title + "\" (lines " + lines +
                                     "), and which one is meant cannot be told");
}

// The first number from 0 that no livery of `numbers` has: the simulator
// reads every number below it.
uint64_t FirstFree(const std::set<uint64_t>& numbers) {
  uint64_t next = 0;
  while (numbers.count(next) != 0) ++next;
  return next;
}

// Which mark of which splice gives a change its line; none when the change
// knows it already.
struct SpliceMark {
  static constexpr size_t kNone = SIZE_MAX;
  size_t splice = kNone;
  size_t offset = 0;  // in the splice's text
};

// A change worked out: the splices that make it, and what it does to which
// livery; the line of what is added or replaced is found as the text is
// copied.
struct Plan {
  std::vector<files::Splice> splices;
  std::vector<LiveryChange> changes;
  std::vector<SpliceMark> marks;  // one for each change

  void Add(LiveryChange change, SpliceMark mark = SpliceMark()) {
    changes.push_back(std::move(change));
    marks.push_back(mark);
  }
};

// The report of a change planned: made, or with a dry run looked into.
EditReport Finish(EditTransaction& edit, Plan plan) {
  EditReport report;
  report.outcome = edit.Finish(plan.splices, &report.written);
  for (size_t i = 0; i < plan.changes.size(); ++i) {
    LiveryChange& change = plan.changes[i];
    const SpliceMark& mark = plan.marks[i];
    if (mark.splice == SpliceMark::kNone) continue;
    const files::Splice& splice = plan.splices[mark.splice];
    const auto before = splice.text.begin() + static_cast<std::ptrdiff_t>(mark.offset);
    change.line =
        splice.line + static_cast<uint64_t>(std::count(splice.text.begin(), before, '\n'));
    if (change.kind == LiveryChange::Kind::kReplaced && splice.same) {
      change.kind = LiveryChange::Kind::kAlreadyThere;
    }
  }
  report.changes = std::move(plan.changes);
  return report;
}

// The report of a change that cannot be made: nothing was written.
EditReport Refused(const EditTransaction& edit, Status status) {
  EditReport report;
  report.outcome.status = std::move(status);
  report.outcome.unlocked = edit.Unlocked();
  return report;
}

// The livery file, read whole and checked: every section a livery's, each
// with a title of its own.
struct LiveryFile {
  LayoutScan scan;
  std::string bytes;
  std::vector<Section> sections;
};

Status ReadLiveryFile(files::FileOps& ops, const std::string& path, LiveryFile* file) {
  uint64_t fingerprint = 0;
  const Status read = ReadBlocks(
      ops, path,
      [&](std::string_view block) {
        file->scan.Write(block.data(), block.size());
        file->bytes.append(block.substr(0, kMostLiveryFileBytes + 1 - file->bytes.size()));
        if (file->bytes.size() <= kMostLiveryFileBytes) return Status();
        return Status::InvalidArgument(path, "is larger than a livery file can be (" +
                                                 std::to_string(kMostLiveryFileBytes / 1024) +
                                                 " KiB)");
      },
      &fingerprint);
  if (!read.Ok()) return read;
  LayoutScan& scan = file->scan;
  scan.Close();
  if (scan.OtherSection().seen) {
    return Status::InvalidArgument(At(path, scan.OtherSection().number),
                                   scan.OtherSection().name +
                                       " is no livery section: a livery file holds " +
                                       "[fltsim.N] sections only");
  }
  if (scan.Liveries().empty())
    return Status::InvalidArgument(path, "holds no livery section ([fltsim.N])");
  if (scan.Reader().MoreLiveries() > 0) {
    return Status::InvalidArgument(path, "holds more livery sections than --add takes (" +
                                             std::to_string(kMostLiveries) + ")");
  }
  std::set<std::string> titles;
  for (size_t i = 0; i < scan.Liveries().size(); ++i) {
    const Livery& livery = scan.Liveries()[i];
    const Place& place = scan.Places()[i];
    const std::string at = At(path, livery.line);
    const std::string name = "[" + livery.section + "]";
    if (!livery.hasTitle || TitleKey(livery.titleText).empty()) {
      return Status::InvalidArgument(at, name + " has no title, by which the livery is known");
    }
    if (!titles.insert(TitleKey(livery.titleText)).second) {
      return Status::InvalidArgument(
          at, name + " " + Quoted(livery) + " has the title of a section before it");
    }
    const std::string_view bytes(file->bytes);
    file->sections.push_back(
        {&livery, std::string(bytes.substr(livery.begin, place.numberBegin - livery.begin)),
         std::string(bytes.substr(place.numberEnd, livery.end - place.numberEnd))});
  }
  return Status();
}

// Where sections added to aircraft.cfg go, and how they are set apart.
struct Insertion {
  uint64_t at = 0;
  bool afterText = false;     // a line that is not blank stands before `at`
  bool unterminated = false;  // the text's last line, without its line end, ends at `at`
  bool blankLine = true;      // a blank line between sections
};

// After the last livery; ahead of [General] when there is none; else after
// the last line. The blank line between sections is the file's own, as it
// stands next to the place.
Insertion InsertionOf(const LayoutScan& scan) {
  Insertion insertion;
  if (!scan.Liveries().empty()) {
    const Livery& last = scan.Liveries().back();
    const Place& place = scan.Places().back();
    insertion.at = last.end;
    insertion.afterText = true;
    insertion.unterminated = last.end == scan.TextEnd() && !scan.EndsInLineBreak();
    if (place.after < scan.TextEnd()) {
      insertion.blankLine = place.after > last.end;
    } else if (!place.first) {
      insertion.blankLine = place.blankBefore;
    }
    return insertion;
  }
  const TextLine& stop = scan.Stop();
  if (stop.seen) {
    insertion.afterText = !stop.first;
    insertion.at = stop.first ? stop.begin : stop.before;
    if (!stop.first) insertion.blankLine = stop.BlankBefore();
    return insertion;
  }
  insertion.afterText = scan.AnyText();
  insertion.at = scan.AnyText() ? scan.LastTextEnd() : scan.TextEnd();
  insertion.unterminated = insertion.at == scan.TextEnd() && scan.TextEnd() > scan.TextStart() &&
                           !scan.EndsInLineBreak();
  if (scan.LastSection().seen) insertion.blankLine = scan.LastSection().BlankBefore();
  return insertion;
}

// One splice that adds `sections`, each set apart from what stands before
// it, so that removing one takes exactly its own lines and the blank line
// before it: after a line that is not blank, each gets the blank line ahead
// of it (and the line end the text's last line lacked); at the text's start
// each gets it after, but for the last when nothing follows.
files::Splice AddingSplice(const std::vector<std::string>& sections, const Insertion& insertion,
                           const LayoutScan& scan, std::vector<size_t>* starts) {
  const std::string& lineBreak = scan.LineBreak();
  const std::string blank = insertion.blankLine ? lineBreak : "";
  files::Splice splice;
  splice.from = splice.to = insertion.at;
  std::string& text = splice.text;
  for (size_t i = 0; i < sections.size(); ++i) {
    // A CR that ends the last line stays its own, not the start of a CR LF.
    if (insertion.unterminated) text += i == 0 && scan.EndsInCr() ? "\r\n" : lineBreak;
    if (insertion.afterText || i > 0) text += blank;
    starts->push_back(text.size());
    text += sections[i];
    if (!insertion.unterminated) text += lineBreak;
  }
  if (!insertion.afterText && insertion.at < scan.TextEnd()) text += blank;
  return splice;
}

// The texture folders of the livery file's sections are looked up where they
// now stand.
Livery Placed(const Livery& livery, const std::string& section, uint64_t line) {
  Livery placed = livery;
  placed.section = section;
  placed.textureLine = line + (livery.textureLine - livery.line);
  placed.line = line;
  return placed;
}

// A section of the livery file in place of the livery `index` of
// aircraft.cfg, under the number it has there, its last line ending as that
// one's did.
files::Splice ReplacingSplice(const Section& section, const LayoutScan& scan, size_t index) {
  const Livery& old = scan.Liveries()[index];
  const bool lastBreak = old.end < scan.TextEnd() || scan.EndsInLineBreak();
  files::Splice splice;
  splice.from = old.begin;
  splice.to = old.end;
  splice.text = section.Text(scan.Places()[index].number, scan.LineBreak(), lastBreak);
  return splice;
}

// What adding the livery file's sections does to aircraft.cfg, or why it
// cannot be done.
Status PlanAdding(const ConfigFileSet& files, const LiveryFile& source, const LayoutScan& scan,
                  Plan* plan) {
  std::set<uint64_t> numbers;
  for (const Livery& livery : scan.Liveries()) {
    if (livery.readable) numbers.insert(livery.number);
  }
  std::vector<std::string> added;
  std::vector<size_t> addedChanges;
  for (const Section& section : source.sections) {
    const std::vector<size_t> found = WithTitle(scan, TitleKey(section.livery->titleText));
    if (found.size() > 1) return NotOneWithTitle(files, scan, found, section.livery->title);
    LiveryChange change;
    change.title = section.livery->title;
    change.sourceLine = section.livery->line;
    if (found.empty()) {
      const uint64_t free = FirstFree(numbers);
      numbers.insert(free);
      change.kind = LiveryChange::Kind::kAdded;
      change.section = section.Name(std::to_string(free));
      added.push_back(section.Text(std::to_string(free), scan.LineBreak(), false));
      addedChanges.push_back(plan->changes.size());
      plan->Add(change);
      continue;
    }
    plan->splices.push_back(ReplacingSplice(section, scan, found[0]));
    change.kind = LiveryChange::Kind::kReplaced;
    change.section = section.Name(scan.Places()[found[0]].number);
    plan->Add(change, {plan->splices.size() - 1, 0});
  }
  // What is added must still be found by the next --add and --remove.
  if (scan.Liveries().size() + added.size() > kMostLiveries) {
    return Status::InvalidArgument(
        files.AircraftCfgPath, "would hold more livery sections than --add and --remove read (" +
                                   std::to_string(kMostLiveries) + ")");
  }
  if (added.empty()) return Status();
  std::vector<size_t> starts;
  plan->splices.push_back(AddingSplice(added, InsertionOf(scan), scan, &starts));
  for (size_t i = 0; i < addedChanges.size(); ++i) {
    plan->marks[addedChanges[i]] = {plan->splices.size() - 1, starts[i]};
  }
  return Status();
}

// The lock and the first read of aircraft.cfg.
Status ReadAircraft(const ConfigFileSet& files, EditTransaction& edit, LayoutScan& scan) {
  const Status read = edit.Start([&](std::string_view block) {
    scan.Write(block.data(), block.size());
    return Status();
  });
  if (!read.Ok()) return read;
  scan.Close();
  if (scan.Reader().MoreLiveries() == 0) return Status();
  return Status::InvalidArgument(files.AircraftCfgPath,
                                 "holds more livery sections than --add and --remove read (" +
                                     std::to_string(kMostLiveries) + ")");
}

}  // namespace

EditReport AddLiveries(const ConfigFileSet& files, const std::string& liveryPath,
                       files::FileOps& ops, const EditOptions& options) {
  EditTransaction edit(files, ops, options.dryRun, options.lockWaitMs);
  LiveryFile source;
  LayoutScan scan;
  Plan plan;
  // A livery file that cannot be used changes nothing, and takes no lock.
  Status status = CheckPathRoom(files);
  if (status.Ok()) status = ReadLiveryFile(ops, liveryPath, &source);
  if (status.Ok()) status = ReadAircraft(files, edit, scan);
  if (status.Ok()) status = PlanAdding(files, source, scan, &plan);
  if (!status.Ok()) return Refused(edit, status);
  EditReport report = Finish(edit, std::move(plan));
  for (size_t i = 0; i < report.changes.size() && report.outcome.Rebuilt(); ++i) {
    const LiveryChange& change = report.changes[i];
    report.placed.push_back(Placed(*source.sections[i].livery, change.section, change.line));
  }
  return report;
}

EditReport RemoveLivery(const ConfigFileSet& files, const std::string& title, files::FileOps& ops,
                        const EditOptions& options) {
  EditTransaction edit(files, ops, options.dryRun, options.lockWaitMs);
  LayoutScan scan;
  const std::string wanted = TextOf(TrimBlanks(title));
  Status status = CheckPathRoom(files);
  if (status.Ok() && TitleKey(wanted).empty()) {
    status = Status::InvalidArgument(files.AircraftCfgPath, "no title was given to remove");
  }
  if (status.Ok()) status = ReadAircraft(files, edit, scan);
  std::vector<size_t> found;
  if (status.Ok()) found = WithTitle(scan, TitleKey(wanted));
  if (status.Ok() && found.size() != 1) status = NotOneWithTitle(files, scan, found, wanted);
  if (!status.Ok()) return Refused(edit, status);
  const Livery& gone = scan.Liveries()[found[0]];
  const Place& place = scan.Places()[found[0]];
  Plan plan;
  files::Splice& removal = plan.splices.emplace_back();
  // Its lines and the one blank line that sets it apart from the text
  // before it; at the text's start, the one after it; as the text's last
  // line, without its line end, from the line end before that blank line.
  const bool endsText = gone.end == scan.TextEnd() && !scan.EndsInLineBreak();
  removal.from = endsText                            ? place.breakBefore
                 : !place.first && place.blankBefore ? place.lineBefore
                                                     : gone.begin;
  removal.to = place.first && !endsText && place.after > gone.end ? place.blankAfter : gone.end;
  LiveryChange change;
  change.kind = LiveryChange::Kind::kRemoved;
  change.line = gone.line;
  change.section = gone.section;
  change.title = gone.title;
  plan.Add(change);
  // Those numbered above it move down, unless another keeps its number.
  const std::vector<Livery>& liveries = scan.Liveries();
  const bool numberStays =
      !gone.readable || std::any_of(liveries.begin(), liveries.end(), [&](const Livery& l) {
        return &l != &gone && l.readable && l.number == gone.number;
      });
  for (size_t i = 0; i < liveries.size() && !numberStays; ++i) {
    const Livery& livery = liveries[i];
    if (!livery.readable || livery.number <= gone.number) continue;
    const std::string number = std::to_string(livery.number - 1);
    files::Splice& splice = plan.splices.emplace_back();
    splice.from = scan.Places()[i].numberBegin;
    splice.to = scan.Places()[i].numberEnd;
    splice.text = number;
    LiveryChange renumbered;
    renumbered.kind = LiveryChange::Kind::kRenumbered;
    renumbered.line = livery.line;
    renumbered.oldSection = livery.section;
    renumbered.section = SectionNumbered(livery, number);
    renumbered.title = livery.title;
    plan.Add(renumbered);
  }
  return Finish(edit, std::move(plan));
}

std::vector<Finding> TextureFindings(const EditReport& report, const ConfigFileSet& files,
                                     files::FileOps& ops) {
  std::vector<Finding> findings;
  for (Finding& finding : FindLiveryFaults(RefsTo(report.placed), files, ops)) {
    if (finding.kind == Finding::Kind::kNoFolder || finding.kind == Finding::Kind::kNoFolderName) {
      findings.push_back(std::move(finding));
    }
  }
  return findings;
}

}  // namespace merge
