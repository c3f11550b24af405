// The wrapper tests rely on: what it logs and counts, and the faults it
// injects; everything else is the registry's underneath, which the contract
// shows it passes through untouched.
#include "settings/fault_registry.h"

#include <gtest/gtest.h>

#include "settings/memory_registry.h"
#include "settings/registry_contract.h"

namespace settings {
namespace {

struct Wrapped : TestedRegistry {
  MemoryRegistry store;
  FaultRegistry registry{store};
  Registry& Get() override { return registry; }
};

INSTANTIATE_TEST_SUITE_P(FaultRegistryOverTheFileStoreInMemory, RegistryContract,
                         ::testing::Values(RegistryKind{
                             "Wrapped", [] { return std::make_unique<Wrapped>(); }}),
                         RegistryContract::NameOf);

TEST(FaultRegistry, LogsEveryCallAndCountsHandles) {
  MemoryRegistry store;
  FaultRegistry registry(store);
  KeyHandle key = 0;
  EXPECT_FALSE(registry.OpenKey(kCurrentUser, "Software\\Tarnwick", &key).Ok());
  ASSERT_TRUE(registry.CreateKey(kCurrentUser, "Software\\Tarnwick", &key).Ok());
  EXPECT_TRUE(store.HasKey("Software"));
  EXPECT_TRUE(store.HasKey("software\\TARNWICK"));
  KeyHandle section = 0;
  ASSERT_TRUE(registry.CreateKey(key, "Osterlin", &section).Ok());
  EXPECT_EQ(registry.OpenHandles(), 2);
  registry.CloseKey(section);
  registry.CloseKey(key);
  EXPECT_EQ(registry.OpenHandles(), 0);
  EXPECT_EQ(registry.BadHandleCalls(), 0);
  registry.CloseKey(key);
  EXPECT_EQ(registry.BadHandleCalls(), 1);
  EXPECT_FALSE(registry.CreateKey(kCurrentUser, "\\Software", &key).Ok());
  EXPECT_EQ(registry.Log(),
            (std::vector<std::string>{
                "OpenKey Software\\Tarnwick", "CreateKey Software\\Tarnwick",
                "CreateKey Software\\Tarnwick\\Osterlin", "CloseKey Software\\Tarnwick\\Osterlin",
                "CloseKey Software\\Tarnwick", "CloseKey ?", "CreateKey \\Software"}));
  EXPECT_EQ(store.OpenHandles(), 0) << "every key closed underneath too";
}

TEST(FaultRegistry, InjectsFaultsByCallNameAndCount) {
  MemoryRegistry store;
  FaultRegistry registry(store);
  KeyHandle key = 0;
  registry.FailAlways(FaultRegistry::Call::CreateKey, "Osterlin");
  EXPECT_FALSE(registry.CreateKey(kCurrentUser, "Osterlin", &key).Ok());
  EXPECT_FALSE(registry.CreateKey(kCurrentUser, "Software\\Tarnwick\\Osterlin", &key).Ok())
      << "a full path names the key too";
  ASSERT_TRUE(registry.CreateKey(kCurrentUser, "Software", &key).Ok());
  registry.FailNext(FaultRegistry::Call::SetValue, 2);
  EXPECT_FALSE(registry.SetValue(key, "A", kRegSz, "a").Ok());
  EXPECT_FALSE(registry.SetValue(key, "B", kRegSz, "b").Ok());
  EXPECT_TRUE(registry.SetValue(key, "C", kRegSz, "c").Ok());
  EXPECT_EQ(store.ValueNames("Software"), (std::vector<std::string>{"C"}))
      << "a failed call never reaches the store";
  registry.FailAlways(FaultRegistry::Call::QueryData, "C");
  std::uint32_t type = 0, size = 0;
  std::string data;
  EXPECT_TRUE(registry.QueryValue(key, "C", &type, &size, nullptr).Ok());
  EXPECT_FALSE(registry.QueryValue(key, "C", &type, &size, &data).Ok());
  registry.ClearFailures();
  EXPECT_TRUE(registry.QueryValue(key, "C", &type, &size, &data).Ok());
  EXPECT_TRUE(registry.CreateKey(kCurrentUser, "Osterlin", &key).Ok());
}

}  // namespace
}  // namespace settings
