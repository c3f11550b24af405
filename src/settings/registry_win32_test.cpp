// The store on the real Win32 registry (under Wine in the test runs): what it
// writes, byte for byte, and how it reads values it did not write.
#include <gtest/gtest.h>
#include <windows.h>

#include "settings/reg_ini_file.h"

namespace {

const char kSection[] = "Software\\Tarnwick\\Osterlin";

class RegistryWin32 : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Tarnwick"); }
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Tarnwick"); }

  static void Put(const char* key, const char* name, DWORD type, const std::string& data) {
    HKEY handle;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &handle, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(handle, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
    RegCloseKey(handle);
  }

  // The value's type and bytes; type REG_NONE and "missing" when absent.
  static std::pair<DWORD, std::string> Get(const char* key, const char* name) {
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
};

TEST_F(RegistryWin32, ProgramRunWritesSzWithItsZeroByte) {
  {
    TRegIniFile settings(SettingsKeyPath);
    settings.WriteString(SettingsSection, "Program", "C:\\Planes\\Osterlin.exe");
    EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 40);
    EXPECT_EQ(settings.ReadInteger(SettingsSection, "Left", 60), 60);
    settings.WriteInteger(SettingsSection, "Top", 330);
    settings.WriteInteger(SettingsSection, "Left", -8);
    EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 330);
    EXPECT_EQ(settings.ReadInteger(SettingsSection, "Left", 60), -8);
  }
  using Value = std::pair<DWORD, std::string>;
  EXPECT_EQ(Get(kSection, "Program"), Value(REG_SZ, std::string("C:\\Planes\\Osterlin.exe\0", 23)));
  EXPECT_EQ(Get(kSection, "Top"), Value(REG_SZ, std::string("330\0", 4)));
  EXPECT_EQ(Get(kSection, "Left"), Value(REG_SZ, std::string("-8\0", 3)));
}

TEST_F(RegistryWin32, ReadsStoredValuesOfEveryKind) {
  SetEnvironmentVariableA("OSTERLIN_FIVE", "5");
  struct Case {
    const char* what;
    DWORD type;
    std::string data;
    int result;
    const char* error;
  };
  const Case cases[] = {
      {"expand sz", REG_EXPAND_SZ, std::string("100\0", 4), 100, nullptr},
      {"expand sz, not expanded", REG_EXPAND_SZ, std::string("%OSTERLIN_FIVE%\0", 16), 40, nullptr},
      {"no terminating zero", REG_SZ, "12", 12, nullptr},
      {"inner zero", REG_SZ,
       std::string("12\0"
                   "34\0",
                   6),
       12, nullptr},
      {"hex", REG_SZ, std::string("0x1A\0", 5), 26, nullptr},
      {"empty dword", REG_DWORD, "", 40, nullptr},
      {"empty binary", REG_BINARY, "", 40, nullptr},
      {"dword", REG_DWORD, std::string("\x05\0\0\0", 4), 0, "Invalid data type for 'Top'"},
      {"binary", REG_BINARY, "12", 0, "Invalid data type for 'Top'"},
      {"multi sz", REG_MULTI_SZ, std::string("1\0\0", 3), 0, "Invalid data type for 'Top'"},
  };
  for (const Case& c : cases) {
    Put(kSection, "Top", c.type, c.data);
    TRegIniFile settings(SettingsKeyPath);
    std::string error;
    int result = 0;
    try {
      result = settings.ReadInteger(SettingsSection, "Top", 40);
    } catch (const ERegistryException& e) {
      error = e.Message();
    }
    EXPECT_EQ(error, c.error ? c.error : "") << c.what;
    if (!c.error) {
      EXPECT_EQ(result, c.result) << c.what;
    }
  }
}

TEST_F(RegistryWin32, LeavesOtherValuesAndKeysAlone) {
  Put("Software\\Tarnwick", "Owner", REG_SZ, std::string("me\0", 3));
  Put("Software\\Tarnwick\\Osterlin\\Child", "X", REG_DWORD, std::string(4, '\x01'));
  Put(kSection, "Extra", REG_BINARY, "\x01\x02");
  Put(kSection, "Top", REG_DWORD, std::string(4, '\0'));
  {
    TRegIniFile settings(SettingsKeyPath);
    settings.WriteInteger(SettingsSection, "Top", 9);
  }
  using Value = std::pair<DWORD, std::string>;
  EXPECT_EQ(Get("Software\\Tarnwick", "Owner"), Value(REG_SZ, std::string("me\0", 3)));
  EXPECT_EQ(Get("Software\\Tarnwick\\Osterlin\\Child", "X"),
            Value(REG_DWORD, std::string(4, '\x01')));
  EXPECT_EQ(Get(kSection, "Extra"), Value(REG_BINARY, "\x01\x02"));
  EXPECT_EQ(Get(kSection, "Top"), Value(REG_SZ, std::string("9\0", 2)));
}

TEST_F(RegistryWin32, ReadingNeverCreatesTheSection) {
  TRegIniFile settings(SettingsKeyPath);
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 40);
  HKEY handle;
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, kSection, 0, KEY_READ, &handle), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tarnwick", 0, KEY_READ, &handle),
            ERROR_SUCCESS)
      << "the store's own key is created with it";
  RegCloseKey(handle);
}

}  // namespace
