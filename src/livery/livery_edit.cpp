// Where --add and --remove put a livery and what they take out: the first
// read of the edit (edit_transaction.h) finds, through the line source, the
// liveries and where each stands among the lines around it, and the change
// is then a few splices: a section in, a section out, numbers rewritten.
#include "livery/livery_edit.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "livery/cfg_text.h"
#include "livery/edit_transaction.h"
#include "livery/livery_reader.h"
#include "merge/line_source.h"

namespace merge {
namespace {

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
  uint64_t before = 0;  // just past the last line before it that is not blank
  std::string name;     // a section's name, for people

  bool BlankBefore() const { return !first && begin > before; }
};

TextLine TextLineOf(const SourceLine& line) {
  const std::string_view name = line.text.substr(0, line.text.find(']') + 1).substr(0, 40);
  return {true, line.begin, line.number, !line.textBefore, line.lastTextEnd, std::string(name)};
}

// A file's liveries as the line source reads them, with where each stands,
// and the lines --add places new ones by.
struct Layout {
  LiveryReader reader;
  std::vector<Place> places;  // one for each livery
  TextLine stop;              // the line the merge's head ends in
  TextLine lastSection;       // read with every line only
  TextLine other;             // the first section that is not a livery's
  bool anyText = false;       // read with every line only: a line that is not blank,
  uint64_t lastTextEnd = 0;   // and where the last one ends
  uint64_t textStart = 0;
  uint64_t textEnd = 0;
  bool endsInBreak = false;  // the text's last line has its line end
  bool endsInCr = false;     // ... or, without one, ends in a CR
  std::string lineBreak;     // the first line's, CR LF when none has one

