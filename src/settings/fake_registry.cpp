#include "settings/fake_registry.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace settings {
namespace {

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// True when `path` is `key` or ends with "\\" + `key`.
bool EndsWithKey(const std::string& path, const std::string& key) {
  if (EqualNoCase(path, key)) return true;
  if (path.size() <= key.size()) return false;
  size_t start = path.size() - key.size();
  return path[start - 1] == '\\' && EqualNoCase(path.substr(start), key);
}

std::string Join(const std::string& path, const std::string& subkey) {
  if (path.empty()) return subkey;
  if (subkey.empty()) return path;
  return path + "\\" + subkey;
}

// A subkey the Win32 calls would refuse: a leading backslash or an empty part.
bool MalformedSubkey(const std::string& subkey) {
  if (subkey.empty()) return false;
  if (subkey.front() == '\\' || subkey.back() == '\\') return true;
  return subkey.find("\\\\") != std::string::npos;
}

}  // namespace

bool FakeRegistry::NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
}

void FakeRegistry::PutKey(const std::string& keyPath) {
  std::string path;
  size_t start = 0;
  while (start <= keyPath.size() && !keyPath.empty()) {
    size_t end = keyPath.find('\\', start);
    if (end == std::string::npos) end = keyPath.size();
    path = Join(path, keyPath.substr(start, end - start));
    keys_[path];
    start = end + 1;
  }
  keys_[""];
}

void FakeRegistry::Put(const std::string& keyPath, const std::string& name, std::uint32_t type,
                       const std::string& data) {
  PutKey(keyPath);
  keys_[keyPath].values[name] = Value{type, data};
}

std::optional<FakeRegistry::Value> FakeRegistry::Get(const std::string& keyPath,
                                                     const std::string& name) const {
  auto key = keys_.find(keyPath);
  if (key == keys_.end()) return std::nullopt;
  auto value = key->second.values.find(name);
  if (value == key->second.values.end()) return std::nullopt;
  return value->second;
}

bool FakeRegistry::HasKey(const std::string& keyPath) const {
  return keyPath.empty() || keys_.count(keyPath) != 0;
}

std::vector<std::string> FakeRegistry::ValueNames(const std::string& keyPath) const {
  std::vector<std::string> names;
  auto key = keys_.find(keyPath);
  if (key == keys_.end()) return names;
  for (const auto& value : key->second.values) names.push_back(value.first);
  return names;
}

std::vector<std::string> FakeRegistry::SubkeyNames(const std::string& keyPath) const {
  std::vector<std::string> names;
  const std::string prefix = keyPath.empty() ? "" : keyPath + "\\";
  for (const auto& key : keys_) {
    const std::string& path = key.first;
    if (path.size() <= prefix.size() || !EqualNoCase(path.substr(0, prefix.size()), prefix))
      continue;
    std::string rest = path.substr(prefix.size());
    if (rest.find('\\') == std::string::npos) names.push_back(rest);
  }
  return names;
}

void FakeRegistry::FailAlways(Call call, const std::string& nameOrSubkey) {
  always_.push_back(Rule{call, nameOrSubkey});
}

void FakeRegistry::FailNext(Call call, int count) { next_[call] += count; }

void FakeRegistry::ClearFailures() {
  always_.clear();
  next_.clear();
}

bool FakeRegistry::ShouldFail(Call call, const std::string& target, const std::string& altTarget) {
  auto next = next_.find(call);
  if (next != next_.end() && next->second > 0) {
    --next->second;
    return true;
  }
  for (const Rule& rule : always_) {
    if (rule.call != call) continue;
    if (rule.target.empty() || EqualNoCase(rule.target, target) ||
        EndsWithKey(altTarget, rule.target))
      return true;
  }
  return false;
}

const std::string* FakeRegistry::PathOf(KeyHandle key) const {
  static const std::string root;
  if (key == kCurrentUser) return &root;
  auto handle = handles_.find(key);
  return handle == handles_.end() ? nullptr : &handle->second.path;
}

