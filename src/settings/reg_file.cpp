#include "settings/reg_file.h"

#include <algorithm>

#include "base/ascii.h"

namespace settings {
namespace {

const char kHeader[] = "REGEDIT4";
// Hex data is continued on a new line once a line grows past this, as
// regedit's exports do, so that the file stays readable.
const size_t kHexLineLimit = 76;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string TrimLeft(const std::string& text) {
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  return text.substr(start);
}

std::string TrimRight(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  return text.substr(0, end);
}

std::string Trim(const std::string& text) { return TrimRight(TrimLeft(text)); }

// 1 to 8 hex digits, the whole of `text`.
bool ParseHex32(const std::string& text, std::uint32_t* value) {
  if (text.empty() || text.size() > 8) return false;
  *value = 0;
  for (char c : text) {
    int digit = base::HexDigitValue(c);
    if (digit < 0) return false;
    *value = *value * 16 + static_cast<std::uint32_t>(digit);
  }
  return true;
}

// A key path of non-empty parts separated by single backslashes.
bool ValidKeyPath(const std::string& path) {
  if (path.empty() || path.front() == '\\' || path.back() == '\\') return false;
  return path.find("\\\\") == std::string::npos;
}

// A quoted text at `pos` (on the opening quote), with \\ and \" as its only
// escapes. Leaves `pos` after the closing quote.
bool ParseQuoted(const std::string& line, size_t* pos, std::string* text) {
  text->clear();
  for (size_t i = *pos + 1; i < line.size(); ++i) {
    if (line[i] == '"') {
      *pos = i + 1;
      return true;
    }
    if (line[i] == '\\') {
      if (++i == line.size() || (line[i] != '\\' && line[i] != '"')) return false;
    }
    text->push_back(line[i]);
  }
  return false;
}

std::string Quote(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return quoted + "\"";
}

// Comma-separated bytes of one or two hex digits; blanks around them and one
// trailing comma are allowed.
bool ParseHexBytes(const std::string& body, std::string* data) {
  data->clear();
  if (Trim(body).empty()) return true;
  size_t start = 0;
  while (true) {
    size_t comma = body.find(',', start);
    std::string token = Trim(body.substr(start, comma - start));
    bool last = comma == std::string::npos;
    if (token.empty() && last && start > 0) return true;  // trailing comma
    std::uint32_t byte = 0;
    if (token.size() > 2 || !ParseHex32(token, &byte)) return false;
    data->push_back(static_cast<char>(byte));
    if (last) return true;
    start = comma + 1;
  }
}

// Text that can stand between quotes: a single zero byte at its end and no
// control byte before it. Anything else is written as hex(1): to keep it.
bool QuotableString(const std::string& data) {
  if (data.empty() || data.back() != '\0') return false;
  return std::none_of(data.begin(), data.end() - 1, [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

std::string HexPrefix(std::uint32_t type) {
  if (type == 3) return "hex:";
  static const char digits[] = "0123456789abcdef";
  std::string number;
  do {
    number.insert(number.begin(), digits[type % 16]);
    type /= 16;
  } while (type != 0);
  return "hex(" + number + "):";
}

std::vector<std::string> FormatHex(std::string line, const std::string& data) {
  static const char digits[] = "0123456789abcdef";
  std::vector<std::string> lines;
  for (size_t i = 0; i < data.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(data[i]);
    line.push_back(digits[byte >> 4]);
    line.push_back(digits[byte & 15]);
    if (i + 1 == data.size()) break;
    line.push_back(',');
    if (line.size() > kHexLineLimit) {
      lines.push_back(line + "\\");
      line = "  ";
    }
  }
  lines.push_back(line);
  return lines;
}

// "text", with nothing but blanks after it.
const char* ParseStringForm(const std::string& rest, RegFile::Value* value) {
  size_t end = 0;
  std::string text;
  if (!ParseQuoted(rest, &end, &text) || !Trim(rest.substr(end)).empty()) return "bad string";
  *value = RegFile::Value{1, text + '\0'};
  return nullptr;
}

// dword:1 to 8 hex digits, kept as its four bytes, lowest first.
const char* ParseDwordForm(const std::string& rest, RegFile::Value* value) {
  std::uint32_t number = 0;
  if (!ParseHex32(TrimRight(rest.substr(6)), &number)) return "bad dword";
  std::string data;
  for (int b = 0; b < 4; ++b) data.push_back(static_cast<char>((number >> (8 * b)) & 0xff));
  *value = RegFile::Value{4, data};
  return nullptr;
}

// hex: (binary) or hex(N): (type N), bytes that a line ending in a backslash
// continues in the next one; the lines it continues in are added to `kept`.
const char* ParseHexForm(const std::vector<std::string>& lines, size_t* i, const std::string& rest,
                         std::vector<std::string>* kept, RegFile::Value* value) {
  std::uint32_t type = 3;
  const size_t colon = rest.find(':');
  if (colon == std::string::npos) return "bad hex type";
  const std::string kind = rest.substr(3, colon - 3);
  if (!kind.empty() && (kind.size() < 3 || kind.front() != '(' || kind.back() != ')' ||
                        !ParseHex32(kind.substr(1, kind.size() - 2), &type)))
    return "bad hex type";
  std::string body = rest.substr(colon + 1);
  while (!TrimRight(body).empty() && TrimRight(body).back() == '\\') {
    body = TrimRight(body);
    body.pop_back();
    if (++*i == lines.size()) return "hex data continued past the end";
    kept->push_back(lines[*i]);
    body += lines[*i];
  }
  if (!ParseHexBytes(body, &value->data)) return "bad hex data";
  value->type = type;
  return nullptr;
}

}  // namespace

bool RegFile::WritableName(const std::string& name) {
  return name.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::vector<std::string> RegFile::FormatValue(const std::string& name, const Value& value) {
  std::string line = (name.empty() ? "@" : Quote(name)) + "=";
  if (value.type == 1 && QuotableString(value.data))
    return {line + Quote(value.data.substr(0, value.data.size() - 1))};
  if (value.type == 4 && value.data.size() == 4) {
    static const char digits[] = "0123456789abcdef";
    line += "dword:";
    for (int i = 3; i >= 0; --i) {
      unsigned char byte = static_cast<unsigned char>(value.data[i]);
      line.push_back(digits[byte >> 4]);
      line.push_back(digits[byte & 15]);
    }
    return {line};
  }
  return FormatHex(line + HexPrefix(value.type), value.data);
}

Status RegFile::Parse(const std::string& text) {
  *this = RegFile();
  if (text.empty()) return Status();
  if (text.find('\0') != std::string::npos) return Status::Corruption("zero byte in the file");
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      if (lines.empty()) newline_ = "\r\n";
    } else if (lines.empty()) {
      newline_ = "\n";
    }
    if (line.find('\r') != std::string::npos)
      return Status::Corruption("line " + std::to_string(lines.size() + 1) +
                                ": stray carriage return");
    lines.push_back(line);
    start = end + 1;
  }
  if (TrimRight(lines[0]) != kHeader) return Status::Corruption("line 1: not REGEDIT4");
  return ParseLines(lines);
}

Status RegFile::ParseLines(const std::vector<std::string>& lines) {
  for (size_t i = 1; i < lines.size(); ++i) {
    const char* why = ParseLine(lines, &i);
    if (why != nullptr) return Status::Corruption("line " + std::to_string(i + 1) + ": " + why);
  }
  return Status();
}

// One line, or one value continued over several: null when it is kept,
// otherwise why it cannot be. Leaves `*i` on the last line it took.
const char* RegFile::ParseLine(const std::vector<std::string>& lines, size_t* i) {
  const std::string& raw = lines[*i];
  const std::string line = TrimLeft(raw);
  if (line.empty() || line[0] == ';') {
    KeepLine(raw);
    return nullptr;
  }
  if (line[0] == '[') return ParseSection(raw);
  if (line[0] != '"' && line[0] != '@') return "unknown line";
  if (sections_.empty()) return "value before any section";
  Entry entry;
  entry.isValue = true;
  entry.lines.push_back(raw);
  const char* why = ParseValue(lines, i, &entry);
  if (why == nullptr) sections_.back().entries.push_back(entry);
  return why;
}

// A blank line or a comment, kept where it stands.
void RegFile::KeepLine(const std::string& raw) {
  if (sections_.empty()) {
    preamble_.push_back(raw);
    return;
  }
  Entry other;
  other.lines.push_back(raw);
  sections_.back().entries.push_back(other);
}

const char* RegFile::ParseSection(const std::string& raw) {
  const std::string header = Trim(raw);
  if (header.back() != ']') return "section without ']'";
  std::string path = header.substr(1, header.size() - 2);
  if (!path.empty() && path[0] == '-') return "key deletions are not kept";
  if (!ValidKeyPath(path)) return "bad key path";
  sections_.push_back(Section{path, raw, {}});
  return nullptr;
}

// "name"=... or @=..., then the value in one of its forms.
const char* RegFile::ParseValue(const std::vector<std::string>& lines, size_t* i, Entry* entry) {
  const std::string line = TrimLeft(lines[*i]);
  size_t pos = 1;  // after "@", the default value's name
  if (line[0] == '"') {
    pos = 0;
    if (!ParseQuoted(line, &pos, &entry->name)) return "bad value name";
  }
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  if (pos == line.size() || line[pos] != '=') return "no '=' after the value name";
  const std::string rest = TrimLeft(line.substr(pos + 1));
  if (!rest.empty() && rest[0] == '"') return ParseStringForm(rest, &entry->value);
  if (rest.compare(0, 6, "dword:") == 0) return ParseDwordForm(rest, &entry->value);
  if (rest.compare(0, 3, "hex") == 0)
    return ParseHexForm(lines, i, rest, &entry->lines, &entry->value);
  return "unknown value form";
}

std::string RegFile::Write() const {
  std::string text = std::string(kHeader) + newline_;
  for (const std::string& line : preamble_) text += line + newline_;
  for (const Section& section : sections_) {
    text += (section.header.empty() ? "[" + section.path + "]" : section.header) + newline_;
    for (const Entry& entry : section.entries) {
      std::vector<std::string> lines =
          entry.lines.empty() ? FormatValue(entry.name, entry.value) : entry.lines;
      for (const std::string& line : lines) text += line + newline_;
    }
  }
  return text;
}

bool RegFile::HasKey(const std::string& path) const {
  const std::string prefix = base::AsciiLowercase(path) + "\\";
  for (const Section& section : sections_) {
    std::string name = base::AsciiLowercase(section.path);
    if (name + "\\" == prefix || name.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

RegFile::Section* RegFile::LastSection(const std::string& path) {
  for (auto section = sections_.rbegin(); section != sections_.rend(); ++section)
    if (base::EqualsIgnoringCase(section->path, path)) return &*section;
  return nullptr;
}

bool RegFile::EndsWithBlankLine() const {
  if (sections_.empty()) return !preamble_.empty() && Trim(preamble_.back()).empty();
  const std::vector<Entry>& entries = sections_.back().entries;
  return !entries.empty() && !entries.back().isValue && Trim(entries.back().lines.back()).empty();
}

void RegFile::AddKey(const std::string& path) {
  if (LastSection(path) != nullptr) return;
  // A blank line before each new section, as regedit writes them.
  if (!EndsWithBlankLine()) {
    if (sections_.empty()) {
      preamble_.push_back("");
    } else {
      Entry blank;
      blank.lines.push_back("");
      sections_.back().entries.push_back(blank);
    }
  }
  sections_.push_back(Section{path, "", {}});
}

const RegFile::Entry* RegFile::FindEntry(const std::string& path, const std::string& name) const {
  const Entry* found = nullptr;
  for (const Section& section : sections_) {
    if (!base::EqualsIgnoringCase(section.path, path)) continue;
    for (const Entry& entry : section.entries)
      if (entry.isValue && base::EqualsIgnoringCase(entry.name, name)) found = &entry;
  }
  return found;
}

const RegFile::Value* RegFile::Find(const std::string& path, const std::string& name) const {
  const Entry* entry = FindEntry(path, name);
  return entry ? &entry->value : nullptr;
}

void RegFile::Set(const std::string& path, const std::string& name, const Value& value) {
  if (Entry* entry = const_cast<Entry*>(FindEntry(path, name))) {
    if (entry->value == value) return;  // unchanged: keep its lines as they are
    entry->value = value;
    entry->lines.clear();
    return;
  }
  AddKey(path);
  std::vector<Entry>& entries = LastSection(path)->entries;
  // After the section's last value, ahead of any blank lines that end it.
  auto after =
      std::find_if(entries.rbegin(), entries.rend(), [](const Entry& e) { return e.isValue; });
  Entry entry;
  entry.isValue = true;
  entry.name = name;
  entry.value = value;
  entries.insert(after.base(), entry);
}

}  // namespace settings
