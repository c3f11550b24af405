// The integer rule against a model written from its description with
// regular expressions and wide arithmetic.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

#include "settings/integer_rule.h"

namespace {

std::optional<std::int32_t> Model(const std::string& text) {
  static const std::regex decimal("^ *([+-]?)0*([0-9]+)$");
  static const std::regex hex("^ *(\\$|x|X|0x|0X)0*([0-9A-Fa-f]+)$");
  std::smatch match;
  if (std::regex_match(text, match, decimal)) {
    std::string digits = match[2];
    if (digits.size() > 10) return std::nullopt;
    long long value = std::stoll(digits) * (match[1] == "-" ? -1 : 1);
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
  }
  if (std::regex_match(text, match, hex)) {
    std::string digits = match[2];
    if (digits.size() > 8) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16)));
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  // The model's regular expressions are not trusted with zero bytes or line
  // feeds; a text holding either is never a number.
  if (text.find('\0') != std::string::npos || text.find('\n') != std::string::npos) {
    if (settings::ParseStoredInteger(text)) std::abort();
    return 0;
  }
  if (settings::ParseStoredInteger(text) != Model(text)) std::abort();
  return 0;
}
