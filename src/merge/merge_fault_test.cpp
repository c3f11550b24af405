// Every file operation of the merge fails in turn, once and from then on, on
// real files: aircraft.cfg must hold exactly its old bytes or exactly the new
// ones, the outcome must say which, and core_tmp.cfg must be gone unless its
// own removal was among the failures (or the rules keep it).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "files/testing/failing_allocator.h"
#include "files/testing/fault_file_ops.h"
#include "files/testing/test_folder.h"
#include "merge/merge.h"
#include "merge/testing/failed_step.h"
#include "merge/testing/text_model.h"

namespace merge {
namespace {

using files::FaultFileOps;
using files::RealFileOps;
using files::TestFolder;

using Bytes = std::optional<std::string>;

// Big enough for several blocks, so reads and writes fail midway too.
std::string LargeAircraft() {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "[fltsim." + std::to_string(i) + "]\r\ntitle=Livery\r\n";
  return text + "[General]\r\natc_type=OLD\r\n";
}
const std::string kCore = "[General]\r\natc_type=NEW\r\n";

struct Scenario {
  const char* name;
  Bytes aircraft;
  Bytes core;
  bool readOnly;
};

bool Contains(const std::vector<std::string>& failed, const char* name) {
  return std::find(failed.begin(), failed.end(), name) != failed.end();
}

void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

// core_tmp.cfg after one faulty run: kept with the core text when
// aircraft.cfg is missing (empty when core.cfg did not open; gone when the
// open of aircraft.cfg failed otherwise), else gone unless its removal was
// among the failures.
void CheckTemp(const Scenario& s, const MergeOutcome& outcome, const FaultFileOps& ops,
               const ConfigFileSet& files) {
  const Bytes temp = TestFolder::Get(files.TempCfgPath);
  const bool opensFailed = Contains(ops.Failed(), "OpenForReading");
  const bool aircraftNotOpened =
      TellsOf(outcome.Describe(), files.AircraftCfgPath + ": could not be opened");
  if (!s.aircraft && aircraftNotOpened && !opensFailed) {
    EXPECT_EQ(temp, s.core ? model::Merge("", *s.core) : std::string());
  } else if (!s.aircraft && aircraftNotOpened) {
    EXPECT_TRUE(!temp || temp->empty() || Contains(ops.Failed(), "Delete"));
  } else if (temp) {
    EXPECT_TRUE(Contains(ops.Failed(), "Delete")) << outcome.Describe();
  }
}

// aircraft.cfg after one faulty run: exactly the old or the new bytes (never
// created when missing, never replaced without core.cfg or when read-only),
// and the outcome says which.
void CheckAircraft(const Scenario& s, const MergeOutcome& outcome, const ConfigFileSet& files) {
  const Bytes aircraft = TestFolder::Get(files.AircraftCfgPath);
  if (!s.aircraft) {
    EXPECT_EQ(aircraft, std::nullopt);
    EXPECT_FALSE(outcome.Succeeded());
    return;
  }
  if (!s.core || s.readOnly) {  // never cut down to its head; read-only stays
    EXPECT_EQ(aircraft, s.aircraft);
    EXPECT_FALSE(outcome.Succeeded());
    return;
  }
  const std::string merged = model::Merge(*s.aircraft, *s.core);
  ASSERT_TRUE(aircraft == s.aircraft || aircraft == merged) << outcome.Describe();
  EXPECT_EQ(outcome.Succeeded(), aircraft == merged) << outcome.Describe();
  if (!outcome.Succeeded()) {
    EXPECT_TRUE(FailedInFolder(outcome, files.ExeDir));
  }
}

void CheckRun(const Scenario& s, const MergeOutcome& outcome, const FaultFileOps& ops,
              const ConfigFileSet& files) {
  EXPECT_EQ(TestFolder::Get(files.CoreCfgPath), s.core);
  EXPECT_EQ(TestFolder::Get(files.AircraftCfgPath + ".lock"), std::nullopt);
  CheckTemp(s, outcome, ops, files);
  CheckAircraft(s, outcome, files);
}

class FaultLoop : public ::testing::TestWithParam<Scenario> {};

TEST_P(FaultLoop, EveryOperationFailsInTurn) {
  const Scenario& s = GetParam();
  TestFolder folder;
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  FaultFileOps ops(RealFileOps());
  auto reset = [&] {
    TestFolder::SetReadOnly(files.AircraftCfgPath, false);
    TestFolder::Put(files.AircraftCfgPath, s.aircraft);
    if (s.aircraft) TestFolder::SetReadOnly(files.AircraftCfgPath, s.readOnly);
    TestFolder::Put(files.CoreCfgPath, s.core);
    TestFolder::Put(files.TempCfgPath, std::nullopt);
  };
  reset();
  ops.FailAt(0, false);
  const MergeOutcome clean = MergeConfiguration(files, ops);
  const int calls = ops.Calls();
  ASSERT_GT(calls, 3);
  CheckRun(s, clean, ops, files);
  for (int n = 1; n <= calls + 1; ++n) {
    for (bool sticky : {false, true}) {
      SCOPED_TRACE("call " + std::to_string(n) + (sticky ? " and on" : " once"));
      reset();
      ops.FailAt(n, sticky);
      const MergeOutcome outcome = MergeConfiguration(files, ops);
      CheckRun(s, outcome, ops, files);
      if (ops.Failed().empty()) {
        EXPECT_EQ(outcome.Describe(), clean.Describe());
      }
    }
  }
}

const Scenario kScenarios[] = {
    {"BothPresent", LargeAircraft(), kCore, false},
    {"AircraftMissing", std::nullopt, kCore, false},
    {"CoreMissing", LargeAircraft(), std::nullopt, false},
    {"AircraftReadOnly", LargeAircraft(), kCore, true},
};

INSTANTIATE_TEST_SUITE_P(Merge, FaultLoop, ::testing::ValuesIn(kScenarios),
                         [](const auto& param) { return std::string(param.param.name); });

// --backup with every file operation failing in turn, once and from then on.
// A run that fails leaves aircraft.cfg and aircraft.cfg.bak as they were; one
// that succeeds leaves the merge and the text it replaced. Only when putting
// the earlier backup back fails too does it stay set aside, as the outcome
// says. Whatever happened, a restore afterwards puts back a text from
// before the merge, and the earlier backup when the run failed.
struct BackupScenario {
  const char* name;
  Bytes earlier;  // aircraft.cfg.bak before the run
  Bytes core;
  bool readOnly;  // aircraft.cfg
};

void PrintTo(const BackupScenario& s, std::ostream* out) { *out << s.name; }

const std::string kOldAircraft = "[fltsim.0]\r\ntitle=Old\r\n[General]\r\natc_type=OLD\r\n";
const std::string kEarlierBackup = "[General]\r\natc_type=EARLIEST\r\n";

// Both files after one faulty run, as its outcome says.
void CheckBackupFiles(const BackupScenario& s, const MergeOutcome& outcome, bool deleteFailed,
                      const ConfigFileSet& files) {
  const std::string bak = files.AircraftCfgPath + ".bak";
  const Bytes aircraft = TestFolder::Get(files.AircraftCfgPath);
  const Bytes backup = TestFolder::Get(bak);
  if (outcome.Succeeded()) {
    EXPECT_EQ(aircraft, model::Merge(kOldAircraft, *s.core));
    EXPECT_EQ(backup, kOldAircraft);
  } else if (outcome.earlierBackup.empty()) {
    EXPECT_EQ(aircraft, kOldAircraft) << outcome.Describe();
    EXPECT_TRUE(backup == s.earlier || (deleteFailed && backup == kOldAircraft))
        << outcome.Describe();
  } else {  // the earlier backup set aside, and the new one gone when it could go
    EXPECT_EQ(aircraft, kOldAircraft) << outcome.Describe();
    EXPECT_EQ(TestFolder::Get(bak + ".old"), s.earlier);
    EXPECT_TRUE(!backup || backup == kOldAircraft);
  }
}

// ... and no temp left, nor the earlier backup set aside, unless a removal
// failed or the outcome names it.
void CheckBackupRun(const BackupScenario& s, const MergeOutcome& outcome, const FaultFileOps& ops,
                    const ConfigFileSet& files) {
  const std::string bak = files.AircraftCfgPath + ".bak";
  const bool deleteFailed = Contains(ops.Failed(), "Delete");
  CheckBackupFiles(s, outcome, deleteFailed, files);
  for (const std::string& temp : {files.TempCfgPath, bak + ".tmp"}) {
    EXPECT_TRUE(!TestFolder::Get(temp) || deleteFailed) << temp << ": " << outcome.Describe();
  }
  if (outcome.earlierBackup.empty()) {
    EXPECT_TRUE(!TestFolder::Get(bak + ".old") || deleteFailed) << outcome.Describe();
  }
}

// A restore afterwards, without faults: a text from before the merge.
void CheckRestoreAfter(const BackupScenario& s, const MergeOutcome& outcome,
                       const ConfigFileSet& files) {
  TestFolder::SetReadOnly(files.AircraftCfgPath, false);
  const MergeOutcome restored = RestoreBackup(files, RealFileOps());
  const Bytes aircraft = TestFolder::Get(files.AircraftCfgPath);
  if (outcome.Succeeded()) {
    EXPECT_EQ(aircraft, kOldAircraft) << restored.Describe();
  } else if (s.earlier && outcome.earlierBackup.empty()) {
    EXPECT_EQ(aircraft, s.earlier) << restored.Describe();
  } else {
    EXPECT_TRUE(aircraft == kOldAircraft || aircraft == s.earlier) << restored.Describe();
  }
}

class BackupFaultLoop : public ::testing::TestWithParam<BackupScenario> {};

TEST_P(BackupFaultLoop, EveryOperationFailsInTurn) {
  const BackupScenario& s = GetParam();
  TestFolder folder;
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  const std::string bak = files.AircraftCfgPath + ".bak";
  FaultFileOps ops(RealFileOps());
  MergeOptions options;
  options.backup = true;
  const auto reset = [&] {
    for (const char* name : {".tmp", ".bak.tmp", ".bak.old"}) {
      TestFolder::Put(files.AircraftCfgPath + name, std::nullopt);
    }
    TestFolder::SetReadOnly(files.AircraftCfgPath, false);
    TestFolder::Put(files.AircraftCfgPath, kOldAircraft);
    TestFolder::SetReadOnly(files.AircraftCfgPath, s.readOnly);
    TestFolder::Put(bak, s.earlier);
    TestFolder::Put(files.CoreCfgPath, s.core);
    TestFolder::Put(files.TempCfgPath, std::nullopt);
  };
  files::ForEachFault(ops, reset, [&](const std::string& fault) {
    SCOPED_TRACE(fault);
    const MergeOutcome outcome = RunMerge(files, ops, options).outcome;
    if (ops.Failed().empty()) {
      EXPECT_EQ(outcome.Succeeded(), s.core && !s.readOnly) << outcome.Describe();
    }
    CheckBackupRun(s, outcome, ops, files);
    CheckRestoreAfter(s, outcome, files);
  });
}

const BackupScenario kBackupScenarios[] = {
    {"EarlierBackup", kEarlierBackup, kCore, false},
    {"NoEarlierBackup", std::nullopt, kCore, false},
    {"CoreMissing", kEarlierBackup, std::nullopt, false},
    {"AircraftReadOnly", kEarlierBackup, kCore, true},
};

INSTANTIATE_TEST_SUITE_P(Backup, BackupFaultLoop, ::testing::ValuesIn(kBackupScenarios),
                         [](const auto& param) { return std::string(param.param.name); });

// Every allocation of a merge fails in turn, once and from then on: the merge
// still returns, aircraft.cfg holds its old bytes or the new ones as the
// outcome says, and neither the temp nor the lock file is left behind. With
// --backup, the backup is the replaced text after a rebuild and the earlier
// one otherwise.
TEST(OutOfMemory, EveryAllocationFailsInTurn) {
  TestFolder folder;
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  const std::string bak = files.AircraftCfgPath + ".bak";
  TestFolder::Put(files.CoreCfgPath, kCore);
  for (const bool backup : {false, true}) {
    // A backup's steps allocate the same whatever the size.
    const std::string aircraft = backup ? kOldAircraft : LargeAircraft();
    const std::string merged = model::Merge(aircraft, kCore);
    MergeOptions options;
    options.backup = backup;
    long allocations = 0;
    {
      TestFolder::Put(files.AircraftCfgPath, aircraft);
      files::FailingAllocations counting(files::FailingAllocations::kNone);
      RunMerge(files, RealFileOps(), options);
      allocations = counting.Seen();
    }
    ASSERT_GT(allocations, 3);
    for (long n = 1; n <= allocations; ++n) {
      for (bool sticky : {false, true}) {
        SCOPED_TRACE("allocation " + std::to_string(n) + (sticky ? " and on" : " once") +
                     (backup ? ", --backup" : ""));
        TestFolder::Put(files.AircraftCfgPath, aircraft);
        TestFolder::Put(bak, kEarlierBackup);
        bool rebuilt = false;
        {
          files::FailingAllocations failing(
              sticky ? files::FailingAllocations::kNthOnward : files::FailingAllocations::kOnlyNth,
              n);
          rebuilt = RunMerge(files, RealFileOps(), options).outcome.Succeeded();
        }
        const std::optional<std::string> after = TestFolder::Get(files.AircraftCfgPath);
        ASSERT_TRUE(after == aircraft || after == merged);
        EXPECT_EQ(rebuilt, after == merged);
        const bool backedUp = backup && rebuilt;
        EXPECT_EQ(TestFolder::Get(bak), backedUp ? aircraft : kEarlierBackup);
        for (const std::string& left :
             {files.TempCfgPath, files.AircraftCfgPath + ".lock", bak + ".tmp", bak + ".old"}) {
          EXPECT_EQ(TestFolder::Get(left), std::nullopt) << left;
        }
      }
    }
  }
}

// Each failure names the file and what failed.
TEST(FaultOutcome, NamesTheFileAndTheFailedStep) {
  TestFolder folder;
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  TestFolder::Put(files.AircraftCfgPath, std::string("A\n[General]\n"));
  TestFolder::Put(files.CoreCfgPath, std::string("C\n"));
  FaultFileOps ops(RealFileOps());
  // Calls: 1 resolve aircraft.cfg for the lock's name, 2 lock, 3 to 6 clear
  // leftovers (a restore's temp, a backup's temp, an earlier backup set
  // aside), 7 resolve aircraft.cfg again for the temp, 8 inspect it for its
  // permission bits, 9 delete a leftover temp, 10 create the temp, 11 open
  // aircraft, 12 read, 13 close aircraft, 14 open core, 15 read, 16 read
  // (end), 17 close core, 18 write, 19 sync, 20 inspect aircraft, 21 replace
  // (which closes the temp).
  const std::string lockPath = files.AircraftCfgPath + ".lock";
  const struct {
    int call;
    const std::string& path;
    const char* action;
  } kSteps[] = {
      {2, lockPath, "could not be locked"},
      {7, files.AircraftCfgPath, "is a link that could not be followed"},
      {10, files.TempCfgPath, "could not be created"},
      {11, files.AircraftCfgPath, "could not be opened"},
      {12, files.AircraftCfgPath, "could not be read"},
      {13, files.AircraftCfgPath, "could not be closed"},
      {14, files.CoreCfgPath, "could not be opened"},
      {15, files.CoreCfgPath, "could not be read"},
      {18, files.TempCfgPath, "could not be written"},
      {19, files.TempCfgPath, "could not be flushed to disk"},
      {20, files.AircraftCfgPath, "could not be replaced"},
      {21, files.AircraftCfgPath, "could not be replaced"},
  };
  for (const auto& step : kSteps) {
    TestFolder::Put(files.AircraftCfgPath, std::string("A\n[General]\n"));
    ops.FailAt(step.call, false);
    const MergeOutcome outcome = MergeConfiguration(files, ops);
    EXPECT_FALSE(outcome.Succeeded()) << step.call;
    EXPECT_EQ(outcome.Describe(), step.path + ": " + step.action + " (injected fault)");
  }
}

}  // namespace
}  // namespace merge
