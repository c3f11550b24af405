/*
 * Turns the lines of a config file into Livery records. ReadLiveries draws lines from a LineSource
 * and passes them to LiveryReader::Line, which hands section names to Section and key lines to
 * Key. Section opens a record at the back of liveries_, Key fills that record, and EndLivery gives
 * it its last line and end offset. Close must follow the last line, or the last livery lacks both.
 * InLivery feeds back into the loop: it decides which lines the source is asked for next.
 */
#include "livery/livery_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/ascii.h"
#include "base/fingerprint.h"
#include "livery/cfg_text.h"

namespace merge {
namespace {

// Enough of a section name for people to know it.
constexpr size_t kNameKept = 40;
constexpr uint64_t kMostNumber = 2147483647;

// A number as the simulator reads one: decimal digits, leading zeros
// allowed, up to the largest 32-bit signed integer.
bool ReadNumber(std::string_view digits, uint64_t* number) {
  *number = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return false;
    *number = *number * 10 + static_cast<uint64_t>(digit - '0');
    // Checked at each digit, so the product never overflows 64 bits: twenty nines are refused at
    // the tenth. After a refusal *number is meaningless.
    if (*number > kMostNumber) return false;
  }
  return !digits.empty();
}

// The first `limit` bytes of a text for people, and "..." when there are
// more; UTF-8 text is cut between characters.
std::string Shown(std::string_view text, size_t limit) {
  if (text.size() <= limit) return std::string(text);
  size_t cut = limit;
  // With a limit of 64, 63 letters and a two-byte character, text[64] is a continuation byte, so
  // the cut moves back to 63.
  if (IsUtf8(text)) {
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  }
  return std::string(text.substr(0, cut)) + "...";
}

}  // namespace

// The pointers hold only while the vector neither grows nor goes away.
LiveryRefs RefsTo(const std::vector<Livery>& liveries) {
  LiveryRefs refs;
  refs.reserve(liveries.size());
  for (const Livery& livery : liveries) refs.push_back(&livery);
  return refs;
}

void LiveryReader::Line(uint64_t number, std::string_view text, uint64_t begin, uint64_t end) {
  text = TrimBlanks(text);
  // Blank lines leave lastEnd_ alone, which keeps them out of a livery's extent.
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
  // Comes first, because it writes to liveries_.back() and a new record would take that place.
  EndLivery();
  const size_t close = text.find(']');
  const std::string_view name =
      close == std::string_view::npos ? std::string_view() : TrimBlanks(text.substr(1, close - 1));
  // A name without its ']' is empty here: "[fltsim.0" ends the livery before it but begins none.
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
  // Read from the whole name, not from the shortened section, so leading zeros past the cut do not
  // change the number.
  livery.readable = ReadNumber(name.substr(kLiveryPrefix.size()), &livery.number);
}

void LiveryReader::Key(uint64_t number, std::string_view key, std::string_view value) {
  Livery& livery = liveries_.back();
  if (base::EqualsIgnoringCase(key, "title") && !livery.hasTitle) {
    const std::string_view title = ValueOf(value);
    livery.hasTitle = true;
    livery.title = Shown(title, kTitleShown);
    livery.titleText = TextOf(title);
    // Made from the converted text, so a title in Windows-1252 matches the same title in UTF-8.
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
  // Makes a repeated call harmless and keeps sections that are only counted from altering the last
  // record.
  if (!keeping_) return;
  liveries_.back().lastLine = lastLine_;
  liveries_.back().end = lastEnd_;
  keeping_ = false;
}

void ReadLiveries(LineSource& source, LiveryReader& reader, HeadEnd* head) {
  SourceLine line;
  while (source.Next(reader.InLivery() ? Lines::kEvery : Lines::kLiveries, &line)) {
    if (head == nullptr || !line.stop) {
      reader.Line(line.number, line.text, line.begin, line.end);
      continue;
    }
    // The head keeps the start of a stop line 254 bytes on, or more.
    const bool inLine = line.stopAt > line.begin;
    // Only the head's part of the stop line reaches the reader, and the livery's extent ends at
    // stopAt.
    if (line.headKept > 0) {
      reader.Line(line.number, line.text.substr(0, line.headKept), line.begin, line.stopAt);
    }
    reader.Close();
    head->stopped = true;
    head->line = line.number;
    // Records are added in file order, so this count divides those of the head from the later
    // ones.
    head->liveries = reader.Liveries().size();
    head->more = reader.MoreLiveries();
    head->empty = line.number == 1 && !inLine;
    head->inLine = inLine;
    head->blankLine = !inLine && line.emptyBefore;
  }
  reader.Close();
  if (head != nullptr && !head->stopped) {
    head->liveries = reader.Liveries().size();
    head->more = reader.MoreLiveries();
  }
}

Status ReadLiveries(const std::string& path, files::FileOps& ops, LiveryReader& reader,
                    HeadEnd* head) {
  std::unique_ptr<files::File> file;
  const Status opened = ops.OpenForReading(path, &file);
  if (!opened.Ok()) return Status::IOError(path, "could not be opened", opened);
  LineSource source(*file);
  ReadLiveries(source, reader, head);
  // A failed read ends the loop just as the end of the file does; the reader may then hold only
  // some of the liveries.
  if (source.Failed()) return Status::IOError(path, "could not be read", source.Error());
  const Status closed = file->Close();
  return closed.Ok() ? Status() : Status::IOError(path, "could not be closed", closed);
}

}  // namespace merge
