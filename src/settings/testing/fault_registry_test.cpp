// The wrapper tests rely on: what it logs and counts, and the faults it
// injects; everything else is the registry's underneath, which the contract
// shows it passes through untouched.
#include "settings/testing/fault_registry.h"

#include <gtest/gtest.h>

#include "settings/testing/memory_registry.h"
#include "settings/testing/registry_contract.h"

namespace settings {
namespace {

// The order of the members matters: `registry` is built over `store`, and members are initialised
// in the order they are declared and destroyed in reverse.
struct Wrapped : TestedRegistry {
  MemoryRegistry store;
  FaultRegistry registry{store};
  Registry& Get() override { return registry; }
};

// The lambda runs in each contract test's SetUp, so every test gets a new, empty store under a new
// wrapper. NameOf puts "Wrapped" into the test's name.
INSTANTIATE_TEST_SUITE_P(FaultRegistryOverTheFileStoreInMemory, RegistryContract,
                         ::testing::Values(RegistryKind{
                             "Wrapped", [] { return std::make_unique<Wrapped>(); }}),
                         RegistryContract::NameOf);

TEST(FaultRegistry, LogsEveryCallAndCountsHandles) {
  MemoryRegistry store;
  FaultRegistry under(store);
  // Two wrappers are stacked: `registry` is the one tested, and `under` counts what it passes on.
  FaultRegistry registry(under);
  KeyHandle key = 0;
  // A failed open is logged but yields no handle, so only the two successful creations count
  // towards the 2 expected below.
  EXPECT_TRUE(registry.OpenKey(kCurrentUser, "Software\\Tarnwick", &key).NotFound());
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
  // `key` still holds the closed handle. The repeated close is counted as a bad call and logged
  // with "?" for the path, as is the SetValue after it.
  registry.CloseKey(key);
  EXPECT_EQ(registry.BadHandleCalls(), 1);
  EXPECT_FALSE(registry.SetValue(key, "Top", kRegSz, "1").Ok());
  EXPECT_EQ(registry.BadHandleCalls(), 2);
  EXPECT_FALSE(registry.CreateKey(kCurrentUser, "\\Software", &key).Ok());
  // Failed calls are in the log too, in call order. The HasKey checks are not, since they went
  // straight to `store`.
  EXPECT_EQ(
      registry.Log(),
      (std::vector<std::string>{
          "OpenKey Software\\Tarnwick", "CreateKey Software\\Tarnwick",
          "CreateKey Software\\Tarnwick\\Osterlin", "CloseKey Software\\Tarnwick\\Osterlin",
          "CloseKey Software\\Tarnwick", "CloseKey ?", "SetValue ? Top", "CreateKey \\Software"}));
  EXPECT_EQ(under.OpenHandles(), 0) << "every key closed underneath too";
  EXPECT_EQ(under.BadHandleCalls(), 0) << "no call on a bad handle passed on";
}

TEST(FaultRegistry, InjectsFaultsByNumberAndByName) {
  MemoryRegistry store;
  FaultRegistry registry(store);
  KeyHandle key = 0;
  // The name matches without regard to case: "osterlin" stops the creation of "Osterlin" but not
  // that of "Software".
  registry.FailEvery("CreateKey", "osterlin");
  EXPECT_FALSE(registry.CreateKey(kCurrentUser, "Osterlin", &key).Ok());
  ASSERT_TRUE(registry.CreateKey(kCurrentUser, "Software", &key).Ok());
  // Counting starts at this call: A is 1, B is 2 and fails, and with false C passes again.
  registry.FailAt(2, false);
  EXPECT_TRUE(registry.SetValue(key, "A", kRegSz, "a").Ok());
  EXPECT_FALSE(registry.SetValue(key, "B", kRegSz, "b").Ok());
  EXPECT_TRUE(registry.SetValue(key, "C", kRegSz, "c").Ok());
  // With true every call from the first on fails, whatever its kind: here a SetValue and then an
  // OpenKey.
  registry.FailAt(1, true);
  EXPECT_FALSE(registry.SetValue(key, "D", kRegSz, "d").Ok());
  // The failed open must leave `key` alone, as the queries below still use the handle in it.
  EXPECT_FALSE(registry.OpenKey(kCurrentUser, "Software", &key).Ok());
  registry.FailAt(0, false);
  EXPECT_EQ(store.ValueNames("Software"), (std::vector<std::string>{"A", "C"}))
      << "a failed call never reaches the store";
  // "QueryData" stands for a QueryValue that asks for the bytes; the one with a null data pointer
  // passes.
  registry.FailEvery("QueryData", "C");
  std::uint32_t type = 0, size = 0;
  std::string data;
  EXPECT_TRUE(registry.QueryValue(key, "C", &type, &size, nullptr).Ok());
  EXPECT_FALSE(registry.QueryValue(key, "C", &type, &size, &data).Ok());
  EXPECT_TRUE(registry.QueryValue(key, "A", &type, &size, &data).Ok());
  registry.FailEvery("");
  EXPECT_TRUE(registry.QueryValue(key, "C", &type, &size, &data).Ok());
  EXPECT_TRUE(registry.CreateKey(kCurrentUser, "Osterlin", &key).Ok());
}

}  // namespace
}  // namespace settings
