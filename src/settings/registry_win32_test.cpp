// The store on the real Win32 registry (under Wine in the test runs): the
// registry contract, and what lands in the registry, byte for byte.
#include <gtest/gtest.h>
#include <windows.h>

#include "settings/reg_ini_file.h"
#include "settings/registry_backend.h"
#include "settings/testing/registry_contract.h"

namespace settings {
namespace {

const char kSection[] = "Software\\Tarnwick\\Osterlin";

// The system's registry, without the program's keys before and after.
struct SystemKeys : TestedRegistry {
  SystemKeys() {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Tarnwick");
    // Were stored text expanded, "%OSTERLIN_FIVE%" would read as 5.
    SetEnvironmentVariableA("OSTERLIN_FIVE", "5");
  }
  ~SystemKeys() override { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Tarnwick"); }
  Registry& Get() override { return PlatformRegistry(); }
};

INSTANTIATE_TEST_SUITE_P(Win32, RegistryContract,
                         ::testing::Values(RegistryKind{
                             "Win32", [] { return std::make_unique<SystemKeys>(); }}),
                         RegistryContract::NameOf);

// The value's type and bytes as Win32 itself reads them; type REG_NONE and
// "missing" when absent.
std::pair<DWORD, std::string> Get(const char* key, const char* name) {
  HKEY handle;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
    return {REG_NONE, "missing"};
  DWORD type = 0, size = 0;
  std::pair<DWORD, std::string> result{REG_NONE, "missing"};
  if (RegQueryValueExA(handle, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    std::string data(size, '\0');
    RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size);
    data.resize(size);
    result = {type, data};
  }
  RegCloseKey(handle);
  return result;
}

TEST(RegistryWin32, ProgramRunWritesSzWithItsZeroByte) {
  SystemKeys keys;
  RunAsTheProgram(PlatformRegistry(), "C:\\Planes\\Osterlin.exe");
  using Value = std::pair<DWORD, std::string>;
  EXPECT_EQ(Get(kSection, "Program"), Value(REG_SZ, std::string("C:\\Planes\\Osterlin.exe\0", 23)));
  EXPECT_EQ(Get(kSection, "Top"), Value(REG_SZ, std::string("330\0", 4)));
  EXPECT_EQ(Get(kSection, "Left"), Value(REG_SZ, std::string("-8\0", 3)));
}

}  // namespace
}  // namespace settings
