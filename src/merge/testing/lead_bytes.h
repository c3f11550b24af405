// Lead-byte rules for tests of the Windows folder rule (ExeDirWindows), so
// that double-byte names can be tested on any platform.
#pragma once

namespace merge {

// Shift-JIS: lead bytes 0x81-0x9F and 0xE0-0xFC; trail bytes include 0x5C ('\').
inline bool ShiftJisLead(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// A single-byte code page, and UTF-8: no byte is a lead byte.
inline bool NoLead(unsigned char) { return false; }

}  // namespace merge
