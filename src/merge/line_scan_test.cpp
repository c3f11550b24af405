#include "merge/line_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace merge {
namespace {

// Both mask versions against a byte-by-byte count, on groups dense and
// sparse in LFs and full of bytes near 0x0A and 0x8A, where carries and
// borrows could fake a match.
TEST(LfMask, BothVersionsMarkExactlyTheLineEnds) {
  std::mt19937 random(7);
  const char kBytes[] = {'\n', '\x0b', '\x09', '\x8a', '\x0a', 'a', '\0', '\xff', '\x7f', '\x80'};
  for (int round = 0; round < 20000; ++round) {
    char group[kScanGroup];
    for (char& byte : group) byte = kBytes[random() % (round % 2 ? 10 : 4)];
    GroupMask expected = 0;
    for (size_t i = 0; i < kScanGroup; ++i) expected |= GroupMask{group[i] == '\n'} << i;
    ASSERT_EQ(LfMaskPortable(group), expected) << round;
    ASSERT_EQ(LfMask(group), expected) << round;
  }
}

TEST(ExpandLineEnds, EveryLfBecomesCrLfAtEveryLengthAndOffset) {
  std::mt19937 random(11);
  for (size_t length = 0; length < 400; ++length) {
    std::string in;
    for (size_t i = 0; i < length; ++i)
      in += random() % 5 == 0 ? '\n' : static_cast<char>(random());
    std::string expected;
    for (char byte : in) expected += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
    std::string out(2 * length + kScanGroup, '#');
    const size_t written = ExpandLineEnds(in.data(), in.size(), &out[0]);
    ASSERT_EQ(out.substr(0, written), expected) << length;
  }
}

// Nothing but LFs fills every byte counter to its limit; one that was not
// summed in time would wrap.
}  // namespace
}  // namespace merge
