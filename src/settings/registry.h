// The registry calls the settings store needs, shaped like their Win32
// counterparts (RegCreateKeyExA, RegOpenKeyExA, RegSetValueExA,
// RegQueryValueExA, RegCloseKey). Backends: the real Win32 registry
// (registry_win32.cpp) and the program's own REGEDIT4 file (registry_posix.cpp;
// in memory for tests, testing/memory_registry.h). Tests fail any call and
// log them through a wrapper over either (testing/fault_registry.h); every
// registry passes the same contract (testing/registry_contract_test.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "base/status.h"

namespace settings {

// An open key; 0 is "no key".
using KeyHandle = std::uintptr_t;
// HKEY_CURRENT_USER, always open, never closed.
constexpr KeyHandle kCurrentUser = 0x80000001u;

// Value types with their Win32 numbers.
enum ValueType : std::uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegMultiSz = 7,
  kRegQword = 11,
};

// Every call returns its Status, in the system's words; none throws (but
// for a failed allocation).
class Registry {
 public:
  virtual ~Registry() = default;
  // Opens `subkey` under `parent`, creating it (non-volatile, all access) when
  // absent.
  virtual Status CreateKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) = 0;
  // Opens an existing `subkey` under `parent` with all access; NotFound when
  // there is none.
  virtual Status OpenKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) = 0;
  // Sets a value; `data` is the exact bytes (a REG_SZ carries its zero byte).
  virtual Status SetValue(KeyHandle key, const std::string& name, std::uint32_t type,
                          const std::string& data) = 0;
  // With `data` null: only the type and size. Otherwise the data as well; then
  // `*size`, when given, is the room the caller has (as Win32's buffer size)
  // and data that no longer fits fails the call. NotFound when there is no
  // such value.
  virtual Status QueryValue(KeyHandle key, const std::string& name, std::uint32_t* type,
                            std::uint32_t* size, std::string* data) = 0;
  virtual void CloseKey(KeyHandle key) = 0;
};

// The platform's registry: Win32's on Windows, the program's own store
// elsewhere (registry_win32.cpp or registry_posix.cpp, which the build
// picks). Code that tests run takes the registry it works on as an argument
// instead, and the program passes this one.
Registry& PlatformRegistry();

}  // namespace settings
