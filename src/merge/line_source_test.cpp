// The line source against a plain model of the reading rules, written from
// them byte by byte on the file's own bytes, on many generated files whose
// CRs, Ctrl-Zs, byte order marks, long lines and stop lines fall across
// block edges; and the stop line against the merge's own model of pieces.
#include "merge/line_source.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "files/testing/fault_file_ops.h"
#include "files/testing/memory_file_ops.h"
#include "merge/stop_rule.h"
#include "merge/testing/text_model.h"

namespace merge {
namespace {

using files::MemoryFileOps;

// What the reading rules demand of one line, under SourceLine's member names. Read() fills it by
// position up to `emptyBefore`, so these members must keep their order; the last two are set by
// name afterwards. `text` owns its bytes, while SourceLine::text is a view that holds just until
// the next call of Next().
struct ModelLine {
  uint64_t number, begin, textBegin, breakBegin, end;
  std::string text;  // kept
  bool textBefore;
  uint64_t lastTextEnd, lastTextBreak, lastBreak;
  bool emptyBefore;
  uint64_t lastBegin = 0, lastButOneBreak = 0;
};

struct Model {
  std::vector<ModelLine> lines;
  uint64_t textStart = 0;
  uint64_t textEnd = 0;
  bool endsInBreak = false;
  bool endsInCr = false;
  std::string firstBreak;
};

// Searches the whole file in memory, without a window, so that no block edge can influence the
// result. The `last...` variables describe the lines already done: a line copies them when it
// begins, and they take its own values when it is finished. An empty text gives no lines, and
// "a\n" gives one, not a second empty one after the LF.
Model Read(const std::string& file) {
  Model model;
  model.textEnd = file.find('\x1a') == std::string::npos ? file.size() : file.find('\x1a');
  if (file.compare(0, 3, "\xEF\xBB\xBF") == 0 && model.textEnd >= 3) model.textStart = 3;
  bool textBefore = false;
  uint64_t lastTextEnd = 0, lastTextBreak = 0, lastBreak = 0, lastBegin = 0, lastButOneBreak = 0;
  bool lastEmpty = false;
  for (uint64_t at = model.textStart, number = 1; at < model.textEnd; ++number) {
    const size_t lf = file.find('\n', at);
    // npos is greater than any offset, so this one comparison covers both a text without a further
    // LF and an LF that stands beyond the Ctrl-Z.
    const bool hasLf = lf < model.textEnd;
    const uint64_t stop = hasLf ? lf : model.textEnd;
    ModelLine line{number,
                   at,
                   0,
                   0,
                   0,
                   "",
                   textBefore,
                   lastTextEnd,
                   lastTextBreak,
                   number == 1 ? at : lastBreak,
                   number > 1 && lastEmpty};
    line.lastBegin = number == 1 ? at : lastBegin;
    line.lastButOneBreak = number <= 2 ? line.lastBegin : lastButOneBreak;
    // A single CR belongs to the line end: in "a\r\r\n" the break begins at offset 2, and the CR
    // at offset 1 is merely dropped from the text. A CR that ends a text without an LF is part of
    // no break, so breakBegin then equals end.
    line.breakBegin = hasLf && stop > at && file[stop - 1] == '\r' ? stop - 1 : stop;
    line.end = hasLf ? stop + 1 : stop;
    line.textBegin = line.breakBegin;
    bool leading = true;
    for (uint64_t i = at; i < stop; ++i) {
      const char byte = file[i];
      if (byte == '\r' || (leading && (byte == ' ' || byte == '\t'))) continue;
      if (leading) line.textBegin = i;
      leading = false;
      if (line.text.size() < kLineKept) line.text += byte;
    }
    if (!line.text.empty()) {
      textBefore = true;
      lastTextEnd = line.end;
      lastTextBreak = line.breakBegin;
    }
    // Must come before `lastBreak` is overwritten, or both would name the same line's break.
    lastButOneBreak = lastBreak;
    lastBreak = line.breakBegin;
    lastBegin = at;
    // Empty is narrower than blank: a line of spaces is blank yet not empty. The second condition
    // keeps a first line that holds nothing but the byte order mark from counting as empty, since
    // `at` already stands past the mark.
    lastEmpty =
        model::Input(file.substr(at, stop - at)).empty() && !(number == 1 && model.textStart == 3);
    if (hasLf && model.firstBreak.empty())
      model.firstBreak = stop > at && file[stop - 1] == '\r' ? "\r\n" : "\n";
    model.endsInBreak = hasLf;
    model.endsInCr = !hasLf && stop > at && file[stop - 1] == '\r';
    model.lines.push_back(line);
    at = line.end;
  }
  return model;
}

// The stop line by the merge's model: the line of the first stop piece.
uint64_t StopLineOf(const std::string& file) {
  // A long line is split into several pieces, so the number moves on only after a piece that ends
  // in LF. The result 0 means that no piece stops the head; it cannot be mistaken for a line, as
  // those count from 1.
  uint64_t line = 1;
  for (const std::string& piece : model::Pieces(model::Input(file))) {
    if (model::IsStopPiece(piece)) return line;
    if (piece.back() == '\n') ++line;
  }
  return 0;
}

// Must be as generous as LineSource::Wanted: after the bracket and any blanks, one 'f' of either
// case is enough. For " [ FLTSIM.2 ]" the kept text starts at the bracket, `name` is 2, and 'F' |
// 0x20 gives 'f'. A line such as "[fuel]" would be given too, and it is left to the caller to tell
// it from a livery.
bool WantedByModel(Lines which, const ModelLine& line, uint64_t stopLine) {
  if (which == Lines::kEvery || line.number == stopLine) return true;
  if (line.text.empty() || line.text[0] != '[') return false;
  const size_t name = line.text.find_first_not_of(" \t", 1);
  return name != std::string::npos && (line.text[name] | 0x20) == 'f';
}

std::string RandomFile(std::mt19937& random) {
  static const char* const kFragments[] = {
      "[fltsim.1]", "[General]",   "{general}",    " [ FLTSIM.2 ]",
      "\r",         "\n",          "\r\n",         "\r\n",
      "\n",         " ",           "\t",           "title=x",
      "[",          "[Gen\reral]", "[\rfltsim.3]", "\xEF\xBB",
      "key=value",  "[other]",     "\x1a"};
  std::string file = random() % 4 == 0 ? "\xEF\xBB\xBF" : "";
  const size_t fragments = random() % 60;
  for (size_t i = 0; i < fragments; ++i) {
    // The two values past the table's end choose the long runs below, so fragments can be added
    // without changing this arithmetic.
    const size_t choice = random() % (std::size(kFragments) + 2);
    if (choice == std::size(kFragments)) {
      // Up to 1500 bytes, so that some lines outgrow kLineKept (1024) and others stay below it.
      file.append(std::uniform_int_distribution<size_t>(1, 1500)(random), 'L');
    } else if (choice == std::size(kFragments) + 1) {
      // The range includes 254 and 508, where a new piece begins if the run starts its line, so
      // the bracket sometimes stops the head in mid-line and mostly does not.
      file.append(std::uniform_int_distribution<size_t>(240, 520)(random), 'x');
      file += "[General]";
    } else if (choice + 1 != std::size(kFragments) || random() % 4 == 0) {
      // The table's last entry, the Ctrl-Z, gets here one time in four when chosen; otherwise it
      // would cut most files short. It has to stay last in the table.
      file += kFragments[choice];
    }
  }
  return file;
}

// All that a line says, in one string, to be compared with the model's.
std::string Shown(uint64_t number, uint64_t begin, uint64_t textBegin, uint64_t breakBegin,
                  uint64_t end, std::string_view text, bool textBefore, uint64_t lastTextEnd,
                  uint64_t lastTextBreak, uint64_t lastBreak, bool emptyBefore, uint64_t lastBegin,
                  uint64_t lastButOneBreak) {
  std::ostringstream shown;
  shown << "line " << number << " @" << begin << "/" << textBegin << "/" << breakBegin << "/" << end
        << " \"" << text << "\" before: " << textBefore << " " << lastTextEnd << "/"
        << lastTextBreak << "/" << lastBreak << " " << emptyBefore << " " << lastBegin << "/"
        << lastButOneBreak;
  return shown.str();
}

std::string Shown(const SourceLine& l) {
  // ModelLine has no `blank`, so the flag is checked here against the text instead of being part
  // of the string.
  EXPECT_EQ(l.blank, l.text.empty());
  return Shown(l.number, l.begin, l.textBegin, l.breakBegin, l.end, l.text, l.textBefore,
               l.lastTextEnd, l.lastTextBreak, l.lastBreak, l.emptyBefore, l.lastBegin,
               l.lastButOneBreak);
}

std::string Shown(const ModelLine& l) {
  return Shown(l.number, l.begin, l.textBegin, l.breakBegin, l.end, l.text, l.textBefore,
               l.lastTextEnd, l.lastTextBreak, l.lastBreak, l.emptyBefore, l.lastBegin,
               l.lastButOneBreak);
}

TEST(LineSource, ReadsEveryKindOfLineAsTheModelDoes) {
  std::mt19937 random(20270105);
  const Lines kinds[] = {Lines::kEvery, Lines::kLiveries};
  for (int round = 0; round < 3000; ++round) {
    const std::string file = RandomFile(random);
    const Model model = Read(file);
    const uint64_t stopLine = StopLineOf(file);
    const Lines which = kinds[round % 2];
    MemoryFileOps ops;
    ops.SetReadLimit(random() % 3 == 0 ? 1 + random() % 20 : 0);
    ops.Put("a.cfg", file);
    std::unique_ptr<files::File> in;
    ASSERT_TRUE(ops.OpenForReading("a.cfg", &in).Ok());
    // Windows of 16 to 315 bytes: the small ones cannot hold a 64-byte group and force the
    // byte-wise paths, the larger ones let whole groups be passed over. The source keeps a
    // reference to the file, so `in` must outlive it.
    LineSource source(*in, 16 + random() % 300);
    SourceLine line;
    const std::string where = "round " + std::to_string(round);
    size_t next = 0;
    uint64_t stopSeen = 0;  // the stop line is given in every kind
    while (source.Next(which, &line)) {
      // Steps over the model's lines that this kind leaves out. A wanted line that the source
      // skipped is not stepped over, so it shows up as a mismatch in the comparison below.
      while (next < model.lines.size() && !WantedByModel(which, model.lines[next], stopLine))
        ++next;
      ASSERT_LT(next, model.lines.size()) << where;
      EXPECT_EQ(Shown(line), Shown(model.lines[next])) << where;
      EXPECT_EQ(line.stop, line.number == stopLine) << where;
      if (line.stop) stopSeen = line.number;
      if (line.stop) {  // the piece, as the merge reads it, in the file's bytes
        std::string piece = model::Input(file.substr(line.stopAt));
        EXPECT_TRUE(model::IsStopPiece(piece.substr(0, kStopPrefixLength))) << where;
        EXPECT_EQ(line.text.substr(line.headKept, kStopPrefixLength).size() > 0 ||
                      line.headKept == line.text.size(),
                  true)
            << where;
        // Equal when the piece begins within the kept text. Smaller when it begins further on,
        // because headKept then stays at kLineKept while stopAt is the piece's true offset.
        EXPECT_EQ(line.OffsetOf(line.headKept) <= line.stopAt, true) << where;
      }
      // Checks that dropped CRs are counted back in: for a line "[Gen\reral]", text[7] is the 'l'
      // at offset 8 of the line. A step of 7 keeps long lines cheap.
      for (size_t i = 0; i < line.text.size(); i += 7) {
        ASSERT_EQ(file[line.OffsetOf(i)], line.text[i]) << where << ", byte " << i;
      }
      ++next;
    }
    while (next < model.lines.size() && !WantedByModel(which, model.lines[next], stopLine)) ++next;
    // Whatever wanted line is left over here is one the source ended too early to give.
    EXPECT_EQ(next, model.lines.size()) << where;
    EXPECT_FALSE(source.Failed());
    EXPECT_EQ(stopSeen, stopLine) << where;
    EXPECT_EQ(source.TextStart(), model.textStart) << where;
    EXPECT_EQ(source.TextEnd(), model.textEnd) << where;
    EXPECT_EQ(source.EndsInLineBreak(), model.endsInBreak) << where;
    EXPECT_EQ(source.EndsInCr(), model.endsInCr) << where;
    EXPECT_EQ(source.FirstLineBreak(), model.firstBreak) << where;
  }
}

// The text of the stop line ahead of its stop piece: none when the line
// begins with it, else up to the piece, 254 bytes of text on (CRs not
// counted, a byte order mark counted).
TEST(LineSource, KeepsTheHeadPartOfAStopLine) {
  const struct {
    std::string file;
    uint64_t stopLine;
    // Counted in kept text, so leading blanks and a byte order mark fill the piece but not this: 2
    // blanks and 252 bytes reach the 254 of a piece, yet 252 are kept. After 2032 bytes, 8 times
    // 254, the value is capped at kLineKept; 2000 is no multiple of 254, so nothing stops there.
    // Not compared when `stopLine` is 0.
    size_t headKept;
  } kCases[] = {
      {"a\n[General]\n", 2, 0},
      {"a\n  [General]\n", 0, 0},  // blanks: the piece begins with them
      {"\xEF\xBB\xBF[General]\n", 0, 0},
      {std::string(254, 'x') + "[General]\n", 1, 254},
      {std::string(250, 'x') + "\r\r\r\r\r" + std::string(4, 'y') + "{GENERAL}", 1, 254},
      {"\xEF\xBB\xBF" + std::string(251, 'x') + "[General]", 1, 251},
      {"  " + std::string(252, 'x') + "[General]", 1, 252},
      {"a\n  " + std::string(252, 'x') + "[General]\r\n", 2, 252},  // taken in one go
      {"a\n" + std::string(2000, 'x') + "[General]\n", 0, 0},       // no piece begins there
      {"a\n" + std::string(2032, 'x') + "[General]\n", 2, kLineKept},
  };
  for (const auto& test : kCases) {
    MemoryFileOps ops;
    ops.Put("a.cfg", test.file);
    std::unique_ptr<files::File> in;
    ASSERT_TRUE(ops.OpenForReading("a.cfg", &in).Ok());
    LineSource source(*in);
    SourceLine line;
    uint64_t stopLine = 0;
    // `stopLine` is tested first so that Next() is not called again after the stop line: it would
    // overwrite `line`, whose headKept is read below.
    while (stopLine == 0 && source.Next(Lines::kLiveries, &line)) {
      if (line.stop) stopLine = line.number;
    }
    EXPECT_EQ(stopLine, test.stopLine) << test.file;
    if (test.stopLine != 0) {
      EXPECT_EQ(line.headKept, test.headKept) << test.file;
    }
  }
}

// A read that fails ends the text there: the lines read before it stay
// read, and the failure is kept for the caller.
TEST(LineSource, EndsTheTextWhereAReadFails) {
  MemoryFileOps memory;
  // With 8 bytes a read, the two reads that succeed bring 16 bytes: the 11 of the first line with
  // its LF, and 5 of the second. That is the 16 expected of TextEnd().
  memory.SetReadLimit(8);
  memory.Put("a.cfg", "[fltsim.0]\ntitle=x\n[fltsim.1]\n");
  files::FaultFileOps ops(memory);
  std::unique_ptr<files::File> in;
  ASSERT_TRUE(ops.OpenForReading("a.cfg", &in).Ok());
  ops.FailAt(3, true);  // the third read
  LineSource source(*in);
  SourceLine line;
  std::vector<uint64_t> numbers;
  while (source.Next(Lines::kEvery, &line)) numbers.push_back(line.number);
  // Next() says false after a failure just as at an ordinary end, so Failed() is what tells the
  // two apart.
  EXPECT_TRUE(source.Failed());
  EXPECT_EQ(numbers, (std::vector<uint64_t>{1, 2}));  // the second cut short: "title"
  EXPECT_EQ(source.TextEnd(), 16U);
}

}  // namespace
}  // namespace merge
