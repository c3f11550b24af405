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
TEST(CountLineEnds, CountsEveryLfAtEveryLengthAndOffset) {
  std::mt19937 random(13);
  for (const size_t length : {0, 1, 15, 16, 17, 4079, 4080, 4081, 8192, 100000}) {
    const std::string lfs(length + 1, '\n');
    EXPECT_EQ(CountLineEnds(lfs.data() + 1, length), length);
    std::string mixed;
    for (size_t i = 0; i < length; ++i) mixed += random() % 3 == 0 ? '\n' : '\x8a';
    EXPECT_EQ(CountLineEnds(mixed.data(), length),
              static_cast<size_t>(std::count(mixed.begin(), mixed.end(), '\n')))
        << length;
  }
}

// Whether the '[' at `at` may begin a livery's section name, as the scan's
// filter says, judged a byte at a time; a byte outside the text could be
// anything.
bool MayBeginSection(const std::string& text, size_t from, size_t at) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const bool lineStart = at == from || text[at - 1] == '\n' || blank(text[at - 1]);
  const bool nameStart =
      at + 1 == text.size() || (text[at + 1] | 0x20) == 'f' || blank(text[at + 1]);
  return text[at] == '[' && lineStart && nameStart;
}

// The scan stops at or before the first '[' that may begin a section, at a
// '[', and counts exactly the LFs it passed; on texts dense in '[' and LFs,
// from every offset.
TEST(ScanToSectionCandidate, StopsInTimeAndCountsWhatItPassed) {
  std::mt19937 random(17);
  const char kBytes[] = {'[', '\n', ' ', 'f', 'F', '\t', 'x', '\r', 'G', '\x5b' ^ 0x20};
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const size_t length = random() % 300;
    for (size_t i = 0; i < length; ++i) text += kBytes[random() % (round % 3 == 0 ? 3 : 10)];
    const size_t from = length == 0 ? 0 : random() % length;
    uint64_t lineEnds = 0;
    const char* begin = text.data();
    const char* stop =
        ScanToSectionCandidate(begin + from, begin + from, begin + length, &lineEnds);
    const auto at = static_cast<size_t>(stop - begin);
    ASSERT_TRUE(at == length || text[at] == '[') << round;
    for (size_t i = from; i < at; ++i) ASSERT_FALSE(MayBeginSection(text, from, i)) << round;
    ASSERT_EQ(lineEnds, static_cast<uint64_t>(std::count(begin + from, stop, '\n'))) << round;
  }
}

}  // namespace
}  // namespace merge
