// A Registry that passes every call through to another, for tests: a log of
// every call made on it, counted handles to catch leaks, and faults that can
// be injected into any call. What the calls do is the real registry's own
// business (the file store in memory, or the platform's); this only watches
// and refuses, as FaultFileOps does for the file operations.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "settings/registry.h"

namespace settings {

class FaultRegistry : public Registry {
 public:
  // The calls a fault can be injected into. QueryValue is the type-and-size
  // query (no buffer), QueryData the query that reads the data.
  enum class Call { CreateKey, OpenKey, SetValue, QueryValue, QueryData };

  explicit FaultRegistry(Registry& inner) : inner_(inner) {}

  // Fails every call of that kind (empty `nameOrSubkey`), or only those on that
  // value name (SetValue, QueryValue, QueryData) or subkey (CreateKey, OpenKey:
  // the subkey as passed, or the last parts of the full path of the key it
  // names, so "Osterlin" fails Osterlin under the root and under any key).
  // Names compare without regard to case. A failed call never reaches the
  // registry underneath.
  void FailAlways(Call call, const std::string& nameOrSubkey = "");
  // Fails the next `count` calls of that kind.
  void FailNext(Call call, int count = 1);
  void ClearFailures();

  // One line per call, failed calls included, in the order made:
  //   "CreateKey Software\Tarnwick", "OpenKey Software\Tarnwick\Osterlin",
  //   "SetValue Software\Tarnwick\Osterlin Top", "QueryValue <path> Top",
  //   "QueryData <path> Top", "CloseKey <path>".
  // The path is the full path of the key the call names, as spelled by the
  // caller; a key under the root alone is just its name ("CreateKey Osterlin").
  // A call on an unknown handle logs "<path>" as "?".
  const std::vector<std::string>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }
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
  struct Rule {
    Call call;
    std::string target;
  };
  struct OpenedKey {
    KeyHandle handle;
    std::string path;
    std::string closeLine;  // its log line, made when it is opened
  };
  using Open = Status (Registry::*)(KeyHandle, const std::string&, KeyHandle*);

  Status OpenThrough(Open open, const char* name, Call call, KeyHandle parent,
                   const std::string& subkey, KeyHandle* key);
  const std::string* PathOf(KeyHandle key) const;
  bool ShouldFail(Call call, const std::string& target, const std::string& path = "");
  void Record(const char* call, const std::string& path, const std::string& name = "");
  void KeepLogRoom(size_t lines);

  Registry& inner_;
  std::vector<OpenedKey> handles_;
  std::vector<Rule> always_;
  std::map<Call, int> next_;
  std::vector<std::string> log_;
  int badHandleCalls_ = 0;
};

}  // namespace settings
