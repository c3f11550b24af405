// Crash-safe files on files in memory: every step of a replacement failing in
// turn, and the bounded wait for a lock.
#include "files/safe_files.h"

#include <gtest/gtest.h>

#include "files/testing/fault_file_ops.h"
#include "files/testing/memory_file_ops.h"

namespace files {
namespace {

const Replacement::Plan kPlan{"/p/user.reg", "/p/user.reg.tmp", "", kDefaultMode};

// Every call of a replacement fails in turn, once and from then on: the
// target holds its old bytes or the new ones, the failure says which step,
// and the temp never outlives a failure unless its own removal failed.
TEST(Replacement, EveryCallFailsInTurn) {
  MemoryFileOps memory;
  FaultFileOps ops(memory);
  memory.Put(kPlan.target, "old");
  ops.FailAt(0, false);
  ASSERT_TRUE(ReplaceWith(ops, kPlan, "new").Ok());
  const int calls = ops.Calls();
  for (int n = 1; n <= calls; ++n) {
    for (bool sticky : {false, true}) {
      SCOPED_TRACE("call " + std::to_string(n) + (sticky ? " and on" : " once"));
      memory.Put(kPlan.target, "old");
      ops.FailAt(n, sticky);
      const Failure failure = ReplaceWith(ops, kPlan, "new");
      const std::string after = memory.Get(kPlan.target);
      ASSERT_TRUE(after == "old" || after == "new");
      EXPECT_EQ(failure.Ok(), after == "new") << failure.Describe();
      const bool removalFailed = sticky || ops.Failed().back() == "Delete";
      if (!failure.Ok()) {
        EXPECT_NE(failure.Describe().find("injected fault"), std::string::npos);
        EXPECT_TRUE(removalFailed || !memory.Exists(kPlan.tempPath));
      }
    }
  }
}

TEST(Replacement, LeftoverTempIsReplacedNotWrittenThrough) {
  MemoryFileOps ops;
  ops.Put(kPlan.target, "old");
  ops.Put(kPlan.tempPath, "a leftover of an earlier run");
  ASSERT_TRUE(ReplaceWith(ops, kPlan, "new").Ok());
  EXPECT_EQ(ops.Get(kPlan.target), "new");
  EXPECT_FALSE(ops.Exists(kPlan.tempPath));
}

TEST(Replacement, TargetStates) {
  const struct {
    const char* name;
    bool exists;
    bool readOnly;
    bool mustExist;
    Failure::Step step;
  } kCases[] = {
      {"writable", true, false, true, Failure::Step::kNone},
      {"read-only", true, true, true, Failure::Step::kReadOnly},
      {"missing, may be created", false, false, false, Failure::Step::kNone},
      {"missing, must exist", false, false, true, Failure::Step::kGone},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    MemoryFileOps ops;
    if (c.exists) ops.Put(kPlan.target, "old", c.readOnly);
    std::unique_ptr<Replacement> replacement;
    ASSERT_TRUE(Replacement::Begin(ops, kPlan, &replacement).Ok());
    ASSERT_TRUE(replacement->Out().Write("new", 3).Ok());
    const Failure failure = replacement->Commit(c.mustExist);
    EXPECT_EQ(failure.step, c.step) << failure.Describe();
    replacement.reset();
    EXPECT_FALSE(ops.Exists(kPlan.tempPath));
    EXPECT_EQ(ops.Exists(kPlan.target), c.exists || failure.Ok());
  }
}

TEST(LockWithin, WaitsThenGivesUpSayingHowLong) {
  MemoryFileOps ops;
  std::unique_ptr<FileLock> held;
  ASSERT_TRUE(ops.TryLock("/p/x.lock", &held).Ok());
  std::unique_ptr<FileLock> second;
  const Status status = LockWithin(ops, "/p/x.lock", 3000, &second);
  EXPECT_TRUE(status.Busy());
  EXPECT_EQ(status.Message(), "held by another program; gave up after 3 s");
  held.reset();
  EXPECT_TRUE(LockWithin(ops, "/p/x.lock", 3000, &second).Ok());
  EXPECT_TRUE(ops.Locked("/p/x.lock"));
}

}  // namespace
}  // namespace files
