// The Win32 registry, called as the store needs it: all access, non-volatile
// keys, no class, default security, no flushing.
#include <windows.h>

#include <string>

#include "base/no_destructor.h"
#include "files/file_ops_win32.h"
#include "settings/registry_backend.h"

namespace settings {
namespace {

HKEY ToHkey(KeyHandle key) {
  // HKEY_CURRENT_USER is sign-extended on 64-bit Windows; map it by name.
  if (key == kCurrentUser) return HKEY_CURRENT_USER;
  return reinterpret_cast<HKEY>(key);
}

// A call's result in the system's words, as the file operations give them:
// NotFound for a key or value that is not there.
Status StatusOf(LONG error) {
  return error == ERROR_SUCCESS ? Status() : files::ErrorStatus(static_cast<DWORD>(error));
}

class Win32Registry : public Registry {
 public:
  Status CreateKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) override {
    HKEY result = nullptr;
    const LONG status =
        RegCreateKeyExA(ToHkey(parent), subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &result, nullptr);
    if (status == ERROR_SUCCESS) *key = reinterpret_cast<KeyHandle>(result);
    return StatusOf(status);
  }

  Status OpenKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) override {
    HKEY result = nullptr;
    const LONG status = RegOpenKeyExA(ToHkey(parent), subkey.c_str(), 0, KEY_ALL_ACCESS, &result);
    if (status == ERROR_SUCCESS) *key = reinterpret_cast<KeyHandle>(result);
    return StatusOf(status);
  }

  Status SetValue(KeyHandle key, const std::string& name, std::uint32_t type,
                  const std::string& data) override {
    return StatusOf(RegSetValueExA(ToHkey(key), name.c_str(), 0, type,
                                   reinterpret_cast<const BYTE*>(data.data()),
                                   static_cast<DWORD>(data.size())));
  }

  Status QueryValue(KeyHandle key, const std::string& name, std::uint32_t* type,
                    std::uint32_t* size, std::string* data) override {
    DWORD valueType = 0;
    DWORD byteCount = 0;
    LONG status;
    if (data == nullptr) {
      status =
          RegQueryValueExA(ToHkey(key), name.c_str(), nullptr, &valueType, nullptr, &byteCount);
    } else {
      status = QueryData(key, name, size, &valueType, &byteCount, data);
    }
    if (status != ERROR_SUCCESS) return StatusOf(status);
    if (type) *type = valueType;
    if (size) *size = byteCount;
    return Status();
  }

  void CloseKey(KeyHandle key) override { RegCloseKey(ToHkey(key)); }

 private:
  // Reads into a buffer of the caller's size, or of the size the value has now.
  static LONG QueryData(KeyHandle key, const std::string& name, const std::uint32_t* size,
                        DWORD* valueType, DWORD* byteCount, std::string* data) {
    if (size != nullptr) {
      *byteCount = *size;
    } else {
      LONG status =
          RegQueryValueExA(ToHkey(key), name.c_str(), nullptr, valueType, nullptr, byteCount);
      if (status != ERROR_SUCCESS) return status;
    }
    data->assign(*byteCount, '\0');
    LONG status = RegQueryValueExA(ToHkey(key), name.c_str(), nullptr, valueType,
                                   reinterpret_cast<BYTE*>(data->data()), byteCount);
    if (status == ERROR_SUCCESS) data->resize(*byteCount);
    return status;
  }
};

}  // namespace

// Never destroyed: a form destroyed at process exit may still close a key
// through a store it holds, after the destructors of statics have run.
Registry& PlatformRegistry() {
  static base::NoDestructor<Win32Registry> registry;
  return *registry;
}

}  // namespace settings
