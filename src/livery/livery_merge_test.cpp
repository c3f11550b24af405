// The liveries through a merge, case by case: the exact bytes of the result
// with and without --keep-liveries, and the exact warnings (what is wrong
// with the result's liveries, and each livery of the old file it lacks); and
// a merge that carries liveries over holds aircraft.cfg to its old bytes or
// the whole result whatever file operation fails.
#include "livery/livery_merge.h"

#include <gtest/gtest.h>

#include <string>

#include "files/testing/fault_file_ops.h"
#include "files/testing/memory_file_ops.h"
#include "merge/merge.h"

namespace merge {
namespace {

// The files live only in MemoryFileOps, so the folder need not exist on disk.
const ConfigFileSet kFiles = ConfigFileSetIn("plane/");
const std::string kCore = "[General]\r\natc_type=NEW\r\n";

struct MergeCase {
  const char* name;
  std::string aircraft;
  std::string core;
  std::string merged;    // the result without --keep-liveries
  std::string warnings;  // FILE:LINE: message, one a line
  // With --keep-liveries; none: the same as without.
  std::string kept = "";
  // Read only when kept is not empty. A case that sets this alone is still compared with warnings
  // in both modes.
  std::string keptWarnings = "";
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by it instead of
// dumping the struct's bytes.
void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.name; }

std::string Lines(const std::vector<Finding>& findings) {
  std::string lines;
  for (const Finding& finding : findings) {
    lines += std::string(FileName(finding.source)) + ":" + std::to_string(finding.line) + ": " +
             finding.message + "\n";
  }
  return lines;
}

struct MergeRun {
  MergeReport report;
  std::string result;
  std::string warnings;
};

// The merge works through ops, while what it left behind is read straight from memory. The two are
// one object in a plain run. When ops injects faults, the reading back neither fails nor adds to
// the calls it counts.
MergeRun Merge(files::FileOps& ops, files::MemoryFileOps& memory, bool keep,
               size_t blockSize = 4096) {
  LiveryMerge liveries(kFiles, ops, keep);
  MergeOptions options;
  // The lambda holds liveries by reference, so liveries has to outlive RunMerge; its findings are
  // asked for only after that.
  options.addToHead = [&](TextWriter& out) { return liveries.AddToHead(out); };
  options.blockSize = blockSize;
  MergeRun run;
  run.report = RunMerge(kFiles, ops, options);
  // Taken after a failed merge too, since the fault test has to see what aircraft.cfg holds then.
  run.result = memory.Get(kFiles.AircraftCfgPath);
  if (run.report.outcome.Succeeded()) {
    run.warnings = Lines(liveries.ResultFindings(memory)) + Lines(liveries.Dropped());
  }
  return run;
}

// Starts with a blank and ends with a line end, so that it can follow a livery's description
// directly and the next warning can follow it.
const std::string kDropped =
    " is dropped by the merge: it stands after [General], which core.cfg replaces "
    "(--keep-liveries carries it over)\n";

// EveryOperationFailsInTurn takes the entry at index 2, so that entry must stay third and keep a
// kept text that differs from merged. Carried liveries are numbered on from those in the head:
// with [fltsim.0] and [FLTSIM.1] there, [ FltSim.7 ] becomes 2 and [fltsim.-1] becomes 3. One
// blank line sets them apart from what stands before and after, except at the start of the file. A
// head that ends inside a line first gets the line end it lacks, hence the two line ends after the
// 254 letters.
const MergeCase kMergeCases[] = {
    {"liveries ahead of [General]",
     "[fltsim.0]\r\ntitle=A\r\n\r\n[fltsim.1]\r\ntitle=B\r\n\r\n[General]\r\natc_type=OLD\r\n",
     kCore, "[fltsim.0]\r\ntitle=A\r\n\r\n[fltsim.1]\r\ntitle=B\r\n\r\n" + kCore, ""},
    {"the newer generation: every livery after [GENERAL], no last line end",
     "[VERSION]\nmajor = 1\n\n[GENERAL]\natc_type = \"OLD\"\n\n[FLTSIM.0]\n"
     "title = \"Nordic\" ; name\ntexture = \"\"\n\n[FLTSIM.1]\ntitle = \"Polar\"",
     "[GENERAL]\r\natc_type = \"NEW\"\r\n",
     "[VERSION]\r\nmajor = 1\r\n\r\n[GENERAL]\r\natc_type = \"NEW\"\r\n",
     "aircraft.cfg:7: [FLTSIM.0] \"Nordic\"" + kDropped + "aircraft.cfg:11: [FLTSIM.1] \"Polar\"" +
         kDropped,
     "[VERSION]\r\nmajor = 1\r\n\r\n[FLTSIM.0]\r\ntitle = \"Nordic\" ; name\r\ntexture = "
     "\"\"\r\n\r\n"
     "[FLTSIM.1]\r\ntitle = \"Polar\"\r\n\r\n[GENERAL]\r\natc_type = \"NEW\"\r\n",
     ""},
    {"AI traffic: the liveries after the first appended at the end",
     "[Fltsim.0]\r\ntitle=AI 0\r\n\r\n[General]\r\natc_type=OLD\r\n\r\n[fltsim.1]\r\ntitle=AI 1\r\n"
     "\r\n[fltsim.2]\r\ntitle=AI 2\r\n",
     kCore, "[Fltsim.0]\r\ntitle=AI 0\r\n\r\n" + kCore,
     "aircraft.cfg:7: [fltsim.1] \"AI 1\"" + kDropped + "aircraft.cfg:10: [fltsim.2] \"AI 2\"" +
         kDropped,
     "[Fltsim.0]\r\ntitle=AI 0\r\n\r\n[fltsim.1]\r\ntitle=AI 1\r\n\r\n[fltsim.2]\r\ntitle=AI 2\r\n"
     "\r\n" +
         kCore,
     ""},
    {"a livery after [General] that core.cfg has too",
     "[fltsim.0]\ntitle=A\n[General]\natc_type=OLD\n[fltsim.1]\ntitle=B\n[fltsim.2]\n",
     "[General]\r\natc_type=NEW\r\n[fltsim.1]\r\ntitle=B\r\n",
     "[fltsim.0]\r\ntitle=A\r\n[General]\r\natc_type=NEW\r\n[fltsim.1]\r\ntitle=B\r\n",
     "aircraft.cfg:7: [fltsim.2] (no title)" + kDropped,
     "[fltsim.0]\r\ntitle=A\r\n\r\n[fltsim.1]\r\n\r\n[General]\r\natc_type=NEW\r\n[fltsim.1]\r\n"
     "title=B\r\n",
     "aircraft.cfg:7: [fltsim.1] has no title= line\n"
     "core.cfg:3: [fltsim.1] has the same number as [fltsim.1] at line 7 of aircraft.cfg; the "
     "simulator reads only one of them\n"},
    {"core.cfg with liveries of its own that clash with the head's",
     "[fltsim.0]\r\ntitle=A\r\n[fltsim.1]\r\ntitle=B\r\n[General]\r\n",
     "[General]\r\nx=1\r\n[fltsim.1]\r\ntitle=C\r\n[fltsim.2]\r\ntitle = \"a\"\r\n",
     "[fltsim.0]\r\ntitle=A\r\n[fltsim.1]\r\ntitle=B\r\n[General]\r\nx=1\r\n[fltsim.1]\r\ntitle="
     "C\r\n"
     "[fltsim.2]\r\ntitle = \"a\"\r\n",
     "core.cfg:3: [fltsim.1] has the same number as [fltsim.1] at line 3 of aircraft.cfg; the "
     "simulator reads only one of them\n"
     "core.cfg:5: [fltsim.2] \"a\" has the same title as [fltsim.0] at line 1 of aircraft.cfg; the "
     "simulator reaches only one of them\n"},
    {"renumbered after the head's own, each name as written",
     "[fltsim.0]\r\ntitle=A\r\n[FLTSIM.1]\r\ntitle=B\r\n[General]\r\natc_type=OLD\r\n"
     "  [ FltSim.7 ] ; seven\r\ntitle=Seven\r\ntexture=\r\n[fltsim.-1]\r\ntitle=Minus\r\n\r\n\r\n",
     kCore, "[fltsim.0]\r\ntitle=A\r\n[FLTSIM.1]\r\ntitle=B\r\n" + kCore,
     "aircraft.cfg:7: [FltSim.7] \"Seven\"" + kDropped + "aircraft.cfg:10: [fltsim.-1] \"Minus\"" +
         kDropped,
     "[fltsim.0]\r\ntitle=A\r\n[FLTSIM.1]\r\ntitle=B\r\n\r\n  [ FltSim.2] ; "
     "seven\r\ntitle=Seven\r\n"
     "texture=\r\n\r\n[fltsim.3]\r\ntitle=Minus\r\n\r\n" +
         kCore,
     ""},
    {"a head that ends inside a line", std::string(254, 'a') + "[General]x\n[fltsim.0]\ntitle=Z\n",
     kCore, std::string(254, 'a') + kCore, "aircraft.cfg:2: [fltsim.0] \"Z\"" + kDropped,
     std::string(254, 'a') + "\r\n\r\n[fltsim.0]\r\ntitle=Z\r\n\r\n" + kCore, ""},
    {"a section name after many blanks, an empty head",
     "[General]\n" + std::string(5000, ' ') + "[fltsim.3]\ntitle=Far\n", kCore, kCore,
     "aircraft.cfg:2: [fltsim.3] \"Far\"" + kDropped,
     std::string(5000, ' ') + "[fltsim.0]\r\ntitle=Far\r\n\r\n" + kCore, ""},
    {"no [General]: all of it is kept", "[fltsim.0]\ntitle=A\n", kCore,
     "[fltsim.0]\r\ntitle=A\r\n" + kCore, ""},
};

class MergeTable : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeTable, ExactBytesAndWarnings) {
  const MergeCase& c = GetParam();
  for (const bool keep : {false, true}) {
    // Blocks of 16 bytes split names and lines: in the first case "[fltsim.0]" and its line end
    // take 12 bytes, so the title line runs across the first boundary. The result may not depend
    // on the block size.
    for (const size_t blockSize : {16, 4096}) {
      SCOPED_TRACE((keep ? "with --keep-liveries, blocks of " : "blocks of ") +
                   std::to_string(blockSize));
      // Made anew for each pass, because a merge replaces aircraft.cfg and the next pass would
      // otherwise start from its result.
      files::MemoryFileOps memory;
      memory.Put(kFiles.AircraftCfgPath, c.aircraft);
      memory.Put(kFiles.CoreCfgPath, c.core);
      const MergeRun run = Merge(memory, memory, keep, blockSize);
      // An empty kept text means that the option changes nothing for this case.
      const bool kept = keep && !c.kept.empty();
      // Stops here on failure, as warnings are filled only by a merge that succeeded.
      ASSERT_TRUE(run.report.outcome.Succeeded()) << run.report.outcome.Describe();
      EXPECT_EQ(run.result, kept ? c.kept : c.merged);
      EXPECT_EQ(run.warnings, kept ? c.keptWarnings : c.warnings);
      // The three counts must cover the result byte for byte. In the first case that is 46 of the
      // head, none added and 25 of core.cfg. The head counts as written, not as read:
      // "[fltsim.0]\ntitle=A\n" is 19 bytes in the old file and 21 in the result, where lines end
      // in CR LF.
      EXPECT_EQ(run.report.headBytes + run.report.addedBytes + run.report.coreBytes,
                run.result.size());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Liveries, MergeTable, ::testing::ValuesIn(kMergeCases));

// Every file operation of a merge that reads the liveries (and carries them
// over) fails in turn, once and from then on: aircraft.cfg holds its old
// bytes or the whole result (with --keep-liveries never the result without
// them), and the outcome says which.
TEST(LiveryMerge, EveryOperationFailsInTurn) {
  // This case has a livery in the head and two after [General], so its results with and without
  // the liveries differ and cannot be taken for each other.
  const MergeCase& c = kMergeCases[2];
  for (const bool keep : {false, true}) {
    const std::string& result = keep ? c.kept : c.merged;
    files::MemoryFileOps memory;
    files::FaultFileOps ops(memory);
    const auto reset = [&] {
      memory.Put(kFiles.AircraftCfgPath, c.aircraft);
      // Both files are put into memory directly, so a fault still set on ops cannot touch them.
      memory.Put(kFiles.CoreCfgPath, c.core);
    };
    reset();
    ops.FailAt(0, false);
    // A run without a fault has to give the whole result first; it also shows how many operations
    // there are to fail.
    ASSERT_EQ(Merge(ops, memory, keep, 16).result, result);
    const int calls = ops.Calls();
    // The last round asks for a failure just past the final call of the clean run.
    for (int n = 1; n <= calls + 1; ++n) {
      // After a single failure the merge can still clean up; with a lasting one its later steps
      // fail as well.
      for (const bool sticky : {false, true}) {
        SCOPED_TRACE((keep ? "with --keep-liveries, call " : "call ") + std::to_string(n) +
                     (sticky ? " and on" : " once"));
        reset();
        ops.FailAt(n, sticky);
        // Small blocks make the merge read and write in more steps, which gives more places to
        // fail.
        const MergeRun run = Merge(ops, memory, keep, 16);
        ASSERT_TRUE(run.result == c.aircraft || run.result == result);
        // This holds in both directions: a merge that replaced the file may not report failure,
        // and one that left the old bytes may not report success.
        EXPECT_EQ(run.report.outcome.Succeeded(), run.result == result)
            << run.report.outcome.Describe();
      }
    }
  }
}

// More liveries after [General] than are kept in detail cannot all be
// carried over: the merge says so and changes nothing.
TEST(KeepLiveries, RefusesMoreThanItCanCarry) {
  std::string aircraft = "[fltsim.0]\ntitle=A\n[General]\n";
  for (size_t i = 1; i <= kMostLiveries; ++i) {
    aircraft += "[fltsim." + std::to_string(i) + "]\ntitle=T" + std::to_string(i) + "\n";
  }
  files::MemoryFileOps memory;
  memory.Put(kFiles.AircraftCfgPath, aircraft);
  memory.Put(kFiles.CoreCfgPath, kCore);
  const MergeRun kept = Merge(memory, memory, true);
  EXPECT_FALSE(kept.report.outcome.Succeeded());
  EXPECT_EQ(kept.report.outcome.Describe(),
            "plane/aircraft.cfg: holds more livery sections than --keep-liveries carries over (" +
                std::to_string(kMostLiveries) + ")");
  EXPECT_EQ(memory.Get(kFiles.AircraftCfgPath), aircraft);
  // Without it the merge names those it compared and counts the rest.
  const MergeRun merged = Merge(memory, memory, false);
  ASSERT_TRUE(merged.report.outcome.Succeeded());
  EXPECT_NE(merged.warnings.find("aircraft.cfg:" + std::to_string(2 * kMostLiveries + 2) +
                                 ": 1 more livery sections after [General], from this line on, " +
                                 "were not compared with the result"),
            std::string::npos);
}

}  // namespace
}  // namespace merge
