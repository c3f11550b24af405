#include "settings/integer_rule.h"

#include "base/ascii.h"

namespace settings {
namespace {

// Length of the hexadecimal prefix at `pos`, 0 when there is none.
size_t HexPrefixLength(const std::string& text, size_t pos) {
  char c = text[pos];
  if (c == '$' || c == 'x' || c == 'X') return 1;
  if (c == '0' && pos + 1 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) return 2;
  return 0;
}

std::optional<std::int32_t> ParseHex(const std::string& text, size_t pos) {
  if (pos == text.size()) return std::nullopt;
  std::uint64_t value = 0;
  for (; pos < text.size(); ++pos) {
    int digit = base::HexDigitValue(text[pos]);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  // The bit pattern, read as a signed number: 0xFFFFFFFF is -1.
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  return bits <= 0x7FFFFFFFu
             ? static_cast<std::int32_t>(bits)
             : static_cast<std::int32_t>(static_cast<std::int64_t>(bits) - 0x100000000);
}

std::optional<std::int32_t> ParseDecimal(const std::string& text, size_t pos) {
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  if (pos == text.size()) return std::nullopt;
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t value = 0;
  for (; pos < text.size(); ++pos) {
    if (text[pos] < '0' || text[pos] > '9') return std::nullopt;
    value = value * 10 + (text[pos] - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

std::optional<std::int32_t> ParseStoredInteger(const std::string& text) {
  size_t pos = text.find_first_not_of(' ');
  if (pos == std::string::npos) return std::nullopt;
  if (size_t prefix = HexPrefixLength(text, pos)) return ParseHex(text, pos + prefix);
  return ParseDecimal(text, pos);
}

}  // namespace settings
