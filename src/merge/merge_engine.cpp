#include "merge/merge_engine.h"

#include <algorithm>
#include <cstring>

#include "merge/line_scan.h"

namespace merge {
namespace {

// Copies the whole lines at the start of `in` that are one piece each (fewer
// than 254 bytes before the LF) to `out`, LF as CR LF, and stops after a line
// when the next one might be a stop line or is too near the end of `in` to
// test. `in` itself starts a line that has passed the stop test. Returns the
// input bytes taken; `made` gets the bytes written, `lines` counts the lines.
// Groups are copied whole, so `out` needs 2 * count + kScanGroup bytes.
size_t CopyPlainLines(const char* in, size_t count, char* out, size_t& made, uint64_t& lines) {
  size_t lineStart = 0;
  char* o = out;
  made = 0;
  // Whole groups while a group-sized load anywhere in the group stays in range.
  for (size_t i = 0; i + 2 * kScanGroup <= count; i += kScanGroup) {
    size_t from = i;
    for (GroupMask mask = LfMask(in + i); mask != 0; mask &= mask - 1) {
      const size_t lf = i + LowestBit(mask);
      if (lf - lineStart >= kPieceLimit) return lineStart;  // a long line: piece by piece
      std::memcpy(o, in + from, kScanGroup);
      o += lf - from;
      o[0] = '\r';
      o[1] = '\n';
      o += 2;
      from = lineStart = lf + 1;
      made = static_cast<size_t>(o - out);
      ++lines;
      if (lineStart + kStopPrefixLength > count ||
          StopFolded(in[lineStart]) == StopFolded(kStopPrefix[0]))
        return lineStart;
    }
    std::memcpy(o, in + from, kScanGroup);
    o += i + kScanGroup - from;
    if (i + kScanGroup - lineStart >= kPieceLimit) break;  // a long line: piece by piece
  }
  return lineStart;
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
    if (taken == 0 && StartsWithNoCase(in.Data(), in.Available(), kStopPrefix)) {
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
