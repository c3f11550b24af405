// The store over the file store in memory, watched and failed by the
// wrapper: the order of its calls, what it writes, how it reads every kind
// of stored value, and every failure it reports.
#include "settings/reg_ini_file.h"

#include <gtest/gtest.h>

#include "settings/testing/fault_registry.h"
#include "settings/testing/memory_registry.h"
#include "settings/testing/registry_contract.h"

namespace settings {
namespace {

using Log = std::vector<std::string>;

// SettingsKeyPath without its leading backslash. ResolvePath strips that before the registry sees
// the path, so log entries and direct store lookups use this form.
const char kKey[] = "Software\\Tarnwick";
const char kSection[] = "Software\\Tarnwick\\Osterlin";

// The bytes WriteString stores for a text: Sz("330") is four bytes long, the last one zero.
std::string Sz(const std::string& text) { return text + '\0'; }

// The message of the store error `action` raises; "" when it raises none.
template <typename Action>
std::string ErrorOf(Action action) {
  // Only the store's own exception type is caught. An exception of another type leaves this
  // helper, so it cannot pass for "no error".
  try {
    action();
  } catch (const ERegistryException& error) {
    return error.Message();
  }
  return "";
}

TEST(RegIniFile, FirstRunCreatesKeysReadsDefaultsAndWritesSz) {
  MemoryRegistry store;
  FaultRegistry registry(store);
  RunAsTheProgram(registry, "C:\\Planes\\Osterlin.exe");
  EXPECT_EQ(registry.OpenHandles(), 0);
  EXPECT_EQ(registry.BadHandleCalls(), 0);
  const std::string s = kSection;
  // The log pins the full sequence: opening the store creates its key, and the close in the
  // destructor comes last, after each section key is closed. Top and Left show one QueryValue each
  // because ReadText returns as soon as the size query answers NotFound, without asking for data.
  EXPECT_EQ(registry.Log(), (Log{
                                "CreateKey Software\\Tarnwick",
                                // WriteString: create, close, open, set, close.
                                "CreateKey " + s,
                                "CloseKey " + s,
                                "OpenKey " + s,
                                "SetValue " + s + " Program",
                                "CloseKey " + s,
                                "OpenKey " + s,
                                "QueryValue " + s + " Top",
                                "CloseKey " + s,
                                "OpenKey " + s,
                                "QueryValue " + s + " Left",
                                "CloseKey " + s,
                                "CreateKey " + s,
                                "CloseKey " + s,
                                "OpenKey " + s,
                                "SetValue " + s + " Top",
                                "CloseKey " + s,
                                "CreateKey " + s,
                                "CloseKey " + s,
                                "OpenKey " + s,
                                "SetValue " + s + " Left",
                                "CloseKey " + s,
                                "CloseKey Software\\Tarnwick",
                            }));
  struct Expected {
    const char* name;
    std::string data;
  };
  // The log names values but not their data, so the stored bytes are checked here. WriteInteger
  // goes through WriteString, which is why numbers are REG_SZ too: -8 becomes the text "-8" and a
  // zero byte.
  for (const Expected& e : {Expected{"Program", Sz("C:\\Planes\\Osterlin.exe")},
                            Expected{"Top", Sz("330")}, Expected{"Left", Sz("-8")}}) {
    auto value = store.Get(kSection, e.name);
    ASSERT_TRUE(value) << e.name;
    EXPECT_EQ(value->type, kRegSz) << e.name;
    EXPECT_EQ(value->data, e.data) << e.name;
  }
}

TEST(RegIniFile, WriteIntegerUsesPlainDecimal) {
  // Both ends of the 32-bit range must survive the trip through text and back. No value here
  // equals 40, the default passed below, so a read that fell back to it would show.
  const std::pair<int, const char*> cases[] = {
      {0, "0"}, {7, "7"}, {-8, "-8"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"}};
  MemoryRegistry store;
  FaultRegistry registry(store);
  TRegIniFile settings(SettingsKeyPath, registry);
  for (const auto& c : cases) {
    settings.WriteInteger(SettingsSection, "Top", c.first);
    EXPECT_EQ(store.Get(kSection, "Top")->data, Sz(c.second));
    EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), c.first);
  }
}

// One value put straight into the store, so that types and shapes WriteString never produces can
// be read back.
struct StoredCase {
  const char* what;
  std::uint32_t type;
  std::string data;
  int result;         // when no error is expected
  const char* error;  // the message, or null
};

TEST(RegIniFile, ReadIntegerOfEveryKindOfStoredValue) {
  const char* invalid = "Invalid data type for 'Top'";
  // A result of 40 is the default, returned because the text is empty or does not parse. Rows with
  // empty data give it whatever their type, since ReadText returns on size 0 before it checks the
  // type; with data, a type other than the two string types raises. Data with zero bytes inside is
  // given an explicit length, or the string would end at the first zero. "\0" and "12" are
  // separate literals because "\012" would be a single octal escape.
  const StoredCase cases[] = {
      {"plain", kRegSz, Sz("330"), 330, nullptr},
      {"no terminating zero", kRegSz, "330", 330, nullptr},
      {"inner zero byte", kRegSz,
       std::string("12\0"
                   "99\0",
                   6),
       12, nullptr},
      {"zero byte first", kRegSz,
       std::string("\0"
                   "12",
                   3),
       40, nullptr},
      {"expand sz, unexpanded", kRegExpandSz, Sz("100"), 100, nullptr},
      {"expand sz with %", kRegExpandSz, Sz("%HOMEDRIVE%"), 40, nullptr},
      {"no number", kRegSz, Sz("abc"), 40, nullptr},
      {"trailing blank", kRegSz, Sz("12 "), 40, nullptr},
      {"hex text", kRegSz, Sz("$1a"), 26, nullptr},
      {"empty sz", kRegSz, "", 40, nullptr},
      {"empty dword", kRegDword, "", 40, nullptr},
      {"empty binary", kRegBinary, "", 40, nullptr},
      {"empty none", kRegNone, "", 40, nullptr},
      {"empty multi sz", kRegMultiSz, "", 40, nullptr},
      {"dword", kRegDword, std::string("\x64\0\0\0", 4), 0, invalid},
      {"binary", kRegBinary, "12", 0, invalid},
      {"multi sz", kRegMultiSz, std::string("12\0\0", 4), 0, invalid},
      {"qword", kRegQword, std::string(8, '\0'), 0, invalid},
      {"none with data", kRegNone, "1", 0, invalid},
      {"unknown type", 0x1234, "1", 0, invalid},
  };
  for (const StoredCase& c : cases) {
    MemoryRegistry store;
    FaultRegistry registry(store);
    // The value is in place before the store opens, and opening an existing key must leave it
    // alone.
    store.Put(kSection, "Top", c.type, c.data);
    TRegIniFile settings(SettingsKeyPath, registry);
    int result = 0;
    std::string error = ErrorOf([&] { result = settings.ReadInteger(SettingsSection, "Top", 40); });
    // When ReadInteger throws, `result` is never assigned, so only the message is compared.
    if (c.error) {
      EXPECT_EQ(error, c.error) << c.what;
    } else {
      EXPECT_EQ(error, "") << c.what;
      EXPECT_EQ(result, c.result) << c.what;
    }
    // Holds for the rows that raise as well: KeyCloser closes the section key while the exception
    // unwinds.
    EXPECT_EQ(registry.OpenHandles(), 1) << c.what << ": only the store's key stays open";
  }
}

TEST(RegIniFile, ReadIntegerNeverCreatesAndFallsBackToTheDefault) {
  MemoryRegistry store;
  FaultRegistry registry(store);
  store.PutKey(kKey);
  TRegIniFile settings(SettingsKeyPath, registry);
  // The section key does not exist yet, so OpenKey fails and the default comes back. Reading must
  // not create the key, which the next check confirms.
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 40);
  EXPECT_FALSE(store.HasKey(kSection));
  store.PutKey(kSection);
  // Now the key exists but the value does not: the query answers NotFound, the text is empty and
  // parses to no number. The different default shows that the caller's argument is what is
  // returned.
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", -1), -1);
  EXPECT_EQ(registry.OpenHandles(), 1);
}

struct FailureCase {
  const char* what;
  const char* call;  // the registry call that fails, by name
  const char* target;
  const char* error;  // "" for none
  int result;         // ReadInteger's result when it raises nothing
};

// The store opened on a registry holding Top = "330", then the fault of `c`.
struct FailingStore {
  // The body runs after the members are initialised, so the store already holds its open key when
  // the fault is set. A CreateKey fault therefore hits later writes, not the opening.
  explicit FailingStore(const FailureCase& c) {
    store.Put(kSection, "Top", kRegSz, Sz("330"));
    registry.FailEvery(c.call, c.target);
  }

