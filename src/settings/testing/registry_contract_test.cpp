// The registry calls the store makes, on every registry it runs on: the
// Win32 registry, the file store on real files and in memory, and the
// fault-injecting wrapper. Each registry's own test instantiates these.
#include "settings/testing/registry_contract.h"

#include <utility>

#include "settings/reg_ini_file.h"

namespace settings {

// Expects an empty registry: the reads must give back the defaults 40 and 60. The checks are
// EXPECTs, so a wrong read does not keep the new position from being written. `settings` goes out
// of scope at the end, before the caller inspects the registry.
void RunAsTheProgram(Registry& registry, const std::string& program) {
  TRegIniFile settings(SettingsKeyPath, registry);
  settings.WriteString(SettingsSection, "Program", program);
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 40);
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Left", 60), 60);
  settings.WriteInteger(SettingsSection, "Top", 330);
  settings.WriteInteger(SettingsSection, "Left", -8);
}

namespace {

const char kSection[] = "Software\\Tarnwick\\Osterlin";

using Value = std::pair<std::uint32_t, std::string>;

// Stores `data` exactly as given; a caller that wants the zero byte of a REG_SZ must include it. A
// failed ASSERT returns from this helper only, and the calling test goes on.
void Put(Registry& registry, const std::string& keyPath, const std::string& name,
         std::uint32_t type, const std::string& data) {
  KeyHandle key = 0;
  ASSERT_TRUE(registry.CreateKey(kCurrentUser, keyPath, &key).Ok()) << keyPath;
  EXPECT_TRUE(registry.SetValue(key, name, type, data).Ok()) << name;
  registry.CloseKey(key);
}

// The value's type and bytes; type REG_NONE and "missing" when absent.
Value Get(Registry& registry, const std::string& keyPath, const std::string& name) {
  // Also the result when the key cannot be opened or the read fails, so a comparison in a test
  // fails with readable values instead of stopping the test.
  Value result{kRegNone, "missing"};
  KeyHandle key = 0;
  if (!registry.OpenKey(kCurrentUser, keyPath, &key).Ok()) return result;
  std::uint32_t type = 0;
  std::string data;
  if (registry.QueryValue(key, name, &type, nullptr, &data).Ok()) result = {type, data};
  registry.CloseKey(key);
  return result;
}

bool Opens(Registry& registry, const std::string& keyPath) {
  KeyHandle key = 0;
  if (!registry.OpenKey(kCurrentUser, keyPath, &key).Ok()) return false;
  registry.CloseKey(key);
  return true;
}

TEST_P(RegistryContract, ProgramRunWritesSzWithItsZeroByte) {
  RunAsTheProgram(registry(), "C:\\Planes\\Osterlin.exe");
  {
    // A second object reads the position back, so the numbers come from the registry and not from
    // anything the first one kept.
    TRegIniFile settings(SettingsKeyPath, registry());
    EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 330);
    EXPECT_EQ(settings.ReadInteger(SettingsSection, "Left", 60), -8);
  }
  // The length is spelled out because a string made from the literal alone would end before the
  // zero byte: 22 characters and the zero make 23.
  EXPECT_EQ(Get(registry(), kSection, "Program"),
            Value(kRegSz, std::string("C:\\Planes\\Osterlin.exe\0", 23)));
  EXPECT_EQ(Get(registry(), kSection, "Top"), Value(kRegSz, std::string("330\0", 4)));
  EXPECT_EQ(Get(registry(), kSection, "Left"), Value(kRegSz, std::string("-8\0", 3)));
}

TEST_P(RegistryContract, ReadsStoredValuesOfEveryKind) {
  struct Case {
    const char* what;
    std::uint32_t type;
    std::string data;
    int result;
    const char* error;
  };
  // ReadInteger is given the default 40, so a result of 40 means the stored data was not used, as
  // with the unexpanded variable and the empty values. A non-null `error` is the message that must
  // be raised instead. The inner zero case splits its literal because "\034" would be read as one
  // octal escape.
  const Case cases[] = {
      {"expand sz", kRegExpandSz, std::string("100\0", 4), 100, nullptr},
      {"expand sz, not expanded", kRegExpandSz, std::string("%OSTERLIN_FIVE%\0", 16), 40, nullptr},
      {"no terminating zero", kRegSz, "12", 12, nullptr},
      {"inner zero", kRegSz,
       std::string("12\0"
                   "34\0",
                   6),
       12, nullptr},
      {"hex", kRegSz, std::string("0x1A\0", 5), 26, nullptr},
      {"empty dword", kRegDword, "", 40, nullptr},
      {"empty binary", kRegBinary, "", 40, nullptr},
      {"dword", kRegDword, std::string("\x05\0\0\0", 4), 0, "Invalid data type for 'Top'"},
      {"binary", kRegBinary, "12", 0, "Invalid data type for 'Top'"},
      {"multi sz", kRegMultiSz, std::string("1\0\0", 3), 0, "Invalid data type for 'Top'"},
  };
  for (const Case& c : cases) {
    // Each round overwrites the same value, type included, so no case depends on what the one
    // before it left.
    Put(registry(), kSection, "Top", c.type, c.data);
    TRegIniFile settings(SettingsKeyPath, registry());
    std::string error;
    int result = 0;
    try {
      result = settings.ReadInteger(SettingsSection, "Top", 40);
    } catch (const ERegistryException& e) {
      error = e.Message();
    }
    // When nothing was raised `error` is empty, so an unexpected exception shows up here with its
    // message.
    EXPECT_EQ(error, c.error ? c.error : "") << c.what;
    if (!c.error) {
      EXPECT_EQ(result, c.result) << c.what;
    }
  }
}

