// The lines of aircraft.cfg (or core.cfg), read from the file's own bytes,
// for everything that must find its way in them: the livery reader, the
// check, what a merge keeps of the liveries, and the edits of --add and
// --remove. How a line is read is decided here once, as the merge's text
// mode reads it: the text ends at the first Ctrl-Z, every CR is dropped, a
// UTF-8 byte order mark at the start is no part of the first line (though
// the stop rule counts it, as the merge does), and a line may be of any
// length. Each line comes with its offsets among the file's bytes, so that
// a change can be spliced in exactly there.
//
// Lines that cannot matter are passed over in groups of 64 bytes, a few
// instructions a line, and memory stays constant whatever the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_ops.h"
#include "merge/text_stream.h"

namespace merge {

// A line's text is kept up to this many bytes after its leading blanks:
// enough for any name, title or folder.
constexpr size_t kLineKept = 1024;

struct SourceLine {
  uint64_t number = 0;      // from 1
  uint64_t begin = 0;       // offset of its first byte (of the first line: after a byte order mark)
  uint64_t textBegin = 0;   // of its first byte that is neither blank nor CR; breakBegin when none
  uint64_t breakBegin = 0;  // where its line end (LF, or CR LF) begins; end when it has none
  uint64_t end = 0;         // just past its line end
  bool blank = true;        // nothing but blanks and CRs
  // Its text from textBegin, CRs dropped, up to kLineKept bytes; a line
  // longer than that continues past what is kept.
  std::string_view text;
  // Whether the head ends in this line (the first line that does): a piece
  // of it begins with the stop prefix, at offset `stopAt`, after the first
  // `headKept` bytes of `text`.
  bool stop = false;
  uint64_t stopAt = 0;
  size_t headKept = 0;
  // What stood before it: whether any line that is not blank, and where the
  // last one ends and its line end begins; where the line just before it
  // begins and its line end begins (its begin, for the first line), and
  // whether that line holds no byte at all of text (CRs are none; a byte
  // order mark is); and where the line end of the line before that one
  // begins (for an edit that takes one blank line of several).
  bool textBefore = false;
  uint64_t lastTextEnd = 0;
  uint64_t lastTextBreak = 0;
  uint64_t lastBegin = 0;
  uint64_t lastBreak = 0;
  uint64_t lastButOneBreak = 0;
  bool emptyBefore = false;

  // The offset in the file of the byte `text[index]`, CRs counted.
  uint64_t OffsetOf(size_t index) const;

  // Where the CRs dropped from `text` stood: `count` of them before text[at].
  struct CrRun {
    size_t at;
    uint64_t count;
  };
  const std::vector<CrRun>* crs = nullptr;
};

// Which lines Next() gives.
enum class Lines {
  kEvery,     // every line
  kLiveries,  // those whose text may begin "[fltsim.", and the stop line
};

class LineSource {
 public:
  // `blockSize` is the window's capacity (at least 16); small sizes are for
  // tests that cross block edges often.
  explicit LineSource(files::File& file, size_t blockSize = kDefaultBlockSize);

  // The next line of the kind asked for, the ones between passed over; false
  // at the end of the text, or once a read has failed (the text then ends
  // there too). `line` holds until the next call.
  bool Next(Lines which, SourceLine* line);

  bool Failed() const { return !error_.Ok(); }
  const Status& Error() const { return error_; }

  // Once Next() has said false: the offset where the text ended (a Ctrl-Z
  // or the file's end), where it began (after a byte order mark), whether
  // its last line has a line end, whether that line, without one, ends in
  // a CR, and the line end of the first line ("\r\n" or "\n"; empty when
  // none has one).
  uint64_t TextEnd() const { return textEnd_; }
  uint64_t TextStart() const { return textStart_; }
  bool EndsInLineBreak() const { return endsInBreak_; }
  bool EndsInCr() const { return endsInCr_; }
  const std::string& FirstLineBreak() const { return firstBreak_; }

 private:
  // The line under way while it is taken byte by byte: its text bytes so
  // far (the stop rule's count), CRs not yet placed, whether only blanks
  // came so far, whether the last byte was a CR, and the stop prefix
  // matched so far at a piece's start (from `matchAt`, after `matchKept`
  // bytes of the kept text).
  struct Taking {
    uint64_t piecePos = 0;
    uint64_t crsPending = 0;
    bool leading = true;
    bool lastCr = false;
    bool matching = false;
    size_t match = 0;
    uint64_t matchAt = 0;
    size_t matchKept = 0;
  };

  bool Fill(size_t want);
  void ReadBlock();
  bool PassOver();
  bool PassOverGroup(size_t group, uint64_t lfs, bool atLooked, size_t* at);
  bool Wanted(Lines which, const SourceLine& line) const;
  bool TakeLine(SourceLine* line);
  bool TakeWholeLine(SourceLine* line);
  const char* PassOverBytes(const char* p, const char* end, const SourceLine& line,
                            Taking& taking) const;
  const char* TakeByte(const char* p, SourceLine* line, Taking& taking);
  void EndLine(SourceLine* line, uint64_t lfAt, bool crBeforeLf, bool hasLf, bool empty);
  uint64_t OffsetAt(const char* at) const;

  files::File& file_;
  std::vector<char> buffer_;
  size_t begin_ = 0;  // the window: the unread bytes
  size_t end_ = 0;
  uint64_t base_ = 0;     // the offset in the file of buffer_[0]
  bool atEnd_ = false;    // nothing more to read: the file or the text ended
  bool started_ = false;  // the byte order mark is decided
  Status error_;

  uint64_t number_ = 1;
  uint64_t textStart_ = 0;
  uint64_t textEnd_ = 0;
  bool endsInBreak_ = false;
  bool endsInCr_ = false;
  std::string firstBreak_;
  bool stopped_ = false;  // a line ended the head
  bool textBefore_ = false;
  uint64_t lastTextEnd_ = 0;
  uint64_t lastTextBreak_ = 0;
  uint64_t lastBegin_ = 0;
  uint64_t lastBreak_ = 0;
  uint64_t lastButOneBreak_ = 0;
  bool lastEmpty_ = false;

  // The line under way, when it is taken byte by byte.
  std::string text_;
  std::vector<SourceLine::CrRun> crs_;
};

}  // namespace merge
