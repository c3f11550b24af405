#include "merge/merge_engine.h"

#include <algorithm>
#include <cstring>

#include "merge/line_scan.h"

namespace merge {
namespace {

// Stops the copy of whole lines that are one piece each (fewer than 254
// bytes before the LF) after a line when the next one might be a stop line
// or is too near the end of the input to test, and before a long line.
class PlainLines {
 public:
  PlainLines(const char* in, size_t count, uint64_t& lines)
      : in_(in), count_(count), lines_(lines) {}

  bool TakesLineUpTo(size_t at) const { return at - lineStart_ < kPieceLimit; }
  bool GoesOnAfterLine(size_t next, size_t made) {
    lineStart_ = next;
    made_ = made;
    ++lines_;
    return lineStart_ + kStopPrefixLength <= count_ && !MayEndHead(in_[lineStart_]);
  }
  size_t LineStart() const { return lineStart_; }
  size_t Made() const { return made_; }

 private:
  const char* in_;
  size_t count_;
  uint64_t& lines_;
  size_t lineStart_ = 0;
  size_t made_ = 0;
};

// Copies the whole lines at the start of `in` that are one piece each to
// `out`, LF as CR LF, as PlainLines says. `in` itself starts a line that
// has passed the stop test. Returns the input bytes taken; `made` gets the
// bytes written, `lines` counts the lines. `out` needs 2 * count +
// kScanGroup bytes (ExpandGroups()).
size_t CopyPlainLines(const char* in, size_t count, char* out, size_t& made, uint64_t& lines) {
  PlainLines plain(in, count, lines);
  size_t groupsMade = 0;
  ExpandGroups(in, count, out, &groupsMade, plain);
  made = plain.Made();
  return plain.LineStart();
}

}  // namespace

HeadResult CopyHead(TextReader& in, TextWriter& out) {
  HeadResult result;
  uint64_t line = 1;
  size_t taken = 0;  // bytes of the current piece written so far; 0 at a piece start
  while (!out.Failed()) {
    // At a piece start the stop test needs the prefix's length in view.
    in.Fill(taken == 0 ? kStopPrefixLength : 1);
    if (in.Available() == 0) break;  // end of input, or a read failed
    if (taken == 0 && EndsHead(in.Data(), in.Available())) {
      result.stopped = true;
      result.stopLine = line;
      break;
    }
    if (taken == 0) {  // the common case, whole short lines, in one go
      size_t made = 0;
      const size_t fits = out.Prepare(in.Available());  // may flush: before Tail()
      const size_t plain = CopyPlainLines(in.Data(), fits, out.Tail(), made, line);
      out.Commit(made);
      in.Consume(plain);
      if (plain > 0) continue;
    }
    const size_t span = std::min(in.Available(), kPieceLimit - taken);
    const char* lf = static_cast<const char*>(std::memchr(in.Data(), '\n', span));
    if (lf != nullptr) {
      const size_t length = static_cast<size_t>(lf - in.Data());
      out.WritePlain(in.Data(), length);
      out.WriteLineEnd();
      in.Consume(length + 1);
      taken = 0;
      ++line;
    } else {
      out.WritePlain(in.Data(), span);
      in.Consume(span);
      taken = (taken + span) % kPieceLimit;
    }
  }
  return result;
}

void CopyAll(TextReader& in, TextWriter& out) {
  while (!out.Failed() && in.Fill(1) && in.Available() > 0) {
    out.Write(in.Data(), in.Available());
    in.Consume(in.Available());
  }
}

}  // namespace merge
