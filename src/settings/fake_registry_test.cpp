// The fake must behave like the Win32 registry where the store depends on it,
// or the store's tests prove nothing.
#include "settings/fake_registry.h"

#include <gtest/gtest.h>

namespace settings {
namespace {

TEST(FakeRegistry, CreatesOpensAndClosesKeysLikeWin32) {
  FakeRegistry registry;
  KeyHandle key = 0;
  EXPECT_FALSE(registry.OpenKey(kCurrentUser, "Software\\Tarnwick", &key));
  ASSERT_TRUE(registry.CreateKey(kCurrentUser, "Software\\Tarnwick", &key));
  EXPECT_TRUE(registry.HasKey("Software"));
  EXPECT_TRUE(registry.HasKey("software\\TARNWICK"));
  KeyHandle section = 0;
  ASSERT_TRUE(registry.CreateKey(key, "Osterlin", &section));
  EXPECT_EQ(registry.OpenHandles(), 2);
  registry.CloseKey(section);
  registry.CloseKey(key);
  EXPECT_EQ(registry.OpenHandles(), 0);
  EXPECT_EQ(registry.BadHandleCalls(), 0);
  registry.CloseKey(key);
  EXPECT_EQ(registry.BadHandleCalls(), 1);
  // Win32 refuses a subkey with a leading backslash.
  EXPECT_FALSE(registry.CreateKey(kCurrentUser, "\\Software", &key));
  EXPECT_EQ(registry.Log(),
            (std::vector<std::string>{
                "OpenKey Software\\Tarnwick", "CreateKey Software\\Tarnwick",
                "CreateKey Software\\Tarnwick\\Osterlin", "CloseKey Software\\Tarnwick\\Osterlin",
                "CloseKey Software\\Tarnwick", "CloseKey ?", "CreateKey \\Software"}));
}

TEST(FakeRegistry, StoresValuesAndReportsTypeAndSize) {
  FakeRegistry registry;
  registry.Put("Software\\Tarnwick\\Osterlin", "Top", kRegDword, std::string("\x10\0\0\0", 4));
  KeyHandle key = 0;
  ASSERT_TRUE(registry.OpenKey(kCurrentUser, "Software\\Tarnwick\\Osterlin", &key));
  std::uint32_t type = 0, size = 0;
  ASSERT_EQ(registry.QueryValue(key, "top", &type, &size, nullptr), QueryResult::Ok);
  EXPECT_EQ(type, kRegDword);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(registry.QueryValue(key, "Left", &type, &size, nullptr), QueryResult::NotFound);
  ASSERT_TRUE(registry.SetValue(key, "Left", kRegSz, std::string("60\0", 3)));
  auto left = registry.Get("Software\\Tarnwick\\Osterlin", "LEFT");
  ASSERT_TRUE(left);
  EXPECT_EQ(left->type, kRegSz);
  EXPECT_EQ(left->data, std::string("60\0", 3));
  std::string data;
  size = 1;  // less room than the data needs
  EXPECT_EQ(registry.QueryValue(key, "Left", &type, &size, &data), QueryResult::Failed);
  registry.CloseKey(key);
}

TEST(FakeRegistry, InjectsFaultsByCallNameAndCount) {
  FakeRegistry registry;
  KeyHandle key = 0;
  registry.FailAlways(FakeRegistry::Call::CreateKey, "Osterlin");
  EXPECT_FALSE(registry.CreateKey(kCurrentUser, "Osterlin", &key));
  EXPECT_FALSE(registry.CreateKey(kCurrentUser, "Software\\Tarnwick\\Osterlin", &key))
      << "a full path names the key too";
  ASSERT_TRUE(registry.CreateKey(kCurrentUser, "Software", &key));
  registry.FailNext(FakeRegistry::Call::SetValue, 2);
  EXPECT_FALSE(registry.SetValue(key, "A", kRegSz, "a"));
  EXPECT_FALSE(registry.SetValue(key, "B", kRegSz, "b"));
  EXPECT_TRUE(registry.SetValue(key, "C", kRegSz, "c"));
  registry.FailAlways(FakeRegistry::Call::QueryData, "C");
  std::uint32_t type = 0, size = 0;
  std::string data;
  EXPECT_EQ(registry.QueryValue(key, "C", &type, &size, nullptr), QueryResult::Ok);
  EXPECT_EQ(registry.QueryValue(key, "C", &type, &size, &data), QueryResult::Failed);
  registry.ClearFailures();
  EXPECT_EQ(registry.QueryValue(key, "C", &type, &size, &data), QueryResult::Ok);
  EXPECT_TRUE(registry.CreateKey(kCurrentUser, "Osterlin", &key));
}

}  // namespace
}  // namespace settings
