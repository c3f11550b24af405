// An in-memory registry for tests: a tree of keys under HKEY_CURRENT_USER,
// a log of every call made on it, counted handles to catch leaks, and faults
// that can be injected into any call.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "settings/registry.h"

namespace settings {

class FakeRegistry : public Registry {
 public:
  struct Value {
    std::uint32_t type;
    std::string data;
  };
  // The calls a fault can be injected into. QueryValue is the type-and-size
  // query (no buffer), QueryData the query that reads the data.
  enum class Call { CreateKey, OpenKey, SetValue, QueryValue, QueryData };

  // Test set-up and inspection. `data` is the exact bytes: a REG_SZ as the
  // store writes it carries its zero byte. Paths are relative to HKEY_CURRENT_USER with
  // backslashes ("Software\\Tarnwick\\Osterlin"); names compare without
  // regard to case, as the Windows registry does.
  void Put(const std::string& keyPath, const std::string& name, std::uint32_t type,
           const std::string& data);
  void PutKey(const std::string& keyPath);
  std::optional<Value> Get(const std::string& keyPath, const std::string& name) const;
  bool HasKey(const std::string& keyPath) const;
  // Value names under one key, and the direct subkeys of one key.
  std::vector<std::string> ValueNames(const std::string& keyPath) const;
  std::vector<std::string> SubkeyNames(const std::string& keyPath) const;

  // Fails every call of that kind (empty `nameOrSubkey`), or only those on that
  // value name (SetValue, QueryValue, QueryData) or subkey (CreateKey, OpenKey:
  // the subkey as passed, or the last parts of the full path of the key it
  // names, so "Osterlin" fails Osterlin under the root and under any key).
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
  // Handles opened or created and not yet closed.
  int OpenHandles() const { return static_cast<int>(handles_.size()); }
  // Calls made on handles that were never handed out or already closed
  // (closing HKEY_CURRENT_USER counts too).
  int BadHandleCalls() const { return badHandleCalls_; }

  // Registry.
  bool CreateKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) override;
  bool OpenKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) override;
  bool SetValue(KeyHandle key, const std::string& name, std::uint32_t type,
                const std::string& data) override;
  QueryResult QueryValue(KeyHandle key, const std::string& name, std::uint32_t* type,
                         std::uint32_t* size, std::string* data) override;
  void CloseKey(KeyHandle key) override;

 private:
  struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  struct Key {
    std::map<std::string, Value, NoCaseLess> values;
  };
  struct Rule {
    Call call;
    std::string target;
  };

  const std::string* PathOf(KeyHandle key) const;
  bool ResolveSubkey(KeyHandle parent, const std::string& subkey, std::string* path) const;
  bool ShouldFail(Call call, const std::string& target, const std::string& altTarget = "");
  KeyHandle NewHandle(const std::string& path);
  void Record(const char* call, const std::string& path, const std::string& name = "");
  void KeepLogRoom(size_t lines);

  std::map<std::string, Key, NoCaseLess> keys_;  // by full path, "" is the root
  struct OpenedKey {
    std::string path;
    std::string closeLine;  // its log line, made when it is opened
  };
  std::map<KeyHandle, OpenedKey> handles_;
  std::vector<Rule> always_;
  std::map<Call, int> next_;
  std::vector<std::string> log_;
  KeyHandle nextHandle_ = 0x1000;
  int badHandleCalls_ = 0;
};

}  // namespace settings