  // The order of these members matters: each one uses the one before it. Destruction runs in
  // reverse, so `settings` closes its key while the registry and the store still exist.
  MemoryRegistry store;
  FaultRegistry registry{store};
  TRegIniFile settings{SettingsKeyPath, registry};
};

TEST(RegIniFile, ReadIntegerFailures) {
  // A section that cannot be opened counts as absent and gives the default. ReadText queries
  // twice, first for type and size and then for the data; the last two rows fail one query each,
  // and both raise the same message.
  const FailureCase cases[] = {
      {"section cannot be opened", "OpenKey", "Osterlin", "", 40},
      {"type and size cannot be queried", "QueryValue", "Top", "Failed to get data for 'Top'", 0},
      {"data cannot be read", "QueryData", "Top", "Failed to get data for 'Top'", 0},
  };
  for (const FailureCase& c : cases) {
    FailingStore f(c);
    int result = 0;
    EXPECT_EQ(ErrorOf([&] { result = f.settings.ReadInteger(SettingsSection, "Top", 40); }),
              c.error)
        << c.what;
    if (*c.error == '\0') {
      EXPECT_EQ(result, c.result) << c.what;
    }
    EXPECT_EQ(f.registry.OpenHandles(), 1) << c.what;
    // The failure is not remembered: the next read works.
    f.registry.FailEvery("");
    // 330 is the value stored by the constructor and differs from the default, so this read really
    // reached the data.
    EXPECT_EQ(f.settings.ReadInteger(SettingsSection, "Top", 40), 330) << c.what;
  }
}

TEST(RegIniFile, WriteFailures) {
  // A failed create names the section and a failed set names the value. A failed open after the
  // create raises nothing, and the write returns without storing.
  const FailureCase cases[] = {
      {"section cannot be created", "CreateKey", "Osterlin", "Failed to create key Osterlin", 0},
      {"section cannot be opened", "OpenKey", "Osterlin", "", 0},
      {"value cannot be set", "SetValue", "Top", "Failed to set data for 'Top'", 0},
  };
  for (const FailureCase& c : cases) {
    FailingStore f(c);
    EXPECT_EQ(ErrorOf([&] { f.settings.WriteInteger(SettingsSection, "Top", 12); }), c.error)
        << c.what;
    EXPECT_EQ(ErrorOf([&] { f.settings.WriteString(SettingsSection, "Top", "12"); }), c.error)
        << c.what;
    // Whichever step fails, the earlier value stays, because SetValue is the only step that
    // touches it.
    EXPECT_EQ(f.store.Get(kSection, "Top")->data, Sz("330")) << c.what;
    EXPECT_EQ(f.registry.OpenHandles(), 1) << c.what << ": the section key is closed";
    // The store stays usable: the write is repeated once the registry works.
    f.registry.FailEvery("");
    f.settings.WriteInteger(SettingsSection, "Top", 12);
    EXPECT_EQ(f.store.Get(kSection, "Top")->data, Sz("12")) << c.what;
  }
}

TEST(RegIniFile, ErrorsAreOfTheProgramsExceptionFamily) {
  MemoryRegistry store;
  FaultRegistry registry(store);
  TRegIniFile settings(SettingsKeyPath, registry);
  // Set after the store has opened, and given without a target, so it applies to a value of any
  // name.
  registry.FailEvery("SetValue");
  try {
    settings.WriteInteger(SettingsSection, "Left", 1);
    // FAIL records the failure and returns from the test; it throws nothing that the handler below
    // could catch.
    FAIL() << "no exception";
  } catch (const Exception& error) {
    // Caught as the base class, the error must still give the same text through Message() and
    // what().
    EXPECT_EQ(error.Message(), "Failed to set data for 'Left'");
    EXPECT_STREQ(error.what(), "Failed to set data for 'Left'");
  }
}

TEST(RegIniFile, WithoutItsKeyTheSectionLivesUnderTheRoot) {
  MemoryRegistry store;
  FaultRegistry registry(store);
  // Set before the store opens, so its constructor gets no key and key_ stays 0. The target limits
  // the fault to that key: creating the section still works.
  registry.FailEvery("CreateKey", "Software\\Tarnwick");
  {
    // The inner block ends the store's life before the checks on the log and the open handles.
    TRegIniFile settings(SettingsKeyPath, registry);
    EXPECT_EQ(registry.OpenHandles(), 0);
    settings.WriteString(SettingsSection, "Program", "/opt/osterlin");
    EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 40);
    settings.WriteInteger(SettingsSection, "Top", 5);
    EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 5);
  }
  // With key_ at 0, ResolvePath takes "Osterlin" from the root, so writes and reads agree on the
  // same key there.
  EXPECT_EQ(store.Get("Osterlin", "Program")->data, Sz("/opt/osterlin"));
  EXPECT_EQ(store.Get("Osterlin", "Top")->data, Sz("5"));
  EXPECT_FALSE(store.HasKey("Software"));
  EXPECT_EQ(registry.OpenHandles(), 0);
  EXPECT_EQ(registry.BadHandleCalls(), 0) << "no close of a key it never had";
  EXPECT_EQ(registry.Log().front(), "CreateKey Software\\Tarnwick");
  // The last entry is the section key closed by the final read. The destructor adds none, since it
  // skips CloseKey when key_ is 0.
  EXPECT_EQ(registry.Log().back(), "CloseKey Osterlin");
}

