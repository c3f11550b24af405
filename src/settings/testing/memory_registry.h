// The program's own store on files held in memory: the real file registry,
// which every test of the store and of the program runs on, with the set-up
// and inspection tests need made through it. Paths here are relative to
// HKEY_CURRENT_USER with backslashes ("Software\\Tarnwick\\Osterlin"; "" is
// the root); names compare without regard to case, as the store's do.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/testing/memory_file_ops.h"
#include "settings/file_registry.h"
#include "settings/reg_file.h"

namespace settings {

// Made before the registry that works on them.
struct MemoryFilesHolder {
  files::MemoryFileOps memory;
};

class MemoryRegistry : private MemoryFilesHolder, public FileRegistry {
 public:
  // Where the store's file lives among the files held in memory.
  static const char* const kPath;

  MemoryRegistry();

  // `data` is the exact bytes: a REG_SZ as the store writes it carries its
  // zero byte. Every missing key on the way is created.
  void Put(const std::string& keyPath, const std::string& name, std::uint32_t type,
           const std::string& data);
  void PutKey(const std::string& keyPath);
  std::optional<RegFile::Value> Get(const std::string& keyPath, const std::string& name);
  bool HasKey(const std::string& keyPath);
  // The names of one key's values, and its direct subkeys, each once, sorted
  // without regard to case.
  std::vector<std::string> ValueNames(const std::string& keyPath) const;
  std::vector<std::string> SubkeyNames(const std::string& keyPath) const;

  // The store's file: its text, or as it is parsed.
  files::MemoryFileOps& Files() { return memory; }
  RegFile Parsed() const;
};

}  // namespace settings
