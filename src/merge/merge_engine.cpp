#include "merge/merge_engine.h"

#include <algorithm>
#include <cstring>

namespace merge {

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
