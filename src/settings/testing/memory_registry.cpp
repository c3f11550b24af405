/*
 * Gives tests short calls to fill and inspect a file registry whose file is held in memory. Put,
 * PutKey, Get and HasKey use the registry's own calls and close each handle they open. Parsed,
 * ValueNames and SubkeyNames open no key: they parse the file's text anew on each call, so they
 * show what it holds at that moment.
 */
#include "settings/testing/memory_registry.h"

#include <algorithm>
#include <stdexcept>

#include "base/ascii.h"
#include "settings/testing/reg_tree.h"

namespace settings {
namespace {

const char kRoot[] = "HKEY_CURRENT_USER";

// std::unique drops only neighbours, so the sort must use the same disregard of case. Being
// stable, it keeps the first spelling: {"b", "A", "a"} becomes {"A", "b"}.
std::vector<std::string> SortedOnce(std::vector<std::string> names) {
  std::stable_sort(names.begin(), names.end(), base::LessIgnoringCase);
  names.erase(std::unique(names.begin(), names.end(), base::EqualsIgnoringCase), names.end());
  return names;
}

std::string FullPath(const std::string& keyPath) {
  return keyPath.empty() ? kRoot : std::string(kRoot) + "\\" + keyPath;
}

// The set-up of a test cannot go on when the store refuses it.
void Require(const Status& status, const std::string& what) {
  if (!status.Ok()) throw std::runtime_error("the store refused " + what + ": " + status.Message());
}

}  // namespace

const char* const MemoryRegistry::kPath = "/home/user/.config/osterlin/user.reg";

MemoryRegistry::MemoryRegistry() : FileRegistry([] { return std::string(kPath); }, memory) {}

void MemoryRegistry::PutKey(const std::string& keyPath) {
  KeyHandle key = 0;
  Require(CreateKey(kCurrentUser, keyPath, &key), "key " + keyPath);
  CloseKey(key);
}

void MemoryRegistry::Put(const std::string& keyPath, const std::string& name, std::uint32_t type,
                         const std::string& data) {
  KeyHandle key = 0;
  Require(CreateKey(kCurrentUser, keyPath, &key), "key " + keyPath);
  const Status set = SetValue(key, name, type, data);
  // Closed before the check, because Require throws and would leave the handle open.
  CloseKey(key);
  Require(set, "value " + name);
}

// A missing key, a missing value and a failed read all give nullopt; a test cannot tell them apart
// here.
std::optional<RegFile::Value> MemoryRegistry::Get(const std::string& keyPath,
                                                  const std::string& name) {
  KeyHandle key = 0;
  if (!OpenKey(kCurrentUser, keyPath, &key).Ok()) return std::nullopt;
  RegFile::Value value{0, {}};
  const Status result = QueryValue(key, name, &value.type, nullptr, &value.data);
  CloseKey(key);
  if (result.Ok()) return value;
  return std::nullopt;
}

bool MemoryRegistry::HasKey(const std::string& keyPath) {
  KeyHandle key = 0;
  if (!OpenKey(kCurrentUser, keyPath, &key).Ok()) return false;
  CloseKey(key);
  return true;
}

RegFile MemoryRegistry::Parsed() const {
  RegFile file;
  const Status parsed = file.Parse(memory.Get(kPath));
  if (!parsed.Ok()) throw std::runtime_error(parsed.Message());
  return file;
}

std::vector<std::string> MemoryRegistry::ValueNames(const std::string& keyPath) const {
  return SortedOnce(RegFileContents::ValueNames(Parsed(), FullPath(keyPath)));
}

std::vector<std::string> MemoryRegistry::SubkeyNames(const std::string& keyPath) const {
  // The trailing backslash keeps "Software2" from counting as a subkey of "Software".
  const std::string prefix = FullPath(keyPath) + "\\";
  std::vector<std::string> names;
  for (const std::string& path : RegFileContents::SectionPaths(Parsed())) {
    if (path.size() <= prefix.size() ||
        !base::EqualsIgnoringCase(path.substr(0, prefix.size()), prefix))
      continue;
    const std::string rest = path.substr(prefix.size());
    // Only the first part counts: below "Software", the section for Software\Tarnwick\Osterlin
    // gives "Tarnwick", even if that key has no section itself. Without a backslash, find returns
    // npos and the whole rest is taken.
    names.push_back(rest.substr(0, rest.find('\\')));
  }
  return SortedOnce(names);
}

}  // namespace settings
