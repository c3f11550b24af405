// The byte engine of the merge, apart from files and outcomes: the head of
// aircraft.cfg and the whole of core.cfg, each from a TextReader to a
// TextWriter.
#pragma once

#include <cstdint>

#include "merge/text_stream.h"

namespace merge {

// A read takes at most this many bytes: a piece ends after an LF or after 254
// bytes, whichever comes first, and only a piece's start is tested.
constexpr size_t kPieceLimit = 254;
constexpr char kStopPrefix[] = "[General]";
constexpr size_t kStopPrefixLength = sizeof kStopPrefix - 1;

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
