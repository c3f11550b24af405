#include "settings/integer_rule.h"

#include <gtest/gtest.h>

namespace settings {
namespace {

struct Case {
  std::string text;
  std::optional<std::int32_t> value;
};

const Case kCases[] = {
    // Decimal, with the signed 32-bit bounds.
    {"0", 0},
    {"007", 7},
    {"+7", 7},
    {"-5", -5},
    {"-0", 0},
    {"2147483647", 2147483647},
    {"2147483648", std::nullopt},
    {"-2147483648", INT32_MIN},
    {"-2147483649", std::nullopt},
    {"+2147483648", std::nullopt},
    {"99999999999999999999999", std::nullopt},
    {"00000000000000000000012", 12},
    // Hexadecimal: every prefix, both digit cases, the bit pattern as signed.
    {"0x1A", 26},
    {"0X1a", 26},
    {"$1a", 26},
    {"x1A", 26},
    {"X1A", 26},
    {"0xFFFFFFFF", -1},
    {"0x80000000", INT32_MIN},
    {"0x7FFFFFFF", 2147483647},
    {"0x0000000000FF", 255},
    {"0x100000000", std::nullopt},
    {"$", std::nullopt},
    {"0x", std::nullopt},
    {"x", std::nullopt},
    {"-0x10", std::nullopt},
    {"+$10", std::nullopt},
    {"0x1G", std::nullopt},
    {"$$1", std::nullopt},
    {"00x1", std::nullopt},
    // Blanks: leading spaces only.
    {" 12", 12},
    {"    -3", -3},
    {"  $ff", 255},
    {"12 ", std::nullopt},
    {"\t12", std::nullopt},
    {"- 1", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    // Signs and other characters.
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"+-1", std::nullopt},
    {"--1", std::nullopt},
    {"abc", std::nullopt},
    {"1e3", std::nullopt},
    {"1.0", std::nullopt},
    {"12\n", std::nullopt},
    {"\xd9\xa3", std::nullopt},
    // A zero byte inside is no digit.
    {std::string("1\0"
                 "2",
                 3),
     std::nullopt},
};

TEST(IntegerRule, Table) {
  for (const Case& c : kCases) {
    EXPECT_EQ(ParseStoredInteger(c.text), c.value) << "text \"" << c.text << "\"";
  }
}

}  // namespace
}  // namespace settings
