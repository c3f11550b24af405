#include "settings/testing/fault_registry.h"

#include <algorithm>
#include <utility>

#include "base/ascii.h"

namespace settings {
namespace {

std::string Join(const std::string& path, const std::string& subkey) {
  if (path.empty()) return subkey;
  if (subkey.empty()) return path;
  return path + "\\" + subkey;
}

}  // namespace

void FaultRegistry::FailAt(int n, bool sticky) {
  failAt_ = n;
  sticky_ = sticky;
  calls_ = 0;
}

void FaultRegistry::FailEvery(const std::string& call, const std::string& name) {
  failCall_ = call;
  failName_ = name;
}

const std::string* FaultRegistry::PathOf(KeyHandle key) const {
  static const std::string root;
  if (key == kCurrentUser) return &root;
  auto opened = std::find_if(handles_.begin(), handles_.end(),
                             [&](const OpenedKey& o) { return o.handle == key; });
  return opened == handles_.end() ? nullptr : &opened->path;
}

// Logs "<call> <path> <name>" and tells whether the call may go on: not on a
// key never handed out (`path` null), nor when it is one chosen to fail, by
// its number or by its name and `target`.
Status FaultRegistry::Enter(const std::string& call, const std::string* path,
                            const std::string& name, const std::string& target) {
  std::string line = call + " " + (path != nullptr ? *path : "?");
  if (!name.empty()) line += " " + name;
  KeepLogRoom(1);
  log_.push_back(std::move(line));
  if (path == nullptr) {
    ++badHandleCalls_;
    return Status::InvalidArgument("not an open key");
  }
  ++calls_;
  const bool numbered = failAt_ > 0 && (calls_ == failAt_ || (sticky_ && calls_ > failAt_));
  const bool named =
      call == failCall_ && (failName_.empty() || base::EqualsIgnoringCase(failName_, target));
  return numbered || named ? Status::IOError("injected fault") : Status();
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
Status FaultRegistry::OpenThrough(Open open, const char* call, KeyHandle parent,
                                  const std::string& subkey, KeyHandle* key) {
  const std::string* base = PathOf(parent);
  OpenedKey opened{0, base != nullptr ? Join(*base, subkey) : "", ""};
  Status status = Enter(call, base != nullptr ? &opened.path : nullptr, "", subkey);
  if (!status.Ok()) return status;
  opened.closeLine = "CloseKey " + opened.path;
  KeepLogRoom(1);
  handles_.reserve(handles_.size() + 1);
  status = (inner_.*open)(parent, subkey, &opened.handle);
  if (!status.Ok()) return status;
  *key = opened.handle;
  handles_.push_back(std::move(opened));
  return status;
}

Status FaultRegistry::CreateKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) {
  return OpenThrough(&Registry::CreateKey, "CreateKey", parent, subkey, key);
}

Status FaultRegistry::OpenKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) {
  return OpenThrough(&Registry::OpenKey, "OpenKey", parent, subkey, key);
}

Status FaultRegistry::SetValue(KeyHandle key, const std::string& name, std::uint32_t type,
                               const std::string& data) {
  const Status status = Enter("SetValue", PathOf(key), name, name);
  return status.Ok() ? inner_.SetValue(key, name, type, data) : status;
}

Status FaultRegistry::QueryValue(KeyHandle key, const std::string& name, std::uint32_t* type,
                                 std::uint32_t* size, std::string* data) {
  const Status status = Enter(data ? "QueryData" : "QueryValue", PathOf(key), name, name);
  return status.Ok() ? inner_.QueryValue(key, name, type, size, data) : status;
}

void FaultRegistry::CloseKey(KeyHandle key) {
  auto opened = std::find_if(handles_.begin(), handles_.end(),
                             [&](const OpenedKey& o) { return o.handle == key; });
  if (opened == handles_.end()) {
    KeepLogRoom(1);
    log_.push_back("CloseKey ?");
    ++badHandleCalls_;
    return;
  }
  log_.push_back(std::move(opened->closeLine));  // in the room kept for it
  handles_.erase(opened);
  inner_.CloseKey(key);
}

}  // namespace settings
