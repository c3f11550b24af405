#include "ui/layout_parser.h"

#include <cctype>
#include <limits>

#include "base/ascii.h"
#include "ui/errors.h"

namespace ui {
namespace {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || std::isdigit(static_cast<unsigned char>(c)); }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}

  LayoutObject ParseRoot() {
    SkipBlanks();
    LayoutObject root = ParseObject(1);
    SkipBlanks();
    if (pos_ < text_.size()) Fail("unexpected text after the last 'end'");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const { FailAt(line_, what); }
  [[noreturn]] static void FailAt(int line, const std::string& what) {
    throw ELayoutError("line " + std::to_string(line) + ": " + what);
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  // Skips blanks within the line.
  void SkipSpaces() {
    while (Peek() == ' ' || Peek() == '\t') ++pos_;
  }

  // Skips blanks and line ends, counting lines.
  void SkipBlanks() {
    while (!AtEnd()) {
      char c = text_[pos_];
      if (c == '\n') {
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++pos_;
    }
  }

  std::string Word() {
    SkipBlanks();
    if (!IsIdentStart(Peek())) return {};
    size_t start = pos_;
    while (!AtEnd() && IsIdentChar(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  std::string ExpectWord(const char* what) {
    std::string word = Word();
    if (word.empty()) Fail(std::string("expected ") + what);
    return word;
  }

  void Expect(char c, const char* what) {
    SkipBlanks();
    if (Peek() != c) Fail(std::string("expected ") + what);
    ++pos_;
  }

  LayoutObject ParseObject(int depth) {
    if (depth > kMaxLayoutDepth) Fail("objects nested too deeply");
    LayoutObject object;
    object.line = line_;
    if (!base::EqualsIgnoringCase(ExpectWord("'object'"), "object")) Fail("expected 'object'");
    object.name = ExpectWord("an object name");
    Expect(':', "':' after the object name");
    object.className = ExpectWord("a class name");
    for (;;) {
      SkipBlanks();
      if (AtEnd()) FailAt(object.line, "object " + object.name + " has no 'end'");
      int line = line_;
      size_t start = pos_;
      std::string word = ExpectWord("a property, 'object' or 'end'");
      if (base::EqualsIgnoringCase(word, "end")) return object;
      if (base::EqualsIgnoringCase(word, "object")) {
        pos_ = start;
        object.children.push_back(ParseObject(depth + 1));
        continue;
      }
      object.properties.push_back(ParseProperty(word, line));
    }
  }

  LayoutProperty ParseProperty(std::string name, int line) {
    while (Peek() == '.') {
      ++pos_;
      if (!IsIdentStart(Peek())) Fail("expected a name after '.' in " + name);
      name += '.' + Word();
    }
    LayoutProperty property;
    property.name = name;
    property.line = line;
    SkipSpaces();
    if (Peek() != '=') Fail("expected '=' after " + name);
    ++pos_;
    property.value = ParseValue(name);
    return property;
  }

  void Expect(char c, const std::string& what) { Expect(c, what.c_str()); }

  // A value starts on its property's line.
  LayoutValue ParseValue(const std::string& name) {
    SkipSpaces();
    char c = Peek();
    if (c == '\'' || c == '#') return ParseString();
    if (c == '[') return ParseSet();
    if (c == '-' || c == '+' || c == '$' || IsDigit(c)) return ParseInteger();
    if (IsIdentStart(c)) {
      LayoutValue value;
      value.kind = LayoutValue::Kind::Identifier;
      value.text = Word();
      return value;
    }
    Fail("expected a value for " + name);
  }

  LayoutValue ParseInteger() {
    bool negative = Peek() == '-';
    if (Peek() == '-' || Peek() == '+') ++pos_;
    int base = 10;
    if (Peek() == '$') {
      base = 16;
      ++pos_;
    }
    const std::uint64_t limit = std::uint64_t{std::numeric_limits<std::int64_t>::max()} + negative;
    std::uint64_t magnitude = 0;
    size_t digits = 0;
    while (!AtEnd()) {
      int digit = DigitValue(text_[pos_], base);
      if (digit < 0) break;
      if (magnitude > (limit - digit) / base) Fail("number out of range");
      magnitude = magnitude * base + digit;
      ++pos_;
      ++digits;
    }
    if (digits == 0) Fail("expected digits");
    if (IsIdentChar(Peek())) Fail("unexpected character in a number");
    LayoutValue value;
    value.kind = LayoutValue::Kind::Integer;
    value.integer =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return value;
  }

  static int DigitValue(char c, int base) {
    if (IsDigit(c)) return c - '0';
    if (base == 16) {
      const char lower = base::AsciiLower(c);
      if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    }
    return -1;
  }

  // 'text' and #code pieces written side by side form one string; strings
  // may be joined with + across lines.
  LayoutValue ParseString() {
    LayoutValue value;
    value.kind = LayoutValue::Kind::String;
    for (;;) {
      ParseStringPieces(value.text);
      size_t save = pos_;
      int saveLine = line_;
      SkipBlanks();
      if (Peek() != '+') {
        pos_ = save;
        line_ = saveLine;
        return value;
      }
      ++pos_;
      SkipBlanks();
      if (Peek() != '\'' && Peek() != '#') Fail("expected a string after '+'");
    }
  }

  void ParseStringPieces(std::string& out) {
    while (Peek() == '\'' || Peek() == '#') {
      if (Peek() == '#') {
        ++pos_;
        LayoutValue code = ParseInteger();
        if (code.integer < 0 || code.integer > 255) Fail("character code out of range");
        out += static_cast<char>(code.integer);
        continue;
      }
      ++pos_;
      for (;;) {
        if (AtEnd() || Peek() == '\n' || Peek() == '\r') Fail("unterminated string");
        char c = text_[pos_++];
        if (c != '\'') {
          out += c;
        } else if (Peek() == '\'') {
          out += '\'';
          ++pos_;
        } else {
          break;
        }
      }
    }
  }

  // A set is written on one line.
  LayoutValue ParseSet() {
    LayoutValue value;
    value.kind = LayoutValue::Kind::Set;
    ++pos_;
    SkipSpaces();
    if (Peek() == ']') {
      ++pos_;
      return value;
    }
    for (;;) {
      SkipSpaces();
      size_t start = pos_;
      while (!AtEnd() && IsIdentChar(text_[pos_])) ++pos_;
      if (pos_ == start || !IsIdentStart(text_[start])) Fail("expected a set element");
      value.items.push_back(text_.substr(start, pos_ - start));
      SkipSpaces();
      if (Peek() == ']') {
        ++pos_;
        return value;
      }
      if (Peek() != ',') Fail("expected ',' or ']' in a set");
      ++pos_;
    }
  }

  const std::string& text_;
  size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

LayoutObject ParseLayout(const std::string& text) { return Parser(text).ParseRoot(); }

}  // namespace ui