TEST(RegIniFile, KeyPathRule) {
  MemoryRegistry store;
  FaultRegistry registry(store);
  TRegIniFile settings(SettingsKeyPath, registry);
  settings.WriteString("\\Elsewhere\\Deep", "A", "1");  // from the root
  settings.WriteString("Sub\\Section", "B", "2");       // from the open key
  EXPECT_EQ(settings.ReadInteger("\\Elsewhere\\Deep", "A", 0), 1);
  EXPECT_EQ(settings.ReadInteger("Sub\\Section", "B", 0), 2);
  EXPECT_TRUE(store.Get("Elsewhere\\Deep", "A"));
  EXPECT_TRUE(store.Get("Software\\Tarnwick\\Sub\\Section", "B"));
  // A path with a leading backslash must not also appear under the open key.
  EXPECT_FALSE(store.HasKey("Software\\Tarnwick\\Elsewhere"));

  registry.FailAt(1, false);  // the CreateKey that the write begins with
  EXPECT_EQ(ErrorOf([&] { settings.WriteString("\\Elsewhere", "A", "1"); }),
            "Failed to create key \\Elsewhere")
      << "the section is named as passed";

  MemoryRegistry relative;
  TRegIniFile opened("Software\\Tarnwick", relative);  // no open key yet: from the root
  // Once open, the relative path has led to the same key as SettingsKeyPath, and the section
  // resolves below it.
  opened.WriteString(SettingsSection, "C", "3");
  EXPECT_TRUE(relative.Get(kSection, "C"));
}

