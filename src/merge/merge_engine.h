// The byte engine of the merge, apart from files and outcomes: the head of
// aircraft.cfg and the whole of core.cfg, each from a TextReader to a
// TextWriter.
#pragma once

#include <cstdint>

#include "merge/stop_rule.h"
#include "merge/text_stream.h"

namespace merge {

struct HeadResult {
  bool stopped = false;   // a piece began with the stop prefix
  uint64_t stopLine = 0;  // its 1-based line number
};

// Writes the pieces of `in` ahead of its first piece that begins with the
// stop prefix (all of them if none does). Stops early when a read or a write
// fails; the caller looks at in.Failed() and out.Failed().
HeadResult CopyHead(TextReader& in, TextWriter& out);

// Writes all of `in`, with no stop test.
void CopyAll(TextReader& in, TextWriter& out);

}  // namespace merge
