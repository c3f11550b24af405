// A test-only command over the platform's settings store, so that scripts can
// drive the store and compare what it wrote with what other tools see.
//   settings_probe run PATH TOP LEFT   the program's own sequence of calls
//   settings_probe read NAME DEFAULT   prints the number ReadInteger returns
//   settings_probe set NAME TYPE HEX   stores raw bytes of any type
// Values live in Software\Tarnwick\Osterlin. A store error is printed and
// exits 1; a usage error exits 2.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/reg_ini_file.h"

namespace {

int Run(const char* path, int top, int left) {
  TRegIniFile settings(SettingsKeyPath);
  settings.WriteString(SettingsSection, "Program", path);
  int oldTop = settings.ReadInteger(SettingsSection, "Top", 40);
  int oldLeft = settings.ReadInteger(SettingsSection, "Left", 60);
  std::printf("Top=%d Left=%d\n", oldTop, oldLeft);
  settings.WriteInteger(SettingsSection, "Top", top);
  settings.WriteInteger(SettingsSection, "Left", left);
  return 0;
}

bool Unhex(const std::string& hex, std::string* data) {
  if (hex.size() % 2 != 0) return false;
  for (size_t i = 0; i < hex.size(); i += 2) {
    char* end = nullptr;
    std::string pair = hex.substr(i, 2);
    long byte = std::strtol(pair.c_str(), &end, 16);
    if (*end != '\0') return false;
    data->push_back(static_cast<char>(byte));
  }
  return true;
}

int Set(const char* name, const char* type, const char* hex) {
  std::string data;
  if (!Unhex(hex, &data)) return 2;
  settings::Registry& registry = settings::PlatformRegistry();
  settings::KeyHandle key = 0;
  if (!registry.CreateKey(settings::kCurrentUser, "Software\\Tarnwick\\Osterlin", &key).Ok())
    return 1;
  const Status set = registry.SetValue(
      key, name, static_cast<std::uint32_t>(std::strtoul(type, nullptr, 0)), data);
  registry.CloseKey(key);
  return set.Ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "run" && argc == 5) return Run(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (command == "read" && argc == 4) {
      TRegIniFile settings(SettingsKeyPath);
      std::printf("%d\n", settings.ReadInteger(SettingsSection, argv[2], std::atoi(argv[3])));
      return 0;
    }
    if (command == "set" && argc == 5) return Set(argv[2], argv[3], argv[4]);
  } catch (const ERegistryException& error) {
    std::printf("error: %s\n", error.Message().c_str());
    return 1;
  }
  std::fprintf(stderr,
               "usage: settings_probe run PATH TOP LEFT | read NAME DEFAULT | set NAME TYPE HEX\n");
  return 2;
}
