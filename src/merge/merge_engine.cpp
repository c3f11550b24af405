#include "merge/merge_engine.h"

#include <algorithm>
#include <cstring>

#include "merge/line_scan.h"

namespace merge {
namespace {

// The longest start of `data` made of whole lines that are one piece each
// (fewer than 254 bytes before the LF) and after each of which the next
// line's start is neither a possible stop line nor too near the end of the
// window to test. `data` itself starts a line that has passed the test.
// Counts the lines in `lines`.
size_t PlainLinesPrefix(const char* data, size_t available, uint64_t& lines) {
  size_t lineStart = 0;
  auto takeLine = [&](size_t lf) {  // false: stop before the next line
    if (lf - lineStart >= kPieceLimit) return false;
    ++lines;
    lineStart = lf + 1;
    return lineStart + kStopPrefixLength <= available && (data[lineStart] | 0x20) != '{';
  };
  size_t i = 0;
  for (; i + kScanGroup <= available; i += kScanGroup) {
    for (uint32_t mask = LfMask(data + i); mask != 0; mask &= mask - 1) {
      if (!takeLine(i + LowestBit(mask))) return lineStart;
    }
    if (i + kScanGroup - lineStart >= kPieceLimit) return lineStart;  // a long line
  }
  for (; i < available; ++i) {
    if (data[i] == '\n' && !takeLine(i)) break;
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
      const size_t plain = PlainLinesPrefix(in.Data(), in.Available(), line);
      if (plain > 0) {
        out.Write(in.Data(), plain);
        in.Consume(plain);
        continue;
      }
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
