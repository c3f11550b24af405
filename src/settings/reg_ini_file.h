// The settings store: a registry-backed ini object opened on one key and used
// with one section per call. It caches nothing: every write reaches the
// registry before it returns and every read queries it.
#pragma once

#include <string>

#include "base/exception.h"
#include "settings/registry.h"

class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

// "\Software\Tarnwick": the key the program's store is opened on.
extern const char* const SettingsKeyPath;

// SettingsSection, "Osterlin": the section every call passes, used as a
// const std::string&. The string is built on first use and destroyed at
// process exit. The program's start-up builds it right after the
// application object (src/app/startup.cpp says why); other programs build
// it when they first use it.
class SettingsSectionName {
 public:
  operator const std::string&() const;
};
inline constexpr SettingsSectionName SettingsSection{};

class TRegIniFile {
 public:
  // Opens (creating if absent) `keyPath` under HKEY_CURRENT_USER on the
  // platform's registry. A failure is not reported: the store then has no
  // open key and sections are taken from the root.
  explicit TRegIniFile(const std::string& keyPath);
  TRegIniFile(const std::string& keyPath, settings::Registry& registry);
  ~TRegIniFile();  // closes the open key; no flush
  TRegIniFile(const TRegIniFile&) = delete;
  TRegIniFile& operator=(const TRegIniFile&) = delete;

  void WriteString(const std::string& section, const std::string& name, const std::string& value);
  int ReadInteger(const std::string& section, const std::string& name, int defaultValue);
  void WriteInteger(const std::string& section, const std::string& name, int value);

 private:
  void ResolvePath(const std::string& path, settings::KeyHandle* base, std::string* subkey) const;
  std::string ReadText(settings::KeyHandle key, const std::string& name);

  settings::Registry& registry_;
  settings::KeyHandle key_ = 0;
};
