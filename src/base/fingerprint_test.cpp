// The fingerprint of bytes in parts is that of all of them, wherever the
// parts are cut, and a byte changed anywhere, in a whole step or in the last
// bytes that fill none, changes it.
#include "base/fingerprint.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

TEST(Fingerprint, SameHoweverCut) {
  const std::string text = "[fltsim.0]\r\ntitle=Polar\r\ntexture=polar\r\n\x1a a tail of more";
  const uint64_t whole = Fingerprint::Of(text);
  for (size_t first = 0; first <= text.size(); ++first) {
    for (size_t second = first; second <= text.size(); second += 3) {
      Fingerprint parts;
      parts.Add(std::string_view(text).substr(0, first));
      parts.Add(std::string_view(text).substr(first, second - first));
      parts.Add(std::string_view(text).substr(second));
      ASSERT_EQ(parts.Value(), whole) << first << ", " << second;
    }
  }
}

TEST(Fingerprint, EveryByteCounts) {
  // two whole steps of 32 bytes and three bytes
  const std::string text = "0123456789abcdefghijklmnopqrstuv0123456789ABCDEFGHIJKLMNOPQRSTUVXYZ";
  for (size_t i = 0; i < text.size(); ++i) {
    std::string changed = text;
    changed[i] ^= 0x20;
    EXPECT_NE(Fingerprint::Of(changed), Fingerprint::Of(text)) << i;
  }
  EXPECT_NE(Fingerprint::Of(text + '\0'), Fingerprint::Of(text));
}

}  // namespace
}  // namespace base