bool FakeRegistry::ResolveSubkey(KeyHandle parent, const std::string& subkey,
                                 std::string* path) const {
  const std::string* base = PathOf(parent);
  if (base == nullptr) return false;
  *path = Join(*base, subkey);
  return !MalformedSubkey(subkey);
}

// Closing a key never fails, as with the real registries, whose keys
// destructors close: what CloseKey records is made and given room in the log
// here, where running out of memory fails the call that opens the key.
KeyHandle FakeRegistry::NewHandle(const std::string& path) {
  OpenedKey opened{path, "CloseKey " + path};
  KeepLogRoom(1);
  KeyHandle handle = nextHandle_;
  handles_.emplace(handle, std::move(opened));
  nextHandle_ += 4;
  return handle;
}

void FakeRegistry::Record(const char* call, const std::string& path, const std::string& name) {
  std::string line = std::string(call) + " " + path;
  if (!name.empty()) line += " " + name;
  KeepLogRoom(1);
  log_.push_back(line);
}

// Room in the log for `lines` more lines besides the close line of every
// open key.
void FakeRegistry::KeepLogRoom(size_t lines) {
  const size_t needed = log_.size() + handles_.size() + lines;
  if (log_.capacity() < needed) log_.reserve(std::max(needed, 2 * log_.capacity()));
}

bool FakeRegistry::CreateKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) {
  std::string path;
  bool valid = ResolveSubkey(parent, subkey, &path);
  Record("CreateKey", PathOf(parent) ? Join(*PathOf(parent), subkey) : "?");
  if (!PathOf(parent)) ++badHandleCalls_;
  if (!valid || ShouldFail(Call::CreateKey, subkey, path)) return false;
  PutKey(path);
  *key = NewHandle(path);
  return true;
}

bool FakeRegistry::OpenKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) {
  std::string path;
  bool valid = ResolveSubkey(parent, subkey, &path);
  Record("OpenKey", PathOf(parent) ? Join(*PathOf(parent), subkey) : "?");
  if (!PathOf(parent)) ++badHandleCalls_;
  if (!valid || ShouldFail(Call::OpenKey, subkey, path) || !HasKey(path)) return false;
  *key = NewHandle(path);
  return true;
}

bool FakeRegistry::SetValue(KeyHandle key, const std::string& name, std::uint32_t type,
                            const std::string& data) {
  const std::string* path = PathOf(key);
  Record("SetValue", path ? *path : "?", name);
  if (!path) {
    ++badHandleCalls_;
    return false;
  }
  if (ShouldFail(Call::SetValue, name)) return false;
  keys_[*path].values[name] = Value{type, data};
  return true;
}

QueryResult FakeRegistry::QueryValue(KeyHandle key, const std::string& name, std::uint32_t* type,
                                     std::uint32_t* size, std::string* data) {
  const std::string* path = PathOf(key);
  Record(data ? "QueryData" : "QueryValue", path ? *path : "?", name);
  if (!path) {
    ++badHandleCalls_;
    return QueryResult::Failed;
  }
  if (ShouldFail(data ? Call::QueryData : Call::QueryValue, name)) return QueryResult::Failed;
  std::optional<Value> value = Get(*path, name);
  if (!value) return QueryResult::NotFound;
  // As Win32: data that does not fit the caller's room fails the read.
  if (data && size && value->data.size() > *size) return QueryResult::Failed;
  if (type) *type = value->type;
  if (size) *size = static_cast<std::uint32_t>(value->data.size());
  if (data) *data = value->data;
  return QueryResult::Ok;
}

void FakeRegistry::CloseKey(KeyHandle key) {
  auto handle = handles_.find(key);
  if (handle == handles_.end()) {
    Record("CloseKey", "?");
    ++badHandleCalls_;
    return;
  }
  log_.push_back(std::move(handle->second.closeLine));  // in the room kept for it
  handles_.erase(handle);
}

}  // namespace settings
