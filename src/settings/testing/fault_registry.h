// A Registry that passes every call through to another, for tests: a log of
// every call made on it, the keys it opened that are not closed yet, and
// faults injected by the call's number or by its name, as FaultFileOps
// injects them into the file operations. What the calls do is the registry's
// underneath (the file store in memory, or the platform's); a failed call
// never reaches it.
#pragma once

#include <string>
#include <vector>

#include "settings/registry.h"

namespace settings {

class FaultRegistry : public Registry {
 public:
  explicit FaultRegistry(Registry& inner) : inner_(inner) {}

  // Fails call number `n` (1-based, counted from now; CloseKey, which cannot
  // fail, is not counted; 0 fails none), and with `sticky` every later one.
  void FailAt(int n, bool sticky);
  // Fails every call named `call` from now on ("CreateKey", "OpenKey",
  // "SetValue", "QueryValue" for the type-and-size query, "QueryData" for the
  // one that reads the data: the log's words), or with `name` only those on
  // that value name or subkey as passed, without regard to case. One such
  // rule at a time; "" fails none.
  void FailEvery(const std::string& call, const std::string& name = "");

  // One line per call, failed calls included, in the order made:
  //   "CreateKey Software\Tarnwick", "OpenKey Software\Tarnwick\Osterlin",
  //   "SetValue Software\Tarnwick\Osterlin Top", "QueryValue <path> Top",
  //   "QueryData <path> Top", "CloseKey <path>".
  // The path is the full path of the key the call names, as spelled by the
  // caller; a key under the root alone is just its name ("CreateKey Osterlin").
  // A call on an unknown handle logs "<path>" as "?".
  const std::vector<std::string>& Log() const { return log_; }
  // Handles opened or created through this and not yet closed.
  int OpenHandles() const { return static_cast<int>(handles_.size()); }
  // Calls made on handles that were never handed out or already closed
  // (closing HKEY_CURRENT_USER counts too); they are refused here.
  int BadHandleCalls() const { return badHandleCalls_; }

  // Registry.
  Status CreateKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) override;
  Status OpenKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) override;
  Status SetValue(KeyHandle key, const std::string& name, std::uint32_t type,
                  const std::string& data) override;
  Status QueryValue(KeyHandle key, const std::string& name, std::uint32_t* type,
                    std::uint32_t* size, std::string* data) override;
  void CloseKey(KeyHandle key) override;

 private:
  struct OpenedKey {
    KeyHandle handle;
    std::string path;
    std::string closeLine;  // its log line, made when it is opened
  };
  using Open = Status (Registry::*)(KeyHandle, const std::string&, KeyHandle*);

  Status OpenThrough(Open open, const char* call, KeyHandle parent, const std::string& subkey,
                     KeyHandle* key);
  const std::string* PathOf(KeyHandle key) const;
  Status Enter(const std::string& call, const std::string* path, const std::string& name,
               const std::string& target);
  void KeepLogRoom(size_t lines);

  Registry& inner_;
  std::vector<OpenedKey> handles_;
  std::vector<std::string> log_;
  int badHandleCalls_ = 0;
  int failAt_ = 0;
  bool sticky_ = false;
  int calls_ = 0;
  std::string failCall_;
  std::string failName_;
};

}  // namespace settings
