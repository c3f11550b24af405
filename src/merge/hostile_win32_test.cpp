// The merge behind the program and the backup on folders as Windows machines
// leave them: leftovers marked read-only or hidden, aircraft.cfg or its
// backup held open by another program, however it shares them, another run
// holding the lock, a folder that may not be written to.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/file_ops_filter.h"
#include "files/file_ops_win32.h"
#include "files/testing/test_folder.h"
#include "merge/merge.h"
#include "merge/testing/failed_step.h"

namespace merge {
namespace {

using files::TestFolder;

const std::string kAircraft = "[fltsim.0]\r\ntitle=A\r\n[General]\r\natc_type=OLD\r\n";
const std::string kCore = "[General]\r\natc_type=NEW\r\n";
const std::string kMerged = "[fltsim.0]\r\ntitle=A\r\n[General]\r\natc_type=NEW\r\n";
constexpr DWORD kOddAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;

struct Plane {
  TestFolder folder;
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  Plane() {
    TestFolder::Put(files.AircraftCfgPath, kAircraft);
    TestFolder::Put(files.CoreCfgPath, kCore);
  }
};

DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }

// Another program's handle on `path`, opened for reading and sharing the
// file only as `share` says; closed after `briefMs` on a thread of its own,
// or else when the holder goes.
class Holder {
 public:
  Holder(const std::string& path, DWORD share, int briefMs)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
    if (briefMs > 0) {
      closer_ = std::thread([this, briefMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(briefMs));
        CloseHandle(handle_);
      });
    }
  }
  ~Holder() {
    if (closer_.joinable()) {
      closer_.join();
    } else {
      CloseHandle(handle_);
    }
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

 private:
  HANDLE handle_;
  std::thread closer_;
};