TEST(RegIniFile, LeavesEverythingElseAsItIs) {
  MemoryRegistry store;
  FaultRegistry registry(store);
  store.Put(kKey, "Owner", kRegSz, Sz("someone"));
  store.Put("Software\\Tarnwick\\Other", "Top", kRegSz, Sz("1"));
  store.Put(kSection, "Extra", kRegBinary, std::string("\x01\x00\xff", 3));
  // An expandable string holding plain digits: it reads as 100, and the later write replaces both
  // its data and its type.
  store.Put(kSection, "Top", kRegExpandSz, Sz("100"));
  store.PutKey("Software\\Tarnwick\\Osterlin\\Child");
  {
    TRegIniFile settings(SettingsKeyPath, registry);
    settings.WriteString(SettingsSection, "Program", "p");
    EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 100);
    settings.WriteInteger(SettingsSection, "Top", 7);
  }
  EXPECT_EQ(store.Get(kKey, "Owner")->data, Sz("someone"));
  EXPECT_EQ(store.Get("Software\\Tarnwick\\Other", "Top")->data, Sz("1"));
  EXPECT_EQ(store.Get(kSection, "Extra")->data, std::string("\x01\x00\xff", 3));
  EXPECT_EQ(store.Get(kSection, "Top")->type, kRegSz) << "a write stores REG_SZ";
  // Only Program is new. Extra keeps its place, and Top is overwritten rather than added twice.
  EXPECT_EQ(store.ValueNames(kSection), (std::vector<std::string>{"Extra", "Program", "Top"}));
  EXPECT_EQ(store.SubkeyNames(kSection), (std::vector<std::string>{"Child"}));
  EXPECT_EQ(store.SubkeyNames(kKey), (std::vector<std::string>{"Osterlin", "Other"}));
  // The empty path is the root, where no value may have been left.
  EXPECT_EQ(store.ValueNames(""), (std::vector<std::string>{}));
}

}  // namespace
}  // namespace settings
