// Where the head of aircraft.cfg ends, in one place for the merge, its fast
// path, the livery features that must agree with it and the plain model the
// tests hold it to. The input is read in pieces: a piece ends after an LF or
// after 254 bytes, whichever comes first, counted in the text as the merge
// reads it (every CR dropped, a byte order mark counted as text). The head
// ends at the first piece that begins with the stop prefix, each byte
// compared with bit 0x20 set in both ('[' matches '{', ']' matches '}',
// letters match either case).
#pragma once

#include <cstddef>

namespace merge {

constexpr size_t kPieceLimit = 254;
constexpr char kStopPrefix[] = "[General]";
constexpr size_t kStopPrefixLength = sizeof kStopPrefix - 1;

// A byte as the stop test compares it.
constexpr char StopFolded(char byte) { return static_cast<char>(byte | 0x20); }

// Whether a piece whose first byte is `first` may end the head: the quick
// test that lets the fast paths pass over all other lines.
constexpr bool MayEndHead(char first) { return StopFolded(first) == StopFolded(kStopPrefix[0]); }

// Whether the piece whose text begins at `text` ends the head, `size` bytes
// of text being in view from there (the prefix's length, unless the text
// ends sooner). The rule itself: every other test of it calls this.
constexpr bool EndsHead(const char* text, size_t size) {
  if (size < kStopPrefixLength) return false;
  for (size_t i = 0; i < kStopPrefixLength; ++i) {
    if (StopFolded(text[i]) != StopFolded(kStopPrefix[i])) return false;
  }
  return true;
}

}  // namespace merge
