#include "settings/reg_ini_file.h"

#include <optional>

#include "settings/integer_rule.h"

const char* const SettingsKeyPath = "\\Software\\Tarnwick";

SettingsSectionName::operator const std::string&() const {
  static const std::string name = "Osterlin";
  return name;
}

namespace {

using settings::KeyHandle;
using settings::Registry;

// Closes a key when the operation that opened it ends, also by an exception.
class KeyCloser {
 public:
  KeyCloser(Registry& registry, KeyHandle key) : registry_(registry), key_(key) {}
  ~KeyCloser() { registry_.CloseKey(key_); }
  KeyCloser(const KeyCloser&) = delete;
  KeyCloser& operator=(const KeyCloser&) = delete;

 private:
  Registry& registry_;
  KeyHandle key_;
};

// The data as text: up to its first zero byte, or all of it without one.
std::string TextOf(const std::string& data) { return data.substr(0, data.find('\0')); }

}  // namespace

TRegIniFile::TRegIniFile(const std::string& keyPath)
    : TRegIniFile(keyPath, settings::PlatformRegistry()) {}

TRegIniFile::TRegIniFile(const std::string& keyPath, Registry& registry) : registry_(registry) {
  KeyHandle base;
  std::string subkey;
  ResolvePath(keyPath, &base, &subkey);
  KeyHandle key = 0;
  if (registry_.CreateKey(base, subkey, &key).Ok()) key_ = key;
}

TRegIniFile::~TRegIniFile() {
  if (key_ != 0) registry_.CloseKey(key_);
}

// A path beginning with a backslash is taken from the root; any other from
// the open key, or from the root when there is none.
void TRegIniFile::ResolvePath(const std::string& path, KeyHandle* base, std::string* subkey) const {
  if (!path.empty() && path[0] == '\\') {
    *base = settings::kCurrentUser;
    *subkey = path.substr(1);
  } else {
    *base = key_ != 0 ? key_ : settings::kCurrentUser;
    *subkey = path;
  }
}

void TRegIniFile::WriteString(const std::string& section, const std::string& name,
                              const std::string& value) {
  KeyHandle base;
  std::string subkey;
  ResolvePath(section, &base, &subkey);
  KeyHandle created = 0;
  if (!registry_.CreateKey(base, subkey, &created).Ok())
    throw ERegistryException("Failed to create key " + section);
  registry_.CloseKey(created);

  KeyHandle key = 0;
  if (!registry_.OpenKey(base, subkey, &key).Ok()) return;
  KeyCloser closer(registry_, key);
  // A REG_SZ carries its zero byte.
  if (!registry_.SetValue(key, name, settings::kRegSz, value + '\0').Ok())
    throw ERegistryException("Failed to set data for '" + name + "'");
}

int TRegIniFile::ReadInteger(const std::string& section, const std::string& name,
                             int defaultValue) {
  KeyHandle base;
  std::string subkey;
  ResolvePath(section, &base, &subkey);
  KeyHandle key = 0;
  if (!registry_.OpenKey(base, subkey, &key).Ok()) return defaultValue;
  KeyCloser closer(registry_, key);
  std::optional<std::int32_t> number = settings::ParseStoredInteger(ReadText(key, name));
  return number ? *number : defaultValue;
}

// The value's text; empty when the value is absent or has no data.
std::string TRegIniFile::ReadText(KeyHandle key, const std::string& name) {
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  // An absent value reads as empty; a query that fails otherwise is a read
  // that failed.
  const Status info = registry_.QueryValue(key, name, &type, &size, nullptr);
  if (info.NotFound()) return "";
  if (!info.Ok()) throw ERegistryException("Failed to get data for '" + name + "'");
  if (size == 0) return "";
  std::string data;
  if (!registry_.QueryValue(key, name, &type, &size, &data).Ok())
    throw ERegistryException("Failed to get data for '" + name + "'");
  // REG_EXPAND_SZ is taken as stored: nothing in it is expanded.
  if (type != settings::kRegSz && type != settings::kRegExpandSz)
    throw ERegistryException("Invalid data type for '" + name + "'");
  return TextOf(data);
}

void TRegIniFile::WriteInteger(const std::string& section, const std::string& name, int value) {
  WriteString(section, name, std::to_string(value));
}
