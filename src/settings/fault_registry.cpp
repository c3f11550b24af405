#include "settings/fault_registry.h"

#include <algorithm>
#include <utility>

#include "base/ascii.h"

namespace settings {
namespace {

// True when `path` is `key` or ends with "\\" + `key`.
bool EndsWithKey(const std::string& path, const std::string& key) {
  if (base::EqualsIgnoringCase(path, key)) return true;
  if (path.size() <= key.size()) return false;
  size_t start = path.size() - key.size();
  return path[start - 1] == '\\' && base::EqualsIgnoringCase(path.substr(start), key);
}

std::string Join(const std::string& path, const std::string& subkey) {
  if (path.empty()) return subkey;
  if (subkey.empty()) return path;
  return path + "\\" + subkey;
}

}  // namespace

void FaultRegistry::FailAlways(Call call, const std::string& nameOrSubkey) {
  always_.push_back(Rule{call, nameOrSubkey});
}

void FaultRegistry::FailNext(Call call, int count) { next_[call] += count; }

void FaultRegistry::ClearFailures() {
  always_.clear();
  next_.clear();
}

bool FaultRegistry::ShouldFail(Call call, const std::string& target, const std::string& path) {
  auto next = next_.find(call);
  if (next != next_.end() && next->second > 0) {
    --next->second;
    return true;
  }
  for (const Rule& rule : always_) {
    if (rule.call != call) continue;
    if (rule.target.empty() || base::EqualsIgnoringCase(rule.target, target) ||
        EndsWithKey(path, rule.target))
      return true;
  }
  return false;
}

const std::string* FaultRegistry::PathOf(KeyHandle key) const {
  static const std::string root;
  if (key == kCurrentUser) return &root;
  auto opened = std::find_if(handles_.begin(), handles_.end(),
                             [&](const OpenedKey& o) { return o.handle == key; });
  return opened == handles_.end() ? nullptr : &opened->path;
}

void FaultRegistry::Record(const char* call, const std::string& path, const std::string& name) {
  std::string line = std::string(call) + " " + path;
  if (!name.empty()) line += " " + name;
  KeepLogRoom(1);
  log_.push_back(line);
}

// Room in the log for `lines` more lines besides the close line of every
// open key.
void FaultRegistry::KeepLogRoom(size_t lines) {
  const size_t needed = log_.size() + handles_.size() + lines;
  if (log_.capacity() < needed) log_.reserve(std::max(needed, 2 * log_.capacity()));
}

// Closing a key never fails, as with the real registries, whose keys
// destructors close: what CloseKey records, and room for it in the log and
// among the handles, is made before the key is opened, so that running out
// of memory fails the call that opens the key instead of losing a key that
// is open underneath.
bool FaultRegistry::OpenThrough(Open open, const char* name, Call call, KeyHandle parent,
                                const std::string& subkey, KeyHandle* key) {
  const std::string* base = PathOf(parent);
  if (base == nullptr) {
    Record(name, "?");
    ++badHandleCalls_;
    return false;
  }
  OpenedKey opened{0, Join(*base, subkey), ""};
  Record(name, opened.path);
  if (ShouldFail(call, subkey, opened.path)) return false;
  opened.closeLine = "CloseKey " + opened.path;
  KeepLogRoom(1);
  handles_.reserve(handles_.size() + 1);
  if (!(inner_.*open)(parent, subkey, &opened.handle)) return false;
  *key = opened.handle;
  handles_.push_back(std::move(opened));
  return true;
}

bool FaultRegistry::CreateKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) {
  return OpenThrough(&Registry::CreateKey, "CreateKey", Call::CreateKey, parent, subkey, key);
}

bool FaultRegistry::OpenKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) {
  return OpenThrough(&Registry::OpenKey, "OpenKey", Call::OpenKey, parent, subkey, key);
}

bool FaultRegistry::SetValue(KeyHandle key, const std::string& name, std::uint32_t type,
                             const std::string& data) {
  const std::string* path = PathOf(key);
  Record("SetValue", path ? *path : "?", name);
  if (!path) {
    ++badHandleCalls_;
    return false;
  }
  if (ShouldFail(Call::SetValue, name)) return false;
  return inner_.SetValue(key, name, type, data);
}

QueryResult FaultRegistry::QueryValue(KeyHandle key, const std::string& name, std::uint32_t* type,
                                      std::uint32_t* size, std::string* data) {
  const std::string* path = PathOf(key);
  Record(data ? "QueryData" : "QueryValue", path ? *path : "?", name);
  if (!path) {
    ++badHandleCalls_;
    return QueryResult::Failed;
  }
  if (ShouldFail(data ? Call::QueryData : Call::QueryValue, name)) return QueryResult::Failed;
  return inner_.QueryValue(key, name, type, size, data);
}

void FaultRegistry::CloseKey(KeyHandle key) {
  auto opened = std::find_if(handles_.begin(), handles_.end(),
                             [&](const OpenedKey& o) { return o.handle == key; });
  if (opened == handles_.end()) {
    Record("CloseKey", "?");
    ++badHandleCalls_;
    return;
  }
  log_.push_back(std::move(opened->closeLine));  // in the room kept for it
  handles_.erase(opened);
  inner_.CloseKey(key);
}

}  // namespace settings