TEST_P(RegistryContract, LeavesOtherValuesAndKeysAlone) {
  Put(registry(), "Software\\Tarnwick", "Owner", kRegSz, std::string("me\0", 3));
  Put(registry(), "Software\\Tarnwick\\Osterlin\\Child", "X", kRegDword, std::string(4, '\x01'));
  Put(registry(), kSection, "Extra", kRegBinary, "\x01\x02");
  // Starts as a REG_DWORD: the write below must replace the type as well as the data, leaving the
  // REG_SZ "9" with its zero byte.
  Put(registry(), kSection, "Top", kRegDword, std::string(4, '\0'));
  {
    TRegIniFile settings(SettingsKeyPath, registry());
    settings.WriteInteger(SettingsSection, "Top", 9);
  }
  EXPECT_EQ(Get(registry(), "Software\\Tarnwick", "Owner"), Value(kRegSz, std::string("me\0", 3)));
  EXPECT_EQ(Get(registry(), "Software\\Tarnwick\\Osterlin\\Child", "X"),
            Value(kRegDword, std::string(4, '\x01')));
  EXPECT_EQ(Get(registry(), kSection, "Extra"), Value(kRegBinary, "\x01\x02"));
  EXPECT_EQ(Get(registry(), kSection, "Top"), Value(kRegSz, std::string("9\0", 2)));
}

TEST_P(RegistryContract, ReadingNeverCreatesTheSection) {
  // Constructing the object creates Software\Tarnwick; the read that follows must not add Osterlin
  // below it.
  TRegIniFile settings(SettingsKeyPath, registry());
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 40);
  EXPECT_FALSE(Opens(registry(), kSection));
  EXPECT_TRUE(Opens(registry(), "Software\\Tarnwick")) << "the store's own key is created with it";
}

TEST_P(RegistryContract, CreatesOpensAndClosesKeys) {
  Registry& r = registry();
  KeyHandle key = 0;
  EXPECT_TRUE(r.OpenKey(kCurrentUser, "Software\\Tarnwick", &key).NotFound());
  ASSERT_TRUE(r.CreateKey(kCurrentUser, "Software\\Tarnwick", &key).Ok());
  // Only the deeper path was asked for, so CreateKey has to create the missing keys on the way.
  EXPECT_TRUE(Opens(r, "Software"));
  EXPECT_TRUE(Opens(r, "software\\TARNWICK"));
  KeyHandle section = 0;
  // The path is relative to the open key, so this is the same key as kSection under the root.
  ASSERT_TRUE(r.CreateKey(key, "Osterlin", &section).Ok());
  EXPECT_TRUE(Opens(r, kSection));
  r.CloseKey(section);
  r.CloseKey(key);
  // Win32 refuses a subkey with a leading backslash.
  EXPECT_FALSE(r.CreateKey(kCurrentUser, "\\Software", &key).Ok());
}

TEST_P(RegistryContract, StoresValuesAndReportsTypeAndSize) {
  Registry& r = registry();
  Put(r, kSection, "Top", kRegDword, std::string("\x10\0\0\0", 4));
  KeyHandle key = 0;
  ASSERT_TRUE(r.OpenKey(kCurrentUser, kSection, &key).Ok());
  std::uint32_t type = 0, size = 0;
  // With a null data pointer the call only reports type and size, and the 0 in `size` is not taken
  // as a limit. The name matches although it was stored as "Top".
  ASSERT_TRUE(r.QueryValue(key, "top", &type, &size, nullptr).Ok());
  EXPECT_EQ(type, kRegDword);
  EXPECT_EQ(size, 4u);
  EXPECT_TRUE(r.QueryValue(key, "Left", &type, &size, nullptr).NotFound());
  ASSERT_TRUE(r.SetValue(key, "Left", kRegSz, std::string("60\0", 3)).Ok());
  // Get opens a handle of its own while `key` is still open, so a write must be visible through
  // other handles at once.
  EXPECT_EQ(Get(r, kSection, "LEFT"), Value(kRegSz, std::string("60\0", 3)));
  std::string data;
  // On input `size` is the room for the data, and the value has 3 bytes. The failure must differ
  // from NotFound, or a caller would take a value that is there for a missing one.
  size = 1;  // less room than the data needs
  const Status tooSmall = r.QueryValue(key, "Left", &type, &size, &data);
  EXPECT_FALSE(tooSmall.Ok());
  EXPECT_FALSE(tooSmall.NotFound()) << "a value that is there";
  r.CloseKey(key);
}

}  // namespace
}  // namespace settings