// A leftover temp marked read-only and hidden is removed, and the rebuilt
// aircraft.cfg carries neither mark; the same for the backup's temp.
TEST(Leftovers, OddAttributesGoWithTheLeftover) {
  Plane plane;
  const std::string backupTemp = plane.files.AircraftCfgPath + ".bak.tmp";
  for (const std::string& leftover : {plane.files.TempCfgPath, backupTemp}) {
    TestFolder::Put(leftover, std::string("left by a run that died"));
    ASSERT_TRUE(SetFileAttributesA(leftover.c_str(), kOddAttributes));
  }
  MergeOptions options;
  options.backup = true;
  const MergeOutcome outcome = RunMerge(plane.files, files::RealFileOps(), options).outcome;
  ASSERT_TRUE(outcome.Succeeded()) << outcome.Describe();
  EXPECT_EQ(TestFolder::Get(plane.files.AircraftCfgPath), kMerged);
  EXPECT_EQ(AttributesOf(plane.files.AircraftCfgPath) & kOddAttributes, 0u);
  EXPECT_EQ(AttributesOf(plane.files.AircraftCfgPath + ".bak") & kOddAttributes, 0u);
  EXPECT_EQ(AttributesOf(plane.files.TempCfgPath), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(AttributesOf(backupTemp), INVALID_FILE_ATTRIBUTES);
}

// What fopen shares (reading and writing, not deleting).
constexpr DWORD kShareLikeFopen = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr int kBriefHoldMs = 300;  // well within the 3 s the merge keeps trying
constexpr int kUntilItGivesUp = 0;

struct Hold {
  const char* name;
  DWORD share;
  int ms;               // kUntilItGivesUp: until the run returns
  const char* failure;  // nullptr: rebuilt; else the file and the step, for every kind of run
};

// A scanner or indexer that holds aircraft.cfg for a moment delays the merge,
// however little it shares: nothing (the open fails meanwhile), or reading
// and writing but not deleting (the replace fails meanwhile). One that keeps
// holding it makes the merge give up: aircraft.cfg and the earlier backup
// stay as they were, and no temp is left. A dry run foresees each outcome.
TEST(HeldOpen, RunsWaitForABriefHoldAndGiveUpOnALongOneUnchanged) {
  const Hold kHolds[] = {
      {"unshared, briefly", 0, kBriefHoldMs, nullptr},
      {"unshared, for long", 0, kUntilItGivesUp, "aircraft.cfg: could not be opened"},
      {"shared for reading, for long", FILE_SHARE_READ, kUntilItGivesUp,
       "aircraft.cfg: could not be replaced"},
      {"shared as fopen does, briefly", kShareLikeFopen, kBriefHoldMs, nullptr},
      {"shared as fopen does, for long", kShareLikeFopen, kUntilItGivesUp,
       "aircraft.cfg: could not be replaced"},
  };
  const std::string kEarlier = "an earlier backup";
  for (const Hold& hold : kHolds) {
    for (const bool dryRun : {false, true}) {
      for (const bool backup : {false, true}) {
        SCOPED_TRACE(std::string(hold.name) + (dryRun ? ", dry run" : "") +
                     (backup ? ", --backup" : ""));
        Plane plane;
        const std::string bak = plane.files.AircraftCfgPath + ".bak";
        TestFolder::Put(bak, kEarlier);
        MergeOptions options;
        options.dryRun = dryRun;
        options.backup = backup;
        MergeOutcome outcome;
        {
          const Holder holder(plane.files.AircraftCfgPath, hold.share, hold.ms);
          outcome = RunMerge(plane.files, files::RealFileOps(), options).outcome;
        }
        EXPECT_TRUE(EndedAs(outcome, plane.files.ExeDir, hold.failure));
        const bool rebuilt = outcome.Succeeded() && !dryRun;
        EXPECT_EQ(TestFolder::Get(plane.files.AircraftCfgPath), rebuilt ? kMerged : kAircraft);
        EXPECT_EQ(TestFolder::Get(bak), rebuilt && backup ? kAircraft : kEarlier);
        for (const std::string& temp : {plane.files.TempCfgPath, bak + ".tmp", bak + ".old"}) {
          EXPECT_EQ(AttributesOf(temp), INVALID_FILE_ATTRIBUTES) << temp;
        }
      }
    }
  }
}

// An earlier backup that another program holds cannot be set aside: the
// run gives up before anything changes.
TEST(HeldOpen, HeldBackupFailsTheRunUnchanged) {
  Plane plane;
  const std::string bak = plane.files.AircraftCfgPath + ".bak";
  TestFolder::Put(bak, std::string("an earlier backup"));
  MergeOptions options;
  options.backup = true;
  MergeOutcome outcome;
  {
    const Holder holder(bak, kShareLikeFopen, kUntilItGivesUp);
    outcome = RunMerge(plane.files, files::RealFileOps(), options).outcome;
  }
  EXPECT_TRUE(TellsOf(outcome.Describe(), bak + ": could not be replaced"));
  EXPECT_EQ(TestFolder::Get(plane.files.AircraftCfgPath), kAircraft);
  EXPECT_EQ(TestFolder::Get(bak), "an earlier backup");
  EXPECT_EQ(AttributesOf(bak + ".tmp"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(AttributesOf(plane.files.TempCfgPath), INVALID_FILE_ATTRIBUTES);
}

// The lock is LockFileEx on the lock file's first byte, as other runs take
// it on other handles, in other processes and other Wine prefixes: a holder
// on another handle keeps the merge out, and the merge's lock keeps others
// out until it lets go.
TEST(Lock, LockFileExOnTheFirstByteExcludesBothWays) {
  Plane plane;
  const std::string lockPath = plane.files.AircraftCfgPath + ".lock";
  const HANDLE other = CreateFileA(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  OVERLAPPED byte0 = {};
  const DWORD exclusive = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
  ASSERT_TRUE(LockFileEx(other, exclusive, 0, 1, 0, &byte0));
  MergeOptions options;
  options.lockWaitMs = 0;
  EXPECT_TRUE(TellsOf(RunMerge(plane.files, files::RealFileOps(), options).outcome.Describe(),
                      lockPath + ": could not be locked"));
  ASSERT_TRUE(UnlockFileEx(other, 0, 1, 0, &byte0));
  {
    std::unique_ptr<files::FileLock> held;
    ASSERT_TRUE(files::RealFileOps().TryLock(lockPath, &held).Ok());
    EXPECT_FALSE(LockFileEx(other, exclusive, 0, 1, 0, &byte0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  }
  CloseHandle(other);
  EXPECT_EQ(AttributesOf(lockPath), INVALID_FILE_ATTRIBUTES) << "the lock file stayed";
  EXPECT_EQ(AttributesOf(lockPath + ".released"), INVALID_FILE_ATTRIBUTES);
}

// What stands at the lock's name that no running program holds is cleared,
// and the run leaves no lock file: a read-only file (which no holder makes),
// an empty folder.
TEST(Lock, LeftoversAtItsNameAreCleared) {
  const std::pair<const char*, std::function<void(const std::string&)>> kLeftovers[] = {
      {"a read-only, hidden file",
       [](const std::string& lock) {
         TestFolder::Put(lock, std::string("left by a run that died"));
         SetFileAttributesA(lock.c_str(), kOddAttributes);
       }},
      {"an empty folder", [](const std::string& lock) { CreateDirectoryA(lock.c_str(), nullptr); }},
  };
  for (const auto& leftover : kLeftovers) {
    SCOPED_TRACE(leftover.first);
    Plane plane;
    const std::string lockPath = plane.files.AircraftCfgPath + ".lock";
    leftover.second(lockPath);
    MergeOptions options;
    options.lockWaitMs = 0;
    const MergeOutcome outcome = RunMerge(plane.files, files::RealFileOps(), options).outcome;
    EXPECT_TRUE(outcome.Succeeded()) << outcome.Describe();
    EXPECT_EQ(TestFolder::Get(plane.files.AircraftCfgPath), kMerged);
    EXPECT_EQ(AttributesOf(lockPath), INVALID_FILE_ATTRIBUTES);
  }
}

// What an open of the lock file that failed means. Access denied is the
// system's final word (a folder the user may not write to: under Program
// Files, unelevated), said at once, unless a leftover or the last holder's
// file on its way out stands at the name.
TEST(Lock, FailedOpenIsHeldLeftoverOrRefused) {
  using files::LockOpenFailure;
  const DWORD kNothing = INVALID_FILE_ATTRIBUTES;
  const LONG kDenied = static_cast<LONG>(0xC0000022);  // STATUS_ACCESS_DENIED
  const struct {
    const char* what;
    DWORD error;
    LONG status;
    DWORD attributes;
    LockOpenFailure failure;
  } kCases[] = {
      {"an earlier build holds it unshared", ERROR_SHARING_VIOLATION, 0, FILE_ATTRIBUTE_HIDDEN,
       LockOpenFailure::kHeld},
      {"the last holder's file is on its way out", ERROR_ACCESS_DENIED, files::kStatusDeletePending,
       FILE_ATTRIBUTE_HIDDEN, LockOpenFailure::kHeld},
      {"no right to make a file in the folder", ERROR_ACCESS_DENIED, kDenied, kNothing,
       LockOpenFailure::kRefused},
      {"no right to write the file", ERROR_ACCESS_DENIED, kDenied, FILE_ATTRIBUTE_HIDDEN,
       LockOpenFailure::kRefused},
      {"a read-only leftover", ERROR_ACCESS_DENIED, kDenied,
       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, LockOpenFailure::kLeftoverFile},
      {"a folder", ERROR_ACCESS_DENIED, kDenied, FILE_ATTRIBUTE_DIRECTORY,
       LockOpenFailure::kLeftoverFolder},
      {"no such folder", ERROR_PATH_NOT_FOUND, 0, kNothing, LockOpenFailure::kRefused},
      {"a full disk", ERROR_DISK_FULL, 0, kNothing, LockOpenFailure::kRefused},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(files::ClassifyLockOpenFailure(c.error, c.status, c.attributes), c.failure) << c.what;
  }
}

// Tries to take the temp away the first time it is synced, as a program that
// ignores the lock might: it may neither remove nor move it.
class TakesTheTemp : public files::FileOpsFilter {
 public:
  TakesTheTemp(files::FileOps& inner, std::string temp)
      : FileOpsFilter(inner), temp_(std::move(temp)) {}
  Status Check(const char* call) override {
    if (std::string(call) == "Sync" && errors.empty()) {
      errors.push_back(DeleteFileA(temp_.c_str()) ? 0 : GetLastError());
      errors.push_back(MoveFileExA(temp_.c_str(), (temp_ + ".x").c_str(), 0) ? 0 : GetLastError());
    }
    return Status();
  }
  std::vector<DWORD> errors;

 private:
  std::string temp_;
};

// The temp goes into aircraft.cfg's place by its handle; meanwhile nobody
// can take it away.
TEST(TakenTemp, CannotBeTakenAndIsWhatTakesThePlace) {
  Plane plane;
  TakesTheTemp ops(files::RealFileOps(), plane.files.TempCfgPath);
  const MergeOutcome outcome = MergeConfiguration(plane.files, ops);
  EXPECT_TRUE(outcome.Succeeded()) << outcome.Describe();
  EXPECT_EQ(ops.errors, (std::vector<DWORD>{ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION}));
  EXPECT_EQ(TestFolder::Get(plane.files.AircraftCfgPath), kMerged);
  EXPECT_EQ(AttributesOf(plane.files.TempCfgPath), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace merge