  const std::vector<Livery>& Liveries() const { return reader.Liveries(); }
};

// The place of a livery whose name line is `line`: its number runs from
// after "fltsim." to the ']', blanks around it not counted.
Place PlaceOf(const SourceLine& line) {
  Place place;
  place.first = !line.textBefore;
  place.blankBefore = line.number > 1 && line.lastTextEnd != line.begin;
  place.lineBefore = line.lastBegin;
  const bool blankBefore = place.blankBefore && line.textBefore;
  place.breakBefore = !line.textBefore ? line.lastBreak
                      : blankBefore    ? line.lastButOneBreak
                                       : line.lastTextBreak;
  const std::string_view text = line.text;
  const size_t numberBegin = text.find_first_not_of(" \t", 1) + kLiveryPrefix.size();
  size_t numberEnd = text.find(']');
  while (numberEnd > numberBegin && IsBlank(text[numberEnd - 1])) --numberEnd;
  numberEnd = std::max(numberBegin, numberEnd);
  place.numberBegin = line.OffsetOf(numberBegin);
  place.numberEnd = numberEnd > numberBegin ? line.OffsetOf(numberEnd - 1) + 1 : place.numberBegin;
  place.number = std::string(text.substr(numberBegin, numberEnd - numberBegin));
  return place;
}

// Reads the lines of `file` into `layout`: in a livery's section every line,
// elsewhere those that `outside` names.
void ReadLayout(files::File& file, Lines outside, Layout* layout) {
  LineSource source(file);
  SourceLine line;
  bool placeOpen = false;  // the last place's `after` is not known yet
  while (source.Next(layout->reader.InLivery() ? Lines::kEvery : outside, &line)) {
    const bool section = !line.blank && line.text.front() == '[';
    if (section && placeOpen) layout->places.back().after = line.begin;
    if (section) placeOpen = false;
    if (section) layout->lastSection = TextLineOf(line);
    if (line.stop) layout->stop = TextLineOf(line);
    const size_t kept = layout->Liveries().size();
    layout->reader.Line(line.number, line.text, line.begin, line.end);
    if (layout->Liveries().size() > kept) {
      layout->places.push_back(PlaceOf(line));
      placeOpen = true;
    } else if (placeOpen && !line.blank) {
      layout->places.back().blankAfter = 0;
    } else if (placeOpen && layout->places.back().blankAfter == 0) {
      layout->places.back().blankAfter = line.end;
    }
    if (section && !layout->reader.InLivery() && !layout->other.seen) {
      layout->other = TextLineOf(line);
    }
    layout->anyText = layout->anyText || !line.blank;
    if (!line.blank) layout->lastTextEnd = line.end;
  }
  layout->reader.Close();
  layout->textStart = source.TextStart();
  layout->textEnd = source.TextEnd();
  if (placeOpen) layout->places.back().after = layout->textEnd;
  layout->endsInBreak = source.EndsInLineBreak();
  layout->endsInCr = source.EndsInCr();
  layout->lineBreak = source.FirstLineBreak().empty() ? "\r\n" : source.FirstLineBreak();
}

std::string At(const std::string& path, uint64_t line) { return path + ":" + std::to_string(line); }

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
std::vector<size_t> WithTitle(const Layout& scan, const std::string& key) {
  std::vector<size_t> found;
  const std::vector<Livery>& liveries = scan.Liveries();
  for (size_t i = 0; i < liveries.size(); ++i) {
    if (liveries[i].hasTitle && TitleKey(liveries[i].titleText) == key) found.push_back(i);
  }
  return found;
}

// Why one title cannot pick one livery: none has it, or several do.
Status NotOneWithTitle(const ConfigFileSet& files, const Layout& scan,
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
EditReport Finish(EditTransaction& edit, Plan plan, const EditOptions& options) {
  EditReport report;
  report.outcome = edit.Finish(plan.splices, &report.written);
  if (report.outcome.Succeeded() && !options.dryRun && options.afterWrite) {
    report.outcome.status = options.afterWrite();
  }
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
  report.outcome.lockWarning = edit.LockWarning();
  return report;
}

// The livery file, read whole and checked: every section a livery's, each
// with a title of its own.
struct LiveryFile {
  Layout scan;
  std::string bytes;
  std::vector<Section> sections;
};

Status ReadLiveryFile(files::FileOps& ops, const std::string& path, LiveryFile* file) {
  uint64_t fingerprint = 0;
  const Status read = files::ReadThrough(
      ops, path, [&](files::File& in) { ReadLayout(in, Lines::kEvery, &file->scan); }, &fingerprint,
      &file->bytes, kMostLiveryFileBytes);
  if (!read.Ok()) return read;
  if (file->bytes.size() > kMostLiveryFileBytes) {
    return Status::InvalidArgument(path, "is larger than a livery file can be (" +
                                             std::to_string(kMostLiveryFileBytes / 1024) + " KiB)");
  }
  const Layout& scan = file->scan;
  if (scan.other.seen) {
    return Status::InvalidArgument(At(path, scan.other.number),
                                   scan.other.name + " is no livery section: a livery file holds " +
                                       "[fltsim.N] sections only");
  }
  if (scan.Liveries().empty())
    return Status::InvalidArgument(path, "holds no livery section ([fltsim.N])");
  if (scan.reader.MoreLiveries() > 0) {
    return Status::InvalidArgument(path, "holds more livery sections than --add takes (" +
                                             std::to_string(kMostLiveries) + ")");
  }
  std::set<std::string> titles;
  for (size_t i = 0; i < scan.Liveries().size(); ++i) {
    const Livery& livery = scan.Liveries()[i];
    const Place& place = scan.places[i];
    const std::string at = At(path, livery.line);
    const std::string name = "[" + livery.section + "]";
    if (!livery.hasTitle || TitleKey(livery.titleText).empty()) {
      return Status::InvalidArgument(at, name + " has no title, by which the livery is known");
    }
    if (!titles.insert(TitleKey(livery.titleText)).second) {
      return Status::InvalidArgument(
          at, name + " \"" + livery.title + "\" has the title of a section before it");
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
Insertion InsertionOf(const Layout& scan) {
  Insertion insertion;
  if (!scan.Liveries().empty()) {
    const Livery& last = scan.Liveries().back();
    const Place& place = scan.places.back();
    insertion.at = last.end;
    insertion.afterText = true;
    insertion.unterminated = last.end == scan.textEnd && !scan.endsInBreak;
    if (place.after < scan.textEnd) {
      insertion.blankLine = place.after > last.end;
    } else if (!place.first) {
      insertion.blankLine = place.blankBefore;
    }
    return insertion;
  }
  const TextLine& stop = scan.stop;
  if (stop.seen) {
    insertion.afterText = !stop.first;
    insertion.at = stop.first ? stop.begin : stop.before;
    if (!stop.first) insertion.blankLine = stop.BlankBefore();
    return insertion;
  }
  insertion.afterText = scan.anyText;
  insertion.at = scan.anyText ? scan.lastTextEnd : scan.textEnd;
  insertion.unterminated =
      insertion.at == scan.textEnd && scan.textEnd > scan.textStart && !scan.endsInBreak;
  if (scan.lastSection.seen) insertion.blankLine = scan.lastSection.BlankBefore();
  return insertion;
}

// One splice that adds `sections`, each set apart from what stands before
// it, so that removing one takes exactly its own lines and the blank line
// before it: after a line that is not blank, each gets the blank line ahead
// of it (and the line end the text's last line lacked); at the text's start
// each gets it after, but for the last when nothing follows.
files::Splice AddingSplice(const std::vector<std::string>& sections, const Insertion& insertion,
                           const Layout& scan, std::vector<size_t>* starts) {
  const std::string& lineBreak = scan.lineBreak;
  const std::string blank = insertion.blankLine ? lineBreak : "";
  files::Splice splice;
  splice.from = splice.to = insertion.at;
  std::string& text = splice.text;
  for (size_t i = 0; i < sections.size(); ++i) {
    // A CR that ends the last line stays its own, not the start of a CR LF.
    if (insertion.unterminated) text += i == 0 && scan.endsInCr ? "\r\n" : lineBreak;
    if (insertion.afterText || i > 0) text += blank;
    starts->push_back(text.size());
    text += sections[i];
    if (!insertion.unterminated) text += lineBreak;
  }
  if (!insertion.afterText && insertion.at < scan.textEnd) text += blank;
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
files::Splice ReplacingSplice(const Section& section, const Layout& scan, size_t index) {
  const Livery& old = scan.Liveries()[index];
  const bool lastBreak = old.end < scan.textEnd || scan.endsInBreak;
  return {old.begin, old.end, section.Text(scan.places[index].number, scan.lineBreak, lastBreak)};
}

// What adding the livery file's sections does to aircraft.cfg, or why it
// cannot be done.
Status PlanAdding(const ConfigFileSet& files, const LiveryFile& source, const Layout& scan,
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
    const uint64_t free = FirstFree(numbers);
    const std::string number = found.empty() ? std::to_string(free) : scan.places[found[0]].number;
    const LiveryChange change{
        found.empty() ? LiveryChange::Kind::kAdded : LiveryChange::Kind::kReplaced,
        0,
        section.Name(number),
        section.livery->title,
        "",
        section.livery->line};
    if (found.empty()) {
      numbers.insert(free);
      added.push_back(section.Text(number, scan.lineBreak, false));
      addedChanges.push_back(plan->changes.size());
      plan->Add(change);
      continue;
    }
    plan->splices.push_back(ReplacingSplice(section, scan, found[0]));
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

// The lock and the first read of aircraft.cfg, past what cannot be a
// livery's section; a file without liveries or a stop line, where an add
// goes after its last line, is read again for every line.
Status ReadAircraft(const ConfigFileSet& files, EditTransaction& edit, Layout& scan) {
  Status read = edit.Read([&](files::File& in) { ReadLayout(in, Lines::kLiveries, &scan); });
  if (read.Ok() && scan.Liveries().empty() && !scan.stop.seen) {
    scan = Layout();
    read = edit.Read([&](files::File& in) { ReadLayout(in, Lines::kEvery, &scan); });
  }
  if (!read.Ok()) return read;
  if (scan.reader.MoreLiveries() == 0) return Status();
  return Status::InvalidArgument(files.AircraftCfgPath,
                                 "holds more livery sections than --add and --remove read (" +
                                     std::to_string(kMostLiveries) + ")");
}

}  // namespace

EditReport AddLiveries(const ConfigFileSet& files, const std::string& liveryPath,
                       files::FileOps& ops, const EditOptions& options) {
  EditTransaction edit(files, ops, options.dryRun, options.lockWaitMs);
  LiveryFile source;
  Layout scan;
  Plan plan;
  // A livery file that cannot be used changes nothing, and takes no lock.
  Status status = CheckPathRoom(files);
  if (status.Ok()) status = ReadLiveryFile(ops, liveryPath, &source);
  if (status.Ok()) status = ReadAircraft(files, edit, scan);
  if (status.Ok()) status = PlanAdding(files, source, scan, &plan);
  if (!status.Ok()) return Refused(edit, status);
  EditReport report = Finish(edit, std::move(plan), options);
  for (size_t i = 0; i < report.changes.size() && report.outcome.Succeeded(); ++i) {
    const LiveryChange& change = report.changes[i];
    report.placed.push_back(Placed(*source.sections[i].livery, change.section, change.line));
  }
  return report;
}

EditReport RemoveLivery(const ConfigFileSet& files, const std::string& title, files::FileOps& ops,
                        const EditOptions& options) {
  EditTransaction edit(files, ops, options.dryRun, options.lockWaitMs);
  Layout scan;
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
  const Place& place = scan.places[found[0]];
  Plan plan;
  files::Splice& removal = plan.splices.emplace_back();
  // Its lines and the one blank line that sets it apart from the text
  // before it; at the text's start, the one after it; as the text's last
  // line, without its line end, from the line end before that blank line.
  const bool endsText = gone.end == scan.textEnd && !scan.endsInBreak;
  removal.from = endsText                            ? place.breakBefore
                 : !place.first && place.blankBefore ? place.lineBefore
                                                     : gone.begin;
  removal.to = place.first && !endsText && place.after > gone.end ? place.blankAfter : gone.end;
  plan.Add({LiveryChange::Kind::kRemoved, gone.line, gone.section, gone.title, "", 0});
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
    plan.splices.push_back({scan.places[i].numberBegin, scan.places[i].numberEnd, number});
    plan.Add({LiveryChange::Kind::kRenumbered, livery.line, SectionNumbered(livery, number),
              livery.title, livery.section, 0});
  }
  return Finish(edit, std::move(plan), options);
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
