// REGEDIT4 text: the format regedit imports and exports, used as the
// program's own store where there is no registry. A parsed file keeps every
// line it was read from, so writing it back changes only the values that were
// set; everything else (other keys, other values, comments, blank lines)
// comes out as it went in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"

namespace settings {

class RegFile {
 public:
  struct Value {
    std::uint32_t type;
    std::string data;
    bool operator==(const Value& other) const { return type == other.type && data == other.data; }
  };
  // Parses `text`; Corruption, with a reason naming the line, when it is no
  // REGEDIT4 text this store can keep. Empty text is an empty file.
  Status Parse(const std::string& text);
  // The text: kept lines as they were, set values in regedit's own form.
  std::string Write() const;

  // Paths here are full paths with their root: "HKEY_CURRENT_USER\Software".
  // A key exists when a section names it or a key below it.
  bool HasKey(const std::string& path) const;
  // Adds an empty section for the key when no section names it.
  void AddKey(const std::string& path);
  const Value* Find(const std::string& path, const std::string& name) const;
  void Set(const std::string& path, const std::string& name, const Value& value);

  // Whether a key or value name can be written at all (no CR, LF or zero).
  static bool WritableName(const std::string& name);
  // One value in regedit's form: "name"="text", dword:, hex:, hex(N):, with
  // long hex data continued over lines ending in a backslash.
  static std::vector<std::string> FormatValue(const std::string& name, const Value& value);

 private:
  // What the tests read of a file beyond what the store asks of it
  // (settings/testing/reg_tree.h).
  friend struct RegFileContents;

  struct Entry {
    bool isValue = false;
    std::string name;
    Value value{0, {}};
    std::vector<std::string> lines;  // as read; empty when set since
  };
  struct Section {
    std::string path;
    std::string header;  // as read; empty for a section added here
    std::vector<Entry> entries;
  };

  Section* LastSection(const std::string& path);
  bool EndsWithBlankLine() const;
  const Entry* FindEntry(const std::string& path, const std::string& name) const;
  Status ParseLines(const std::vector<std::string>& lines);
  // Parsers of one line and of what it holds: null when it is kept,
  // otherwise why it cannot be.
  const char* ParseLine(const std::vector<std::string>& lines, size_t* i);
  void KeepLine(const std::string& raw);
  const char* ParseSection(const std::string& raw);
  const char* ParseValue(const std::vector<std::string>& lines, size_t* i, Entry* entry);

  std::vector<std::string> preamble_;  // lines after "REGEDIT4" before the first section
  std::vector<Section> sections_;
  // Kept from the file read; regedit's own CR LF for a new one.
  std::string newline_ = "\r\n";
};

}  // namespace settings
