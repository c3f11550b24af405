// The one rule by which stored texts become numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace settings {

// Leading spaces (code 32 only), then either a decimal number with an
// optional sign in the signed 32-bit range, or a hexadecimal one after "$",
// "x", "X", "0x" or "0X" (no sign) that fits in 32 bits and is taken as that
// bit pattern. Nothing may follow. Anything else has no value.
std::optional<std::int32_t> ParseStoredInteger(const std::string& text);

}  // namespace settings
