// The merge behind the program and the backup on folders as Windows machines
// leave them: leftovers marked read-only or hidden, aircraft.cfg held open by
// another program, a second run holding the lock.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "merge/merge.h"
#include "merge/test_folder.h"

namespace merge {
namespace {

const std::string kAircraft = "[fltsim.0]\r\ntitle=A\r\n[General]\r\natc_type=OLD\r\n";
const std::string kCore = "[General]\r\natc_type=NEW\r\n";
const std::string kMerged = "[fltsim.0]\r\ntitle=A\r\n[General]\r\natc_type=NEW\r\n";
constexpr DWORD kOddAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;

struct Plane {
  TestFolder folder;
  const ConfigFileSet& files = folder.Files();
  Plane() {
    TestFolder::Put(files.AircraftCfgPath, kAircraft);
    TestFolder::Put(files.CoreCfgPath, kCore);
  }
};

DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }

// Opens `path` as the C runtime's fopen does, without letting it be deleted
// or replaced, and keeps it open for `ms` on a thread of its own.
std::thread HoldOpen(const std::string& path, int ms) {
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(handle, INVALID_HANDLE_VALUE);
  return std::thread([handle, ms] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    CloseHandle(handle);
  });
}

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
  ASSERT_TRUE(outcome.Rebuilt()) << outcome.Describe();
  EXPECT_EQ(TestFolder::Get(plane.files.AircraftCfgPath), kMerged);
  EXPECT_EQ(AttributesOf(plane.files.AircraftCfgPath) & kOddAttributes, 0u);
  EXPECT_EQ(AttributesOf(plane.files.AircraftCfgPath + ".bak") & kOddAttributes, 0u);
  EXPECT_EQ(AttributesOf(plane.files.TempCfgPath), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(AttributesOf(backupTemp), INVALID_FILE_ATTRIBUTES);
}

// A scanner or indexer that holds aircraft.cfg for a moment delays the
// replace; one that keeps holding it makes the merge give up, unchanged.
TEST(HeldOpen, ReplaceWaitsForAShortHoldAndGivesUpOnALongOne) {
  const struct {
    int holdMs;
    bool rebuilt;
  } kHolds[] = {{300, true}, {8000, false}};
  for (const auto& hold : kHolds) {
    SCOPED_TRACE(hold.holdMs);
    Plane plane;
    std::thread holder = HoldOpen(plane.files.AircraftCfgPath, hold.holdMs);
    const MergeOutcome outcome = MergeConfiguration(plane.files);
    EXPECT_EQ(outcome.Rebuilt(), hold.rebuilt) << outcome.Describe();
    EXPECT_EQ(outcome.status, hold.rebuilt ? MergeStatus::Rebuilt : MergeStatus::ReplaceFailed);
    holder.join();
    EXPECT_EQ(TestFolder::Get(plane.files.AircraftCfgPath), hold.rebuilt ? kMerged : kAircraft);
    EXPECT_EQ(TestFolder::Get(plane.files.TempCfgPath), std::nullopt);
  }
}

}  // namespace
}  // namespace merge
