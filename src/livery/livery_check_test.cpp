// The livery reading reads what a plain reading of the file reads (the whole
// file for the check; for a merge, the head it keeps and core.cfg), on
// generated inputs whose sections, stop lines, CRs and long lines fall
// across block edges; and --restore's replacement holds aircraft.cfg to its
// old bytes or the backup's whatever file operation fails.
#include "livery/livery_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <sstream>

#include "files/testing/fault_file_ops.h"
#include "files/testing/memory_file_ops.h"
#include "files/testing/test_folder.h"
#include "livery/livery_merge.h"
#include "merge/merge.h"
#include "merge/testing/failed_step.h"
#include "merge/testing/text_model.h"

namespace merge {
namespace {

using files::TestFolder;

std::string LiveryText(std::mt19937& random, size_t fragments) {
  static const char* const kFragments[] = {
      "[fltsim.0]\n",
      "[FltSim.1]\n",
      " [ fltsim.2 ] \n",
      "[fltsim.7]\n",
      "[Other]\n",
      "title=A\n",
      "Title = B\n",
      "texture=c\n",
      "texture=\n",
      "\n",
      "[General]",
      "{general}",
      "\r",
      "\x1a",
      "  [fltsim.3]\n",
      "x[fltsim.4]\n",
      "\t",
      "\xEF\xBB\xBF",
      "[fltsim.-1]\n",
      "[FLTSIM.0005]\n",
      "[fltsim\n",
      "title = \"Q ; R\" ; c\n",
      "texture=d // x\n",
      "[",
  };
  std::string text;
  std::uniform_int_distribution<size_t> pick(0, std::size(kFragments));
  for (size_t i = 0; i < fragments; ++i) {
    const size_t choice = pick(random);
    if (choice == std::size(kFragments)) {
      text.append(std::uniform_int_distribution<size_t>(1, 600)(random), ' ');  // long lines
    } else {
      text += kFragments[choice];
    }
  }
  return text;
}

// The liveries with all that the reader keeps of them, extents included.
std::string Listed(const LiveryRefs& liveries) {
  std::string listed;
  for (const Livery* each : liveries) {
    const Livery& livery = *each;
    listed += std::string(FileName(livery.source)) + ":" + std::to_string(livery.line) + "-" +
              std::to_string(livery.lastLine) + " @" + std::to_string(livery.begin) + "-" +
              std::to_string(livery.end) + " " + DescribeLivery(livery) + "\n";
  }
  return listed;
}

std::string Listed(const std::vector<Livery>& liveries) { return Listed(RefsTo(liveries)); }

// The liveries of a file, read from a plain split into lines.
std::vector<Livery> ModelLiveries(const std::string& text, Source source = Source::kAircraft) {
  LiveryReader reader;
  uint64_t number = 1;
  for (const model::ReaderLine& line : model::ReaderLines(text)) {
    reader.Line(number++, line.text, line.begin, line.end);
  }
  reader.Close();
  for (Livery& livery : reader.Liveries()) livery.source = source;
  return reader.Liveries();
}

const std::string kCoreWithLivery = "[General]\natc_type=X\n[fltsim.9]\ntitle=core\n";

// The file's bytes ahead of the piece where the merge's head stops (all of
// them when none does).
std::string RawHead(const std::string& file) {
  const std::string head = model::Head(file);
  if (head == model::Input(file)) return file;
  size_t at = 0;
  for (size_t text = 0; text < head.size(); ++at) {
    if (file[at] != '\r') ++text;
  }
  while (file[at] == '\r') ++at;
  return file.substr(0, at);
}

// The check reads the whole file, and a merge reads the head it keeps and
// core.cfg: each as a plain reading of those files' lines.
TEST(LiveryReading, ReadsWhatAPlainReadingOfTheFileReads) {
  std::mt19937 random(20261215);
  const ConfigFileSet files = ConfigFileSetIn("");
  for (int round = 0; round < 2000; ++round) {
    const std::string aircraft = LiveryText(random, random() % 60);
    files::MemoryFileOps ops;
    ops.SetReadLimit(random() % 3 == 0 ? 1 + random() % 20 : 0);
    ops.Put(files.AircraftCfgPath, aircraft);
    ops.Put(files.CoreCfgPath, kCoreWithLivery);
    const std::string whole = Listed(ModelLiveries(aircraft));
    ASSERT_EQ(Listed(CheckLiveries(files, ops).liveries), whole)
        << "round " << round << ": " << ::testing::PrintToString(aircraft);

    LiveryMerge liveries(files, ops, false);
    MergeOptions options;
    options.blockSize = 16 + random() % 600;
    options.addToHead = [&](TextWriter& out) { return liveries.AddToHead(out); };
    options.dryRun = round % 2 == 0;
    ASSERT_TRUE(RunMerge(files, ops, options).outcome.Succeeded());
    const std::string result = Listed(ModelLiveries(RawHead(aircraft))) +
                               Listed(ModelLiveries(kCoreWithLivery, Source::kCore));
    ASSERT_EQ(Listed(liveries.Result()), result)
        << "round " << round << ": " << ::testing::PrintToString(aircraft);
    if (!options.dryRun) {
      ASSERT_EQ(ops.Get(files.AircraftCfgPath), model::Merge(aircraft, kCoreWithLivery));
    }
  }
}

TEST(LiveryReading, TakesTheFileInBlocksOfAnySize) {
  const std::string text = model::WithCrLf("x\n  [fltsim.0]\ntitle=A\n" + std::string(3000, ' ') +
                                           "[fltsim.1]\n" + "[ FLTSIM.1 ]\n\t texture = c \n");
  for (size_t block = 16; block < 60; ++block) {
    files::MemoryFileOps ops;
    ops.SetReadLimit(block % 7 == 0 ? 0 : block - 15);
    ops.Put("aircraft.cfg", text);
    std::unique_ptr<files::File> file;
    ASSERT_TRUE(ops.OpenForReading("aircraft.cfg", &file).Ok());
    LineSource source(*file, block);
    LiveryReader reader;
    ReadLiveries(source, reader);
    EXPECT_EQ(Listed(reader.Liveries()), Listed(ModelLiveries(text))) << "blocks of " << block;
    EXPECT_EQ(Listed(reader.Liveries()),
              "aircraft.cfg:2-3 @3-26 [fltsim.0] \"A\" with the base textures\n"
              "aircraft.cfg:4-4 @26-3038 [fltsim.1] (no title) with the base textures\n"
              "aircraft.cfg:5-6 @3038-3068 [FLTSIM.1] (no title) with texture.c\n")
        << "blocks of " << block;
  }
}

using Bytes = std::optional<std::string>;

struct RestoreCase {
  const char* name;
  Bytes aircraft;
  Bytes backup;
  bool readOnly;
};

void PrintTo(const RestoreCase& c, std::ostream* out) { *out << c.name; }

bool Contains(const std::vector<std::string>& failed, const char* name) {
  return std::find(failed.begin(), failed.end(), name) != failed.end();
}

// After one run: aircraft.cfg holds its old bytes or the backup's, as the
// outcome says; the backup is gone only after a restore.
void CheckRestoredOrNot(const RestoreCase& c, const MergeOutcome& outcome, bool deleteFailed,
                        const ConfigFileSet& files) {
  const Bytes aircraft = TestFolder::Get(files.AircraftCfgPath);
  const Bytes backup = TestFolder::Get(files.AircraftCfgPath + ".bak");
  if (outcome.Succeeded()) {
    EXPECT_EQ(aircraft, c.backup);
    EXPECT_EQ(backup.has_value(), !outcome.leftover.empty());
    if (backup) {
      EXPECT_TRUE(deleteFailed);
    }
  } else {
    EXPECT_EQ(aircraft, c.aircraft) << outcome.Describe();
    EXPECT_EQ(backup, c.backup);
    EXPECT_TRUE(FailedInFolder(outcome, files.ExeDir));
  }
}

// ... and neither the temp nor the lock is left.
void CheckRestore(const RestoreCase& c, const MergeOutcome& outcome, const files::FaultFileOps& ops,
                  const ConfigFileSet& files) {
  const bool deleteFailed = Contains(ops.Failed(), "Delete");
  CheckRestoredOrNot(c, outcome, deleteFailed, files);
  if (!deleteFailed) {
    EXPECT_EQ(TestFolder::Get(files.AircraftCfgPath + ".tmp"), std::nullopt);
  }
  EXPECT_EQ(TestFolder::Get(files.AircraftCfgPath + ".lock"), std::nullopt);
}

class RestoreFaultLoop : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(RestoreFaultLoop, EveryOperationFailsInTurn) {
  const RestoreCase& c = GetParam();
  TestFolder folder;
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  files::FaultFileOps ops(files::RealFileOps());
  const auto reset = [&] {
    TestFolder::SetReadOnly(files.AircraftCfgPath, false);
    TestFolder::Put(files.AircraftCfgPath, c.aircraft);
    if (c.aircraft) TestFolder::SetReadOnly(files.AircraftCfgPath, c.readOnly);
    TestFolder::Put(files.AircraftCfgPath + ".bak", c.backup);
  };
  reset();
  ops.FailAt(0, false);
  const MergeOutcome clean = RestoreBackup(files, ops);
  CheckRestore(c, clean, ops, files);
  EXPECT_EQ(clean.Succeeded(), c.backup && !c.readOnly) << clean.Describe();
  const int calls = ops.Calls();
  for (int n = 1; n <= calls + 1; ++n) {
    for (const bool sticky : {false, true}) {
      SCOPED_TRACE("call " + std::to_string(n) + (sticky ? " and on" : " once"));
      reset();
      ops.FailAt(n, sticky);
      CheckRestore(c, RestoreBackup(files, ops), ops, files);
    }
  }
}

const RestoreCase kRestoreCases[] = {
    {"BothPresent", std::string(300000, 'n') + "\r\n", std::string(200000, 'o') + "\r\n", false},
    {"AircraftMissing", std::nullopt, "old\r\n", false},
    {"BackupMissing", "new\r\n", std::nullopt, false},
    {"AircraftReadOnly", "new\r\n", "old\r\n", true},
};

INSTANTIATE_TEST_SUITE_P(Restore, RestoreFaultLoop, ::testing::ValuesIn(kRestoreCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace merge
