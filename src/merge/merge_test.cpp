// The merge's bytes and outcomes, case by case, on real files in a temporary
// folder and on files in memory read through small, uneven blocks.
#include "merge/merge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/file_ops_filter.h"
#include "files/testing/fault_file_ops.h"
#include "files/testing/memory_file_ops.h"
#include "files/testing/test_folder.h"
#include "livery/livery_check.h"
#include "livery/livery_edit.h"
#include "merge/testing/failed_step.h"
#include "merge/testing/text_model.h"

namespace merge {
namespace {

using files::MemoryFileOps;
using files::RealFileOps;
using files::TestFolder;

using namespace std::string_literals;
using Bytes = std::optional<std::string>;
const Bytes kMissing = std::nullopt;

const std::string kCoreCrLf = "[General]\r\nY=1\r\n";
const std::string kCoreLf = "[General]\nY=1\n";
const std::string kAircraftOld = "A\r\n[General]\r\nX\r\n";

struct ByteCase {
  const char* name;
  Bytes aircraft;  // before the merge; kMissing: no such file
  Bytes core;
  Bytes aircraftAfter;  // kMissing: still no such file
  Bytes tempAfter;      // kMissing: core_tmp.cfg gone (or never made)
  const char* failure;  // nullptr: rebuilt; else the file and the step that failed
};

void PrintTo(const ByteCase& c, std::ostream* out) { *out << c.name; }

std::string Repeat(char byte, size_t count) { return std::string(count, byte); }

const ByteCase kByteCases[] = {
    {"head and core, CR LF", "A\r\nB\r\n[General]\r\nX\r\n"s, kCoreCrLf,
     "A\r\nB\r\n[General]\r\nY=1\r\n"s, kMissing, nullptr},
    {"head and core, LF", "A\nB\n[General]\nX\n"s, kCoreLf, "A\r\nB\r\n[General]\r\nY=1\r\n"s,
     kMissing, nullptr},
    {"first line stops", "[General]\r\nX\r\n"s, kCoreLf, kCoreCrLf, kMissing, nullptr},
    {"empty aircraft.cfg", ""s, kCoreLf, kCoreCrLf, kMissing, nullptr},
    {"Ctrl-Z first in aircraft.cfg",
     "\x1a"
     "A\r\n"s,
     kCoreLf, kCoreCrLf, kMissing, nullptr},
    {"Ctrl-Z ends aircraft.cfg",
     "A\r\nB\x1a"
     "C\r\n[General]\r\n"s,
     kCoreLf, "A\r\nB[General]\r\nY=1\r\n"s, kMissing, nullptr},
    {"Ctrl-Z ends core.cfg", "A\n"s,
     "[General]\nY\x1a"
     "Z\n"s,
     "A\r\n[General]\r\nY"s, kMissing, nullptr},
    {"no stop line, last line open", "A\r\nB"s, "C\r\nD\r\n"s, "A\r\nBC\r\nD\r\n"s, kMissing,
     nullptr},
    {"core.cfg without last LF", "A\n[General]\n"s, "[General]\nY"s, "A\r\n[General]\r\nY"s,
     kMissing, nullptr},
    {"empty core.cfg", "A\nB\n[General]\nX\n"s, ""s, "A\r\nB\r\n"s, kMissing, nullptr},
    {"lone CR dropped", "a\rb\n[General]\n"s, ""s, "ab\r\n"s, kMissing, nullptr},
    {"CR-only line ends make one line", "A\r[General]\rX\r"s, "C\n"s, "A[General]XC\r\n"s, kMissing,
     nullptr},
    {"percent signs", "Load=100%\r\n%s%n%%\r\n[General]\r\n"s, "P=5%\r\n"s,
     "Load=100%\r\n%s%n%%\r\nP=5%\r\n"s, kMissing, nullptr},
    {"zero bytes copied", "A\0B\r\n[General]\r\n"s, "C\0\r\n"s, "A\0B\r\nC\0\r\n"s, kMissing,
     nullptr},
    {"line of 254 bytes then stop line", Repeat('a', 254) + "\n[General]\n", "C\n"s,
     Repeat('a', 254) + "\r\nC\r\n", kMissing, nullptr},
    {"stop prefix 254 bytes into a line", Repeat('a', 254) + "[General]tail\nX\n", "C\n"s,
     Repeat('a', 254) + "C\r\n", kMissing, nullptr},
    {"stop prefix 508 bytes into a line", Repeat('b', 508) + "{GENERAL}\n", "C\n"s,
     Repeat('b', 508) + "C\r\n", kMissing, nullptr},
    {"stop prefix 253 bytes into a line is no stop", Repeat('a', 253) + "[General]\n", "C\n"s,
     Repeat('a', 253) + "[General]\r\nC\r\n", kMissing, nullptr},
    {"254 bytes counted after CR removal",
     Repeat('a', 200) + "\r\r\r" + Repeat('a', 54) + "[General]\n", "C\n"s,
     Repeat('a', 254) + "C\r\n", kMissing, nullptr},
    {"aircraft.cfg missing", kMissing, "[General]\nY=1\n"s, kMissing, kCoreCrLf,
     "aircraft.cfg: could not be opened"},
    {"both missing", kMissing, kMissing, kMissing, ""s, "aircraft.cfg: could not be opened"},
    {"core.cfg missing", "A\n[General]\nX\n"s, kMissing, "A\n[General]\nX\n"s, kMissing,
     "core.cfg: could not be opened"},
};

class ByteCaseTest : public ::testing::TestWithParam<ByteCase> {};

TEST_P(ByteCaseTest, RealFiles) {
  const ByteCase& c = GetParam();
  TestFolder folder;
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  TestFolder::Put(files.AircraftCfgPath, c.aircraft);
  TestFolder::Put(files.CoreCfgPath, c.core);
  const MergeOutcome outcome = MergeConfiguration(files);
  EXPECT_TRUE(EndedAs(outcome, files.ExeDir, c.failure));
  EXPECT_EQ(TestFolder::Get(files.AircraftCfgPath), c.aircraftAfter);
  EXPECT_EQ(TestFolder::Get(files.TempCfgPath), c.tempAfter);
  EXPECT_EQ(TestFolder::Get(files.CoreCfgPath), c.core);
}

// Block edges and short reads fall everywhere; the bytes must not change.
TEST_P(ByteCaseTest, SmallBlocksAndShortReads) {
  const ByteCase& c = GetParam();
  const ConfigFileSet files = ConfigFileSetIn("mem/");
  for (size_t blockSize : {16, 17, 31, 255, 4096}) {
    for (size_t readLimit : {0, 1, 7}) {
      MemoryFileOps ops;
      ops.SetReadLimit(readLimit);
      if (c.aircraft) ops.Put(files.AircraftCfgPath, *c.aircraft);
      if (c.core) ops.Put(files.CoreCfgPath, *c.core);
      MergeOptions options;
      options.blockSize = blockSize;
      const MergeOutcome outcome = RunMerge(files, ops, options).outcome;
      SCOPED_TRACE("block " + std::to_string(blockSize) + ", read " + std::to_string(readLimit));
      EXPECT_TRUE(EndedAs(outcome, files.ExeDir, c.failure));
      EXPECT_EQ(ops.Exists(files.AircraftCfgPath), c.aircraftAfter.has_value());
      if (c.aircraftAfter) {
        EXPECT_EQ(ops.Get(files.AircraftCfgPath), *c.aircraftAfter);
      }
      if (c.tempAfter) {
        EXPECT_EQ(ops.Get(files.TempCfgPath), *c.tempAfter);
      }
      EXPECT_EQ(ops.Exists(files.TempCfgPath), c.tempAfter.has_value());
    }
  }
}

std::string CaseName(const ::testing::TestParamInfo<ByteCase>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Merge, ByteCaseTest, ::testing::ValuesIn(kByteCases), CaseName);

// The expected bytes above were written by hand; the model must agree.
TEST(ByteCases, ModelAgrees) {
  for (const ByteCase& c : kByteCases) {
    if (c.failure == nullptr) {
      EXPECT_EQ(model::Merge(*c.aircraft, *c.core), *c.aircraftAfter) << c.name;
    }
  }
}

// Which first lines end the head: the bytes that pass are fixed per position.
TEST(StopLine, Variants) {
  const struct {
    std::string line;
    bool stops;
  } kLines[] = {
      {"[General]", true},          {"[general]", true},     {"[GENERAL]", true},
      {"{General}", true},          {"[General}", true},     {"[General]x", true},
      {"[General] ; engine", true}, {"{gEnErAl]", true},     {" [General]", false},
      {"\t[General]", false},       {"[Genera", false},      {"[General", false},
      {"[Gen\0ral]"s, false},       {"\xfbgeneral]", false}, {"[General)", false},
      {"[Generał]", false},         {"(General]", false},    {"[Generalx", false},
  };
  const ConfigFileSet files = ConfigFileSetIn("mem/");
  for (const auto& entry : kLines) {
    MemoryFileOps ops;
    ops.Put(files.AircraftCfgPath, "A\r\n" + entry.line + "\r\nB\r\n");
    ops.Put(files.CoreCfgPath, "C\r\n");
    ASSERT_TRUE(MergeConfiguration(files, ops).Succeeded());
    const std::string expected =
        entry.stops ? "A\r\nC\r\n" : "A\r\n" + entry.line + "\r\nB\r\nC\r\n";
    EXPECT_EQ(ops.Get(files.AircraftCfgPath), expected) << entry.line;
  }
}

// A second run keeps the result when the head ended with a line end and
// core.cfg begins with the stop line; core lines ahead of it pile up.
TEST(SecondRun, KeepsOrGrowsAsTheRulesSay) {
  const struct {
    std::string core;
    std::string afterSecond;
  } kRuns[] = {
      {"[General]\nY\n", "A\r\n[General]\r\nY\r\n"},
      {"", "A\r\n"},
      {"; core\n[General]\nY\n", "A\r\n; core\r\n; core\r\n[General]\r\nY\r\n"},
      {"K\n", "A\r\nK\r\nK\r\n"},
  };
  for (const auto& run : kRuns) {
    TestFolder folder;
    const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
    TestFolder::Put(files.AircraftCfgPath, "A\r\n[General]\r\nX\r\n"s);
    TestFolder::Put(files.CoreCfgPath, run.core);
    EXPECT_TRUE(MergeConfiguration(files).Succeeded());
    EXPECT_TRUE(MergeConfiguration(files).Succeeded());
    EXPECT_EQ(TestFolder::Get(files.AircraftCfgPath), run.afterSecond) << run.core;
  }
}

// A core_tmp.cfg left by an earlier run is emptied and used; one that cannot
// be created (a folder stands in its way) stops the merge before anything is
// opened.
TEST(TempFile, StaleOneIsReusedAndBlockedOneStopsTheMerge) {
  TestFolder folder;
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  TestFolder::Put(files.AircraftCfgPath, "A\n[General]\n"s);
  TestFolder::Put(files.CoreCfgPath, "C\n"s);
  TestFolder::Put(files.TempCfgPath, Repeat('z', 10000));
  EXPECT_TRUE(MergeConfiguration(files).Succeeded());
  EXPECT_EQ(TestFolder::Get(files.AircraftCfgPath), "A\r\nC\r\n");

  std::filesystem::create_directory(files.TempCfgPath);
  const MergeOutcome outcome = MergeConfiguration(files);
  EXPECT_TRUE(TellsOf(outcome.Describe(), files.TempCfgPath + ": could not be created"));
  EXPECT_EQ(TestFolder::Get(files.AircraftCfgPath), "A\r\nC\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(files.TempCfgPath));
}

TEST(ReadOnlyAircraft, IsLeftAsItWasAndTheTempFileGoes) {
  TestFolder folder;
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  TestFolder::Put(files.AircraftCfgPath, "A\n[General]\nX\n"s);
  TestFolder::Put(files.CoreCfgPath, "C\n"s);
  TestFolder::SetReadOnly(files.AircraftCfgPath, true);
  const MergeOutcome outcome = MergeConfiguration(files);
  EXPECT_EQ(outcome.Describe(), files.AircraftCfgPath + ": is read-only");
  EXPECT_EQ(TestFolder::Get(files.AircraftCfgPath), "A\n[General]\nX\n");
  EXPECT_EQ(TestFolder::Get(files.TempCfgPath), kMissing);
}

TEST(Permissions, ReplacedFileKeepsTheOldBits) {
  namespace fs = std::filesystem;
  TestFolder folder;
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  TestFolder::Put(files.AircraftCfgPath, "A\n"s);
  TestFolder::Put(files.CoreCfgPath, "C\n"s);
  fs::permissions(files.AircraftCfgPath,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const fs::perms before = fs::status(files.AircraftCfgPath).permissions();
  ASSERT_TRUE(MergeConfiguration(files).Succeeded());
  EXPECT_EQ(fs::status(files.AircraftCfgPath).permissions(), before);
}

TEST(EmptyPaths, CountAsFilesThatCannotBeOpened) {
  ConfigFileSet files;  // all empty
  EXPECT_TRUE(TellsOf(MergeConfiguration(files).Describe(), ": could not be created"));
  TestFolder folder;
  files = ConfigFileSetIn(folder.Path(""));
  files.AircraftCfgPath.clear();
  TestFolder::Put(files.CoreCfgPath, "C\n"s);
  EXPECT_TRUE(TellsOf(MergeConfiguration(files).Describe(), ": could not be opened"));
  EXPECT_EQ(TestFolder::Get(files.TempCfgPath), "C\r\n");
}

TEST(DryRun, ReportsFiguresAndChangesNothing) {
  TestFolder folder;
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  TestFolder::Put(files.AircraftCfgPath, "A\nBB\n[General]\nX\n"s);
  TestFolder::Put(files.CoreCfgPath, "[General]\nY=1\n"s);
  MergeOptions options;
  options.dryRun = true;
  const MergeReport report = RunMerge(files, RealFileOps(), options);
  EXPECT_TRUE(report.outcome.Succeeded()) << report.outcome.Describe();
  EXPECT_EQ(report.headBytes, 7u);  // "A\r\nBB\r\n"
  EXPECT_TRUE(report.headStopped);
  EXPECT_EQ(report.stopLine, 3u);
  EXPECT_EQ(report.coreBytes, 16u);
  EXPECT_EQ(TestFolder::Get(files.AircraftCfgPath), "A\nBB\n[General]\nX\n");
  EXPECT_EQ(TestFolder::Get(files.TempCfgPath), kMissing);

  TestFolder::Put(files.CoreCfgPath, kMissing);
  EXPECT_TRUE(TellsOf(RunMerge(files, RealFileOps(), options).outcome.Describe(),
                      files.CoreCfgPath + ": could not be opened"));
  EXPECT_EQ(TestFolder::Get(files.TempCfgPath), kMissing);
}

// Refuses to let the paths that end in `suffix` be written, as a folder the
// user may not write or a file another program holds would.
class RefusesWrites : public files::FileOpsFilter {
 public:
  RefusesWrites(files::FileOps& inner, std::string suffix, Status refusal)
      : FileOpsFilter(inner), suffix_(std::move(suffix)), refusal_(std::move(refusal)) {}
  Status Check(const char* /*call*/) override { return Status(); }
  Status CheckWritable(const std::string& path) override {
    const bool refused = path.size() >= suffix_.size() &&
                         path.compare(path.size() - suffix_.size(), suffix_.size(), suffix_) == 0;
    return refused ? refusal_ : FileOpsFilter::CheckWritable(path);
  }

 private:
  std::string suffix_;
  Status refusal_;
};

// The names in `folder` and what each holds, to tell that nothing changed.
std::map<std::string, Bytes> Contents(const std::string& folder) {
  std::map<std::string, Bytes> contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    contents[entry.path().filename().string()] = TestFolder::Get(entry.path().string());
  }
  return contents;
}

struct WouldFail {
  const char* name;
  bool backup;
  std::function<void(const ConfigFileSet&)> make;  // on real files
  const char* refused;                             // CheckWritable refuses paths ending so
  Status refusal;
  const char* reason;  // the dry run's line, after the folder
  // Where the real files show it (not just an injected refusal): the file
  // and the step a real run fails at.
  const char* runFailure;
};

// A dry run says why a run would fail, changing nothing, for what can be
// known without writing: the folder of the temp or of the backup may not be
// written, aircraft.cfg or its backup is held by another program or
// read-only, a folder is where a temp or a backup must go. Where the real
// files show it, a real run fails too, at that file, and changes nothing.
TEST(DryRun, SaysWhyTheRunWouldFailAndChangesNothing) {
  const Status denied = Status::IOError("Permission denied");
  const Status held = Status::Busy("Sharing violation");
  const auto folderAt = [](const char* name) {
    return [name](const ConfigFileSet& files) {
      std::filesystem::remove(files.ExeDir + name);
      std::filesystem::create_directory(files.ExeDir + name);
    };
  };
  const auto readOnly = [](const char* name) {
    return [name](const ConfigFileSet& files) {
      TestFolder::Put(files.ExeDir + name, "read-only"s);
      TestFolder::SetReadOnly(files.ExeDir + name, true);
    };
  };
  const auto nothing = [](const ConfigFileSet&) {};
  const WouldFail kCases[] = {
      {"folder of the temp not writable", false, nothing, "core_tmp.cfg", denied,
       "core_tmp.cfg: could not be created (Permission denied)", nullptr},
      {"aircraft.cfg held", false, nothing, "aircraft.cfg", held,
       "aircraft.cfg: could not be replaced (Sharing violation)", nullptr},
      {"folder of the backup not writable", true, nothing, ".bak.tmp", denied,
       "aircraft.cfg.bak.tmp: could not be created (Permission denied)", nullptr},
      {"backup held", true, nothing, ".bak", held,
       "aircraft.cfg.bak: could not be replaced (Sharing violation)", nullptr},
      {"aircraft.cfg read-only", false, readOnly("aircraft.cfg"), "", Status(),
       "aircraft.cfg: is read-only", "aircraft.cfg: is read-only"},
      {"a folder at the temp", false, folderAt("core_tmp.cfg"), "", Status(),
       "core_tmp.cfg: could not be created (is a folder)", "core_tmp.cfg: could not be created"},
      {"backup read-only", true, readOnly("aircraft.cfg.bak"), "", Status(),
       "aircraft.cfg.bak: is read-only", "aircraft.cfg.bak: is read-only"},
      {"a folder at the backup", true, folderAt("aircraft.cfg.bak"), "", Status(),
       "aircraft.cfg.bak: is not a regular file", "aircraft.cfg.bak: is not a regular file"},
      // The run finds it when the backup cannot go aside.
      {"a folder where the earlier backup goes aside", true, folderAt("aircraft.cfg.bak.old"), "",
       Status(), "aircraft.cfg.bak.old: could not be replaced (is a folder)",
       "aircraft.cfg.bak: could not be replaced"},
  };
  for (const WouldFail& c : kCases) {
    SCOPED_TRACE(c.name);
    TestFolder folder;
    const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
    TestFolder::Put(files.AircraftCfgPath, kAircraftOld);
    TestFolder::Put(files.CoreCfgPath, kCoreCrLf);
    TestFolder::Put(files.AircraftCfgPath + ".bak", "an earlier backup"s);
    c.make(files);
    const auto before = Contents(files.ExeDir);
    RefusesWrites ops(RealFileOps(), c.refused, c.refusal);
    MergeOptions options;
    options.dryRun = true;
    options.backup = c.backup;
    EXPECT_EQ(RunMerge(files, ops, options).outcome.Describe(), files.ExeDir + c.reason);
    EXPECT_EQ(Contents(files.ExeDir), before);
    if (c.runFailure != nullptr) {
      options.dryRun = false;
      EXPECT_TRUE(
          EndedAs(RunMerge(files, RealFileOps(), options).outcome, files.ExeDir, c.runFailure));
      EXPECT_EQ(TestFolder::Get(files.AircraftCfgPath), before.at("aircraft.cfg"));
    }
  }
}

// The backup is aircraft.cfg byte for byte, whatever bytes it holds; without
// aircraft.cfg there is nothing to keep and the earlier backup stays.
TEST(Backup, CopiesExactBytesAndLeavesNoTemporaryFile) {
  TestFolder folder;
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  const std::string to = files.AircraftCfgPath + ".bak";
  const std::string bytes = "A\r\nB\n\x1a\0tail"s + Repeat('q', 300000);
  TestFolder::Put(files.AircraftCfgPath, bytes);
  TestFolder::Put(files.CoreCfgPath, kCoreCrLf);
  TestFolder::Put(to, "older backup"s);
  MergeOptions options;
  options.backup = true;
  EXPECT_TRUE(RunMerge(files, RealFileOps(), options).outcome.Succeeded());
  EXPECT_EQ(TestFolder::Get(to), bytes);
  EXPECT_EQ(TestFolder::Get(to + ".tmp"), kMissing);
  EXPECT_EQ(TestFolder::Get(to + ".old"), kMissing);
  TestFolder::Put(files.AircraftCfgPath, kMissing);
  EXPECT_TRUE(TellsOf(RunMerge(files, RealFileOps(), options).outcome.Describe(),
                      files.AircraftCfgPath + ": could not be opened"));
  EXPECT_EQ(TestFolder::Get(to), bytes);
}

// A read-only backup is left alone like a read-only aircraft.cfg, and then
// nothing changes.
TEST(Backup, ReadOnlyBackupIsRefusedAndNothingChanges) {
  TestFolder folder;
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  TestFolder::Put(files.AircraftCfgPath, kAircraftOld);
  TestFolder::Put(files.CoreCfgPath, kCoreCrLf);
  const std::string backup = files.AircraftCfgPath + ".bak";
  TestFolder::Put(backup, std::string("an older backup"));
  TestFolder::SetReadOnly(backup, true);
  MergeOptions options;
  options.backup = true;
  const MergeOutcome outcome = RunMerge(files, RealFileOps(), options).outcome;
  EXPECT_EQ(outcome.Describe(), backup + ": is read-only");
  EXPECT_EQ(TestFolder::Get(backup), "an older backup");
  EXPECT_EQ(TestFolder::Get(files.AircraftCfgPath), kAircraftOld);
  EXPECT_EQ(TestFolder::Get(backup + ".tmp"), std::nullopt);
}

// A run that did not get the lock says why, and changes nothing.
void ExpectLockFailedUnchanged(const MergeOutcome& outcome, const ConfigFileSet& files,
                               const std::string& cause) {
  EXPECT_EQ(outcome.Describe(),
            files.AircraftCfgPath + ".lock: could not be locked (" + cause + ")");
  EXPECT_EQ(TestFolder::Get(files.AircraftCfgPath), kAircraftOld);
  EXPECT_EQ(TestFolder::Get(files.TempCfgPath), kMissing);
}

// Whoever holds the lock keeps a second run out; the second run gives up
// after its wait and changes nothing, and the lock file goes with its holder.
TEST(Lock, SecondRunWaitsThenGivesUpUnchanged) {
  TestFolder folder;
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  TestFolder::Put(files.AircraftCfgPath, kAircraftOld);
  TestFolder::Put(files.CoreCfgPath, kCoreCrLf);
  const std::string lockPath = files.AircraftCfgPath + ".lock";
  std::unique_ptr<files::FileLock> held;
  ASSERT_TRUE(RealFileOps().TryLock(lockPath, &held).Ok());
  MergeOptions options;
  options.lockWaitMs = 100;
  const MergeOutcome outcome = RunMerge(files, RealFileOps(), options).outcome;
  EXPECT_TRUE(outcome.status.Busy()) << "still told apart from other failures";
  ExpectLockFailedUnchanged(outcome, files, "held by another program; gave up after 100 ms");
  held.reset();
  EXPECT_EQ(TestFolder::Get(lockPath), std::nullopt);
  EXPECT_TRUE(MergeConfiguration(files).Succeeded());
}

// Takers that try again at once, many times over, open the lock file while
// another holds it and lets it go: one that then finds the lock free on the
// file let go of must not count as holding it. The real lock of the
// platform, taken by threads: it belongs to the open file, not the process.
TEST(Lock, TakersNeverOverlapAndLeaveNothingBehind) {
  constexpr int kTakers = 3;
  constexpr int kRounds = 200;
  TestFolder folder;
  const std::string lockPath = folder.Path("aircraft.cfg.lock");
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> failures{0};
  auto taker = [&] {
    for (int round = 0; round < kRounds; ++round) {
      std::unique_ptr<files::FileLock> lock;
      Status status;
      while ((status = RealFileOps().TryLock(lockPath, &lock)).Busy()) std::this_thread::yield();
      if (!status.Ok()) {
        ++failures;
        return;
      }
      if (inside.fetch_add(1) != 0) ++overlaps;
      std::this_thread::yield();
      inside.fetch_sub(1);
    }
  };
  std::vector<std::thread> takers;
  takers.reserve(kTakers);
  for (int i = 0; i < kTakers; ++i) takers.emplace_back(taker);
  for (std::thread& thread : takers) thread.join();
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder.Root()))
      << "a lock file, or one moved aside, stayed";
}

// An aircraft.cfg and a core.cfg to merge, in the folder of `files`.
void PutOldAircraftAndCore(const ConfigFileSet& files) {
  TestFolder::Put(files.AircraftCfgPath, kAircraftOld);
  TestFolder::Put(files.CoreCfgPath, kCoreCrLf);
}

// A folder holding files at the lock's name may hold somebody's files: it
// stays as it is, and the run fails at once, saying why.
TEST(Lock, FolderHoldingFilesInTheWayStaysAndTheRunSaysWhy) {
  TestFolder folder;
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  PutOldAircraftAndCore(files);
  const std::string lockPath = files.AircraftCfgPath + ".lock";
  std::filesystem::create_directory(lockPath);
  const std::string kept = (std::filesystem::path(lockPath) / "kept.cfg").string();
  TestFolder::Put(kept, "somebody's"s);
  MergeOptions options;
  options.lockWaitMs = 0;
  ExpectLockFailedUnchanged(RunMerge(files, RealFileOps(), options).outcome, files,
                            "a folder that is not empty is in the way");
  EXPECT_EQ(TestFolder::Get(kept), "somebody's");
}

// Where the file system cannot lock at all (NFS without its lock daemon),
// the merge, the backup and the restore go on without the lock, replacing
// as atomically as ever, and the outcome says so once, failed or not.
TEST(NoLocks, MergeBackupAndRestoreGoOnAndSaySo) {
  TestFolder folder;
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  PutOldAircraftAndCore(files);
  files::FaultFileOps ops(RealFileOps());
  ops.AnswerEvery("TryLock", Status::Unsupported("No locks available"));
  const std::string lockPath = files.AircraftCfgPath + ".lock";
  const std::string warning = lockPath + ": could not be locked (No locks available)";
  MergeOptions options;
  options.backup = true;
  const MergeOutcome merged = RunMerge(files, ops, options).outcome;
  EXPECT_TRUE(merged.Succeeded()) << merged.Describe();
  EXPECT_EQ(merged.lockWarning, warning);
  EXPECT_EQ(TestFolder::Get(files.AircraftCfgPath), "A\r\n" + kCoreCrLf);
  EXPECT_EQ(TestFolder::Get(files.AircraftCfgPath + ".bak"), kAircraftOld);

  const MergeOutcome restored = RestoreBackup(files, ops);
  EXPECT_TRUE(restored.Succeeded()) << restored.Describe();
  EXPECT_EQ(restored.lockWarning, warning);
  EXPECT_EQ(TestFolder::Get(files.AircraftCfgPath), kAircraftOld);

  TestFolder::Put(files.CoreCfgPath, kMissing);
  const MergeOutcome failed = RunMerge(files, ops, MergeOptions()).outcome;
  EXPECT_TRUE(TellsOf(failed.Describe(), files.CoreCfgPath + ": could not be opened"));
  EXPECT_EQ(failed.lockWarning, warning);
  EXPECT_EQ(ops.Failed(), std::vector<std::string>(3, "TryLock")) << "once a run";
  EXPECT_EQ(TestFolder::Get(lockPath), kMissing);
}

// Removes aircraft.cfg the first time the temp is synced, as another program
// might while the merge runs.
class RemovesAircraftMidway : public files::FileOpsFilter {
 public:
  RemovesAircraftMidway(files::FileOps& inner, std::string aircraft)
      : FileOpsFilter(inner), aircraft_(std::move(aircraft)) {}
  Status Check(const char* call) override {
    if (std::string(call) == "Sync") TestFolder::Put(aircraft_, std::nullopt);
    return Status();
  }

