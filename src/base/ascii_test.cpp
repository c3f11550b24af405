// ASCII's letters in either case, and nothing else: no byte outside 'A'-'Z'
// and 'a'-'z' changes or matches another.
#include "base/ascii.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace base {
namespace {

struct PairCase {
  std::string a, b;
  bool equal;  // ignoring case
  bool less;   // a before b, ignoring case
};

const PairCase kPairs[] = {
    {"Title", "tITLE", true, false},
    {"fltsim.", "FLTSIM.", true, false},
    {"", "", true, false},
    {"title", "titles", false, true},
    {"TITLES", "title", false, false},
    {"apple", "Banana", false, true},  // by the letters, not by the bytes' case
    {"Banana", "apple", false, false},
    // Bit 0x20 alone makes no letters of these: '@' '`', '[' '{', '^' '~'.
    {"@", "`", false, true},
    {"[", "{", false, true},
    {"^", "~", false, true},
    // Bytes above 0x7F are themselves in every code page's upper half and in
    // UTF-8, and come after every ASCII byte.
    {"\xC4", "\xE4", false, true},
    {"\xC3\x84", "\xC3\xA4", false, true},
    {"z", "\x80", false, true},
    {"\x80", "Z", false, false},
};

TEST(Ascii, ComparesLettersInEitherCaseAndEveryOtherByteAsItIs) {
  for (const PairCase& c : kPairs) {
    SCOPED_TRACE("'" + c.a + "' and '" + c.b + "'");
    EXPECT_EQ(EqualsIgnoringCase(c.a, c.b), c.equal);
    EXPECT_EQ(EqualsIgnoringCase(c.b, c.a), c.equal);
    EXPECT_EQ(LessIgnoringCase(c.a, c.b), c.less);
    if (c.equal) {
      EXPECT_FALSE(LessIgnoringCase(c.b, c.a));
    }
  }
}

TEST(Ascii, ChangesTheCaseOfLettersOnly) {
  std::string every;
  for (int byte = 1; byte < 256; ++byte) every += static_cast<char>(byte);
  const std::string lower = AsciiLowercase(every);
  const std::string upper = AsciiUppercase(every);
  ASSERT_EQ(lower.size(), every.size());
  ASSERT_EQ(upper.size(), every.size());
  for (size_t i = 0; i < every.size(); ++i) {
    const char c = every[i];
    const bool isUpper = c >= 'A' && c <= 'Z';
    const bool isLower = c >= 'a' && c <= 'z';
    EXPECT_EQ(lower[i], isUpper ? c + ('a' - 'A') : c) << "byte " << i + 1;
    EXPECT_EQ(upper[i], isLower ? c - ('a' - 'A') : c) << "byte " << i + 1;
    EXPECT_EQ(AsciiLower(c), lower[i]);
    EXPECT_EQ(AsciiUpper(c), upper[i]);
  }
}

// The digits' values, and -1 for the bytes on either side of each range and
// for the upper half, which no code page makes a digit.
TEST(Ascii, ReadsHexDigitsInEitherCaseAndNothingElse) {
  const std::pair<char, int> cases[] = {
      {'0', 0},  {'9', 9},  {'a', 10}, {'f', 15},  {'A', 10},    {'F', 15},
      {'c', 12}, {'D', 13}, {'/', -1}, {':', -1},  {'`', -1},    {'g', -1},
      {'@', -1}, {'G', -1}, {'x', -1}, {'\0', -1}, {'\xC1', -1}, {'\xE6', -1},
  };
  for (const auto& [c, value] : cases) EXPECT_EQ(HexDigitValue(c), value) << "byte " << int(c);
  int digits = 0;
  for (int byte = 0; byte < 256; ++byte) digits += HexDigitValue(static_cast<char>(byte)) >= 0;
  EXPECT_EQ(digits, 22);
}

}  // namespace
}  // namespace base
