// Crash-safe files on files in memory: every step of a replacement failing in
// turn, and the bounded wait for a lock; folders made on the real files too.
#include "files/safe_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files/testing/fault_file_ops.h"
#include "files/testing/memory_file_ops.h"
#include "files/testing/test_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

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
      const Status status = ReplaceWith(ops, kPlan, "new");
      const std::string after = memory.Get(kPlan.target);
      ASSERT_TRUE(after == "old" || after == "new");
      EXPECT_EQ(status.Ok(), after == "new") << status.Message();
      const bool removalFailed = sticky || ops.Failed().back() == "Delete";
      if (!status.Ok()) {
        EXPECT_NE(status.Message().find("injected fault"), std::string::npos);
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
    const char* message;  // "" for success
  } kCases[] = {
      {"writable", true, false, true, ""},
      {"read-only", true, true, true, "/p/user.reg: is read-only"},
      {"missing, may be created", false, false, false, ""},
      {"missing, must exist", false, false, true,
       "/p/user.reg: disappeared while it was being rebuilt"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    MemoryFileOps ops;
    if (c.exists) ops.Put(kPlan.target, "old", c.readOnly);
    std::unique_ptr<Replacement> replacement;
    ASSERT_TRUE(Replacement::Begin(ops, kPlan, &replacement).Ok());
    ASSERT_TRUE(replacement->Out().Write("new", 3).Ok());
    const Status status = replacement->Commit(c.mustExist);
    EXPECT_EQ(status.Ok(), c.message[0] == '\0');
    EXPECT_EQ(status.Message(), c.message);
    replacement.reset();
    EXPECT_FALSE(ops.Exists(kPlan.tempPath));
    EXPECT_EQ(ops.Exists(kPlan.target), c.exists || status.Ok());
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

// Every missing folder is made, parents first, with the mode asked for; one
// already there is fine, what stands in a folder's place is not.
TEST(MakeDirs, MakesEveryMissingFolderOnTheRealFiles) {
  const TestFolder folder;
  const std::string& root = folder.Root();
  const std::string deepest = root + "/a/b/c";
  ASSERT_TRUE(MakeDirs(RealFileOps(), deepest, 0700).Ok());
  EXPECT_TRUE(std::filesystem::is_directory(deepest));
#ifndef _WIN32
  for (const char* made : {"/a", "/a/b", "/a/b/c"}) {
    struct stat info;
    ASSERT_EQ(stat((root + made).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u) << made;
  }
#endif
  EXPECT_TRUE(MakeDirs(RealFileOps(), deepest, 0700).Ok()) << "already there";
  TestFolder::Put(root + "/file", "x");
  EXPECT_EQ(MakeDirs(RealFileOps(), root + "/file", 0700).Message(),
            root + "/file: is not a folder");
}

// Another program that makes each folder just before this one does.
class MakesFoldersFirst : public FileOpsFilter {
 public:
  explicit MakesFoldersFirst(MemoryFileOps& memory) : FileOpsFilter(memory), memory_(memory) {}
  Status Check(const char* /*call*/) override { return Status(); }
  Status CreateFolder(const std::string& path, int /*mode*/) override {
    memory_.Put(path + "/theirs", "");
    return Status::IOError("file exists");
  }

 private:
  MemoryFileOps& memory_;
};

// Each call failing in turn fails the whole, naming the folder it met; a
// folder made meanwhile by another program is as good as one made here.
TEST(MakeDirs, FailuresNameTheFolder) {
  MemoryFileOps memory;
  FaultFileOps ops(memory);
  ForEachFault(
      ops, [] {},
      [&](const std::string& fault) {
        const Status status = MakeDirs(ops, "/p/a/b", 0700);
        if (ops.Failed().empty()) {
          EXPECT_TRUE(status.Ok()) << fault << ": " << status.Message();
          return;
        }
        const std::string& message = status.Message();
        const auto names = [&](const std::string& folder) {
          return message.rfind(folder + ": could not be ", 0) == 0;
        };
        EXPECT_TRUE(names("/") || names("/p") || names("/p/a") || names("/p/a/b")) << message;
        EXPECT_NE(message.find("(injected fault)"), std::string::npos) << fault << ": " << message;
      });
  MakesFoldersFirst racing(memory);
  EXPECT_TRUE(MakeDirs(racing, "/q/a", 0700).Ok());
}

}  // namespace
}  // namespace files