 private:
  std::string aircraft_;
};

// An aircraft.cfg gone meanwhile is not created, and the reason says so
// (not that it is read-only).
TEST(VanishedAircraft, IsNotCreatedAndTheReasonSaysItDisappeared) {
  TestFolder folder;
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  TestFolder::Put(files.AircraftCfgPath, kAircraftOld);
  TestFolder::Put(files.CoreCfgPath, kCoreCrLf);
  RemovesAircraftMidway ops(RealFileOps(), files.AircraftCfgPath);
  const MergeOutcome outcome = MergeConfiguration(files, ops);
  EXPECT_EQ(outcome.Describe(), files.AircraftCfgPath + ": disappeared while it was being rebuilt");
  EXPECT_EQ(TestFolder::Get(files.AircraftCfgPath), kMissing);
  EXPECT_EQ(TestFolder::Get(files.TempCfgPath), kMissing);
}

// A folder (absolute, beside this test program) whose longest name, the
// backup's temp, takes `spare` units less than the system's path limit.
ConfigFileSet FolderWithRoomFor(int spare) {
  const std::string root = ExeDirOf(ExecutablePath());
  const PathLength base = MeasurePath(root + kLongestName);
  // The folder's own name, then the separator the file set adds.
  const size_t name = base.limit - base.length - 1 - spare;
  return ConfigFileSetInFolder(root + Repeat('x', name));
}

// Each mode on a folder: whether it did its job, and the message when not.
std::string RunMode(const std::string& mode, const ConfigFileSet& files, files::FileOps& ops) {
  MergeOptions options;
  options.dryRun = mode == "--dry-run";
  options.backup = mode == "--backup";
  if (mode == "--check") return CheckLiveries(files, ops).status.Message();
  if (mode == "--add" || mode == "--remove") {
    const EditReport report = mode == "--add" ? AddLiveries(files, "polar.cfg", ops, EditOptions())
                                              : RemoveLivery(files, "A", ops, EditOptions());
    return report.outcome.Succeeded() ? "" : report.outcome.Describe();
  }
  const MergeOutcome outcome =
      mode == "--restore" ? RestoreBackup(files, ops) : RunMerge(files, ops, options).outcome;
  return outcome.Succeeded() ? "" : outcome.Describe();
}

// Every mode reaches the same limit: all work on the longest folder whose
// longest name (aircraft.cfg.bak.tmp) fits the system's path limit, and all
// refuse the next longer one up front, with one message, changing nothing.
TEST(LongFolder, EveryModeStopsAtOneLengthWithOneMessage) {
  const char* const kModes[] = {"",        "--dry-run", "--backup", "--restore",
                                "--check", "--add",     "--remove"};
  for (const int spare : {0, -1}) {
    const ConfigFileSet files = FolderWithRoomFor(spare);
    std::set<std::string> messages;
    for (const char* mode : kModes) {
      MemoryFileOps ops;
      ops.Put(files.AircraftCfgPath, "[fltsim.0]\r\ntitle=A\r\n[General]\r\n"s);
      ops.Put(files.CoreCfgPath, kCoreCrLf);
      ops.Put(files.AircraftCfgPath + ".bak", kAircraftOld);
      ops.Put("polar.cfg", "[fltsim.0]\ntitle=Polar\n"s);
      const std::string message = RunMode(mode, files, ops);
      messages.insert(message);
      if (spare == 0) continue;
      EXPECT_EQ(ops.Get(files.AircraftCfgPath), "[fltsim.0]\r\ntitle=A\r\n[General]\r\n") << mode;
      EXPECT_EQ(ops.Get(files.AircraftCfgPath + ".bak"), kAircraftOld) << mode;
      EXPECT_FALSE(ops.Exists(files.TempCfgPath)) << mode;
    }
    ASSERT_EQ(messages.size(), 1u) << "spare " << spare << ": " << *messages.rbegin();
    if (spare == 0) {
      EXPECT_EQ(*messages.begin(), "");
      continue;
    }
    const PathLength longest = MeasurePath(files.ExeDir + kLongestName);
    EXPECT_EQ(*messages.begin(),
              FolderOfSet(files) + ": is too long a path for the files made in it (" +
                  kLongestName + " there would take " + std::to_string(longest.limit + 1) + " " +
                  longest.units + ", more than the " + std::to_string(longest.limit) + " " +
                  longest.units + " this system takes)");
  }
}

TEST(Describe, NamesTheFileTheActionAndTheCause) {
  EXPECT_EQ(MergeOutcome().Describe(), "aircraft.cfg rebuilt");
  MergeOutcome outcome(Status::IOError("/x/core.cfg", "could not be opened",
                                       Status::NotFound("No such file or directory")));
  EXPECT_EQ(outcome.Describe(), "/x/core.cfg: could not be opened (No such file or directory)");
  outcome.leftover = "/x/core_tmp.cfg (Permission denied)";
  EXPECT_EQ(outcome.Describe(),
            "/x/core.cfg: could not be opened (No such file or directory); could not remove "
            "/x/core_tmp.cfg (Permission denied)");
}

}  // namespace
}  // namespace merge
