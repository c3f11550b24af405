#include "livery/cfg_text.h"

#include <algorithm>
#include <iterator>

namespace merge {
namespace {

constexpr std::string_view kBlanks = " \t";

// Windows-1252's 0x80 to 0x9F; the five bytes it leaves undefined keep their
// own value, as Windows converts them.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The length of the UTF-8 sequence at `at` (0 when it is not a valid one:
// cut short, over-long, a surrogate or past U+10FFFF), and its code point.
size_t DecodeUtf8(std::string_view text, size_t at, char32_t* code) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    *code = lead;
    return 1;
  }
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  char32_t value = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = value << 6 | (byte(i) & 0x3F);
  }
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kShortest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  *code = value;
  return length;
}

// Lower-case letters and the distance to their upper case. In an
// alternating range the upper and lower case letters take turns, upper
// first.
struct CaseRange {
  char32_t first;
  char32_t last;
  int delta;
  bool alternating;
};

constexpr CaseRange kCaseRanges[] = {
    {0x0061, 0x007A, -32, false},  {0x00E0, 0x00F6, -32, false}, {0x00F8, 0x00FE, -32, false},
    {0x00FF, 0x00FF, 0x79, false}, {0x0100, 0x012F, -1, true},   {0x0132, 0x0137, -1, true},
    {0x0139, 0x0148, -1, true},    {0x014A, 0x0177, -1, true},   {0x0179, 0x017E, -1, true},
    {0x01CD, 0x01DC, -1, true},    {0x01DE, 0x01EF, -1, true},   {0x01F8, 0x021F, -1, true},
    {0x0222, 0x0233, -1, true},    {0x0246, 0x024F, -1, true},   {0x03AC, 0x03AC, -38, false},
    {0x03AD, 0x03AF, -37, false},  {0x03B1, 0x03C1, -32, false}, {0x03C2, 0x03C2, -31, false},
    {0x03C3, 0x03CB, -32, false},  {0x03CC, 0x03CC, -64, false}, {0x03CD, 0x03CE, -63, false},
    {0x03D8, 0x03EF, -1, true},    {0x0430, 0x044F, -32, false}, {0x0450, 0x045F, -80, false},
    {0x0460, 0x0481, -1, true},    {0x048A, 0x04BF, -1, true},   {0x04C1, 0x04CE, -1, true},
    {0x04CF, 0x04CF, -15, false},  {0x04D0, 0x052F, -1, true},   {0x0561, 0x0586, -48, false},
    {0x1E00, 0x1E95, -1, true},    {0x1EA0, 0x1EFF, -1, true},   {0xFF41, 0xFF5A, -32, false},
};

char32_t UpperCase(char32_t code) {
  const auto range = std::find_if(std::begin(kCaseRanges), std::end(kCaseRanges),
                                  [&](const CaseRange& r) { return code <= r.last; });
  if (range == std::end(kCaseRanges) || code < range->first) return code;
  if (range->alternating && (code - range->first) % 2 == 0) return code;
  return static_cast<char32_t>(static_cast<int>(code) + range->delta);
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string_view ValueOf(std::string_view afterEquals) {
  const std::string_view value = TrimBlanks(afterEquals);
  if (!value.empty() && value.front() == '"') {
    const std::string_view quoted = value.substr(1);
    return quoted.substr(0, quoted.find('"'));
  }
  return TrimBlanks(value.substr(0, std::min(value.find(';'), value.find("//"))));
}

bool IsUtf8(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    char32_t code = 0;
    const size_t length = DecodeUtf8(bytes, at, &code);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    AppendUtf8(byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte, out);
  }
  return out;
}

std::string TextOf(std::string_view value) {
  return IsUtf8(value) ? std::string(value) : FromSystemCodePage(value);
}

std::string FoldCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    char32_t code = 0;
    const size_t length = DecodeUtf8(utf8, at, &code);
    if (length == 0) {  // not text: the byte as it is
      out += utf8[at++];
      continue;
    }
    AppendUtf8(UpperCase(code), out);
    at += length;
  }
  return out;
}

}  // namespace merge
