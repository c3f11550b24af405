// Where the head of aircraft.cfg ends, in one place for the engine, its fast
// path and the plain model the tests hold it to. The input is read in pieces:
// a piece ends after an LF or after 254 bytes, whichever comes first. The
// head ends at the first piece that begins with the stop prefix, each byte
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

}  // namespace merge
