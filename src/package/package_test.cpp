// The refresh of a package: what it writes and what it leaves, after each
// write mode of the merge and the liveries, in a dry run, with every file
// operation failing in turn; finding a package; and the check of a stale one.
#include "package/package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/testing/fault_file_ops.h"
#include "files/testing/memory_file_ops.h"
#include "livery/livery_edit.h"
#include "livery/livery_merge.h"
#include "merge/merge.h"
#include "package/manifest.h"

namespace package {
namespace {

using files::MemoryFileOps;

const char kRoot[] = "/Community/halvard-polar";
const std::string kManifestPath = std::string(kRoot) + "/manifest.json";
const std::string kLayoutPath = std::string(kRoot) + "/layout.json";
// Ends in '/', unlike kRoot, so file names are appended to it directly.
const std::string kPlane = std::string(kRoot) + "/SimObjects/Airplanes/Halvard/";
// The total counts the manifest's own bytes too. With a fixed 20 digits the manifest keeps its
// length whatever the number is, so writing the total does not make it wrong.
const std::string kManifest =
    "{\n  \"title\": \"Halvard Polar\",\n  \"total_package_size\": \"00000000000000000000\"\n}\n";
// The tests compare aircraft.cfg with this byte for byte after a restore or a removal, so its CRLF
// line ends count. The livery below has LF alone.
const std::string kAircraft =
    "[VERSION]\r\nmajor=1\r\n\r\n[fltsim.0]\r\ntitle=Factory\r\ntexture=factory\r\n\r\n"
    "[General]\r\natc_type=HALVARD\r\n";
const std::string kCore = "[General]\r\natc_type=HALVARD\r\nperformance=x\r\n";
const std::string kLivery = "[fltsim.9]\ntitle=Polar\ntexture=polar\n";

// A package as a livery installer finds it: a stale layout.json.
void PutPackage(MemoryFileOps& ops) {
  // The layout starts with an empty list, so the first refresh has to add all five files under
  // kPlane. The sizes matter as well: CheckPackage's test counts on the 6 bytes of "polar!".
  ops.Put(kManifestPath, kManifest);
  ops.Put(kLayoutPath, "{\"content\": []}");
  ops.Put(kPlane + "aircraft.cfg", kAircraft);
  ops.Put(kPlane + "core.cfg", kCore);
  ops.Put(kPlane + "texture.factory/body.dds", "factory");
  ops.Put(kPlane + "texture.polar/body.dds", "polar!");
  ops.Put(kPlane + "polar.cfg", kLivery);
}

// EXPECT and not ASSERT, because a function that returns a value cannot hold an ASSERT. A text
// that does not parse fails the test and the caller still gets a Layout.
Layout ReadLayout(MemoryFileOps& ops) {
  Layout layout;
  EXPECT_TRUE(ParseLayout(kLayoutPath, ops.Get(kLayoutPath), &layout).Ok());
  return layout;
}

// The layout.json and manifest.json that the package's files call for now.
void ExpectTrue(MemoryFileOps& ops) {
  // The expected text comes from a new walk of the files as they are now, so this holds after any
  // change and shows that both package files are current.
  Layout now;
  ASSERT_TRUE(ListPackage(ops, kRoot, &now).Ok());
  EXPECT_EQ(ops.Get(kLayoutPath), LayoutText(now));
  // The list leaves out manifest.json and layout.json, but the total includes them, so their sizes
  // are added apart from the entries.
  uint64_t total = ops.Get(kManifestPath).size() + ops.Get(kLayoutPath).size();
  for (const LayoutEntry& entry : now) total += entry.size;
  // The quotes are part of what is searched for, so that the number has to be the whole value and
  // not a piece of a longer one.
  EXPECT_NE(ops.Get(kManifestPath).find("\"" + TotalText(total) + "\""), std::string::npos)
      << ops.Get(kManifestPath);
}

std::vector<std::string> Paths(const Layout& layout) {
  std::vector<std::string> paths;
  for (const LayoutEntry& entry : layout) paths.push_back(entry.path);
  return paths;
}

// Tells whether a file was written again. Equal text could not show that, since a rewrite with the
// same bytes leaves the text equal.
std::string VersionOf(MemoryFileOps& ops, const std::string& path) {
  files::FileInfo info;
  EXPECT_TRUE(ops.Inspect(path, &info).Ok());
  return info.version;
}

TEST(RefreshPackage, WritesBothOnceAndThenNothing) {
  MemoryFileOps ops;
  PutPackage(ops);
  RefreshOptions options;
  options.listChanges = true;
  const RefreshReport first = RefreshPackage(ops, kRoot, options);
  ASSERT_TRUE(first.status.Ok()) << first.status.Message();
  EXPECT_TRUE(first.layoutWritten && first.manifestWritten);
  ExpectTrue(ops);
  EXPECT_EQ(Paths(ReadLayout(ops)),
            (std::vector<std::string>{"SimObjects/Airplanes/Halvard/aircraft.cfg",
                                      "SimObjects/Airplanes/Halvard/core.cfg",
                                      "SimObjects/Airplanes/Halvard/polar.cfg",
                                      "SimObjects/Airplanes/Halvard/texture.factory/body.dds",
                                      "SimObjects/Airplanes/Halvard/texture.polar/body.dds"}));
  // The old list was empty, so each of the five files is a change.
  EXPECT_EQ(first.changes.size(), 5u);
  EXPECT_FALSE(ops.Exists(kLayoutPath + ".lock"));
  const std::string layoutVersion = VersionOf(ops, kLayoutPath);
  const std::string manifestVersion = VersionOf(ops, kManifestPath);
  // Nothing changed in between. The second run must find both texts already right and leave the
  // files alone, which the versions taken above prove.
  const RefreshReport second = RefreshPackage(ops, kRoot, options);
  ASSERT_TRUE(second.status.Ok());
  EXPECT_FALSE(second.layoutWritten || second.manifestWritten);
  EXPECT_TRUE(second.changes.empty());
  EXPECT_EQ(VersionOf(ops, kLayoutPath), layoutVersion);
  EXPECT_EQ(VersionOf(ops, kManifestPath), manifestVersion);
}

TEST(RefreshPackage, LeavesAManifestWithoutTheKeyAlone) {
  MemoryFileOps ops;
  PutPackage(ops);
  // Valid JSON without "total_package_size": the refresh succeeds, but has no place to put a total
  // and must not add one.
  ops.Put(kManifestPath, "{\"title\": \"x\"}");
  const std::string version = VersionOf(ops, kManifestPath);
  const RefreshReport report = RefreshPackage(ops, kRoot, RefreshOptions());
  ASSERT_TRUE(report.status.Ok());
  EXPECT_FALSE(report.manifestWritten);
  EXPECT_EQ(VersionOf(ops, kManifestPath), version);
  EXPECT_EQ(ops.Get(kManifestPath), "{\"title\": \"x\"}");
}

TEST(RefreshPackage, MakesALayoutWhereThereIsNone) {
  MemoryFileOps ops;
  PutPackage(ops);
  // A missing layout.json is no error for the refresh; it is made from the walk.
  ops.Delete(kLayoutPath);
  ASSERT_TRUE(RefreshPackage(ops, kRoot, RefreshOptions()).status.Ok());
  ExpectTrue(ops);
}

TEST(RefreshPackage, RefusesAManifestThatIsNotJsonChangingNothing) {
  MemoryFileOps ops;
  PutPackage(ops);
  // Cut off after the colon. The parser's own words follow in the parenthesis, so only the start
  // of the message is compared: rfind with position 0 finds a match at the very beginning or none.
  ops.Put(kManifestPath, "{\"title\": ");
  const RefreshReport report = RefreshPackage(ops, kRoot, RefreshOptions());
  EXPECT_EQ(report.status.Message().rfind(kManifestPath + ": is not JSON that can be read (", 0),
            0u)
      << report.status.Message();
  // The layout must not be written before the manifest is known to be readable, or a refusal would
  // leave one new file beside an old one.
  EXPECT_EQ(ops.Get(kLayoutPath), "{\"content\": []}");
  EXPECT_EQ(CheckRefreshable(ops, kRoot).Message(), report.status.Message());
}

// A write asks first, so that a layout.json (or a manifest.json with a total)
// that another program holds stops the run before aircraft.cfg changes.
TEST(CheckRefreshable, RefusesAPackageFileThatCouldNotBeReplaced) {
  MemoryFileOps memory;
  PutPackage(memory);
  // Wraps memory and passes calls on until it is told to fail one. The good answer below shows
  // that the later refusal comes from the injected status alone.
  files::FaultFileOps ops(memory);
  EXPECT_TRUE(CheckRefreshable(ops, kRoot).Ok());
  ops.AnswerEvery("CheckWritable", Status::Busy("held by another program"));
  const Status refused = CheckRefreshable(ops, kRoot);
  // The refusal has to stay Busy, not become some other failure, and keep the reason it was given.
  EXPECT_TRUE(refused.Busy()) << refused.Message();
  EXPECT_NE(refused.Message().find("held by another program"), std::string::npos)
      << refused.Message();
}

TEST(RefreshPackage, DryRunSaysWhatWouldChangeAndChangesNothing) {
  MemoryFileOps ops;
  PutPackage(ops);
  // Brings the package up to date first, so that the report holds just the edits made after this.
  ASSERT_TRUE(RefreshPackage(ops, kRoot, RefreshOptions()).status.Ok());
  ops.Put(kPlane + "texture.polar/new.dds", "n");
  ops.Delete(kPlane + "polar.cfg");
  const std::string before = ops.Get(kLayoutPath);
  RefreshOptions options;
  options.dryRun = true;
  // Files that a real run would have written before the refresh. aircraft.cfg is listed already
  // and counts as changed though its bytes are the same, the .bak does not exist yet and counts as
  // new, and the path outside the package is ignored.
  options.rewritten = {kPlane + "aircraft.cfg", kPlane + "aircraft.cfg.bak", "/elsewhere/x"};
  const RefreshReport report = RefreshPackage(ops, kRoot, options);
  ASSERT_TRUE(report.status.Ok());
  // In a dry run these flags say what would be written; the layout compared below is still the old
  // one.
  EXPECT_TRUE(report.layoutWritten && report.manifestWritten);
  std::vector<std::string> seen;
  for (const LayoutChange& change : report.changes) {
    // The kind is shown as its number: here 0 is a file to be added, 1 one that is gone and 2 one
    // that changed.
    seen.push_back(std::to_string(static_cast<int>(change.kind)) + " " + change.path);
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"2 SimObjects/Airplanes/Halvard/aircraft.cfg",
                                      "0 SimObjects/Airplanes/Halvard/aircraft.cfg.bak",
                                      "1 SimObjects/Airplanes/Halvard/polar.cfg",
                                      "0 SimObjects/Airplanes/Halvard/texture.polar/new.dds"}));
  EXPECT_EQ(ops.Get(kLayoutPath), before);
  EXPECT_FALSE(ops.Exists(kLayoutPath + ".lock"));
}

TEST(RefreshPackage, WaitsForAnotherRunsLockAndGivesUp) {
  MemoryFileOps ops;
  PutPackage(ops);
  // Has to live until the refresh has returned, since it is what keeps the lock taken.
  std::unique_ptr<files::FileLock> held;
  ASSERT_TRUE(ops.TryLock(kLayoutPath + ".lock", &held).Ok());
  RefreshOptions options;
  // No waiting: the first failed attempt is final, and the test does not have to sit out a
  // timeout.
  options.lockWaitMs = 0;
  const RefreshReport report = RefreshPackage(ops, kRoot, options);
  EXPECT_TRUE(report.status.Busy());
  EXPECT_EQ(report.status.Message().rfind(kLayoutPath + ".lock: could not be locked", 0), 0u);
  EXPECT_EQ(ops.Get(kLayoutPath), "{\"content\": []}");
}

// Every write mode with the refresh as its step under the lock, as cfgmerge
// runs them: the package is true after each.
TEST(RefreshPackage, FollowsEveryWriteMode) {
  MemoryFileOps ops;
  PutPackage(ops);
  const merge::ConfigFileSet files = merge::ConfigFileSetIn(kPlane);
  // Takes ops by reference and hands back the refresh's status, so that the write that calls it
  // can fail with it.
  const auto refresh = [&] { return RefreshPackage(ops, kRoot, RefreshOptions()).status; };
  const auto listed = [&](const std::string& name) {
    const auto paths = Paths(ReadLayout(ops));
    // Exactly one entry: a file listed twice fails here just as a missing one does.
    return std::count(paths.begin(), paths.end(), "SimObjects/Airplanes/Halvard/" + name) == 1;
  };

  merge::LiveryMerge liveries(files, ops, true);
  merge::MergeOptions mergeOptions;
  mergeOptions.backup = true;
  // Holds liveries by reference, so that object has to outlive RunMerge.
  mergeOptions.addToHead = [&](merge::TextWriter& out) { return liveries.AddToHead(out); };
  mergeOptions.afterWrite = refresh;
  ASSERT_TRUE(merge::RunMerge(files, ops, mergeOptions).outcome.Succeeded());
  ExpectTrue(ops);
  // The backup is a file of the package like any other. It is listed only if the refresh runs
  // after the backup is made.
  EXPECT_TRUE(listed("aircraft.cfg.bak"));

  // The restore uses up the .bak, so its entry has to go from the list again. Each step here
  // starts from the package that the one before it left.
  ASSERT_TRUE(merge::RestoreBackup(files, ops, 0, refresh).Succeeded());
  ExpectTrue(ops);
  EXPECT_FALSE(listed("aircraft.cfg.bak"));
  EXPECT_EQ(ops.Get(files.AircraftCfgPath), kAircraft);

  merge::EditOptions editOptions;
  editOptions.afterWrite = refresh;
  ASSERT_TRUE(
      merge::AddLiveries(files, kPlane + "polar.cfg", ops, editOptions).outcome.Succeeded());
  ExpectTrue(ops);
  const Layout added = ReadLayout(ops);
  const auto aircraft = std::find_if(added.begin(), added.end(), [](const LayoutEntry& entry) {
    return entry.path == "SimObjects/Airplanes/Halvard/aircraft.cfg";
  });
  // Stops the test before the end iterator could be read through below.
  ASSERT_NE(aircraft, added.end());
  // The size must be that of aircraft.cfg with the livery in it. A refresh run before the file was
  // replaced would have listed the old size.
  EXPECT_EQ(aircraft->size, ops.Get(files.AircraftCfgPath).size());

  ASSERT_TRUE(merge::RemoveLivery(files, "Polar", ops, editOptions).outcome.Succeeded());
  ExpectTrue(ops);
  EXPECT_EQ(ops.Get(files.AircraftCfgPath), kAircraft);
}

// A failed refresh is the write's failure: aircraft.cfg is changed, both
// package files are as they were.
TEST(RefreshPackage, FailingIsTheWritesFailure) {
  MemoryFileOps ops;
  PutPackage(ops);
  const merge::ConfigFileSet files = merge::ConfigFileSetIn(kPlane);
  // The byte FF never occurs in UTF-8, so layout.json cannot name this file and the refresh
  // refuses it. The file is put there before the write, which goes ahead all the same and meets
  // the refusal in its last step.
  ops.Put(kPlane + "tex\xFF.dds", "not UTF-8");
  merge::EditOptions editOptions;
  editOptions.afterWrite = [&] { return RefreshPackage(ops, kRoot, RefreshOptions()).status; };
  const merge::EditReport report =
      merge::AddLiveries(files, kPlane + "polar.cfg", ops, editOptions);
  EXPECT_FALSE(report.outcome.Succeeded());
  EXPECT_EQ(report.outcome.Describe().rfind(kPlane + "tex\xFF.dds: has a name", 0), 0u)
      << report.outcome.Describe();
  EXPECT_EQ(ops.Get(kLayoutPath), "{\"content\": []}");
  EXPECT_EQ(ops.Get(kManifestPath), kManifest);
  // The lock has to be given back on the failing path too, or the next write would find it taken.
  EXPECT_FALSE(ops.Locked(files.AircraftCfgPath + ".lock"));
}

// Each file operation failing in turn, once and from then on: both files
// as they were, or both refreshed, and nothing of the refresh's left.
TEST(RefreshPackage, EveryFaultLeavesBothAsTheyWereOrBothNew) {
  MemoryFileOps memory;
  // Keeps working on this one memory object, so each round replaces the object's contents instead
  // of making a new object.
  files::FaultFileOps ops(memory);
  std::string newLayout;
  std::string newManifest;
  {
    // A run without faults gives the texts to compare with. The layout text includes dates, so
    // this relies on the same calls on a new MemoryFileOps giving the same write times.
    MemoryFileOps once;
    PutPackage(once);
    ASSERT_TRUE(RefreshPackage(once, kRoot, RefreshOptions()).status.Ok());
    newLayout = once.Get(kLayoutPath);
    newManifest = once.Get(kManifestPath);
  }
  files::ForEachFault(
      ops, [&] { memory = MemoryFileOps(), PutPackage(memory); },
      [&](const std::string& fault) {
        SCOPED_TRACE(fault);
        const RefreshReport report = RefreshPackage(ops, kRoot, RefreshOptions());
        const std::string layout = memory.Get(kLayoutPath);
        const std::string manifest = memory.Get(kManifestPath);
        // Both files are tested together in each flag. One new and one old file make both flags
        // false, which is the mixed state this test looks for.
        const bool asBefore = layout == "{\"content\": []}" && manifest == kManifest;
        const bool refreshed = layout == newLayout && manifest == newManifest;
        if (report.status.Ok()) {
          EXPECT_TRUE(refreshed);
        } else if (report.status.Message().find("holds the new total") == std::string::npos) {
          // A failure normally means that nothing changed. The exception is a message with "holds
          // the new total": there the files are not compared, as the message itself reports that
          // they may differ.
          EXPECT_TRUE(asBefore) << report.status.Message();
          EXPECT_NE(report.status.Message().find(kRoot), std::string::npos)
              << report.status.Message();
        }
        // A temporary file may stay behind only where a Delete was among the calls made to fail,
        // since then the clean-up could not be done.
        const bool deleteFailed =
            std::count(ops.Failed().begin(), ops.Failed().end(), "Delete") > 0;
        for (const char* temp : {"/layout.json.tmp", "/manifest.json.tmp"}) {
          EXPECT_TRUE(!memory.Exists(kRoot + std::string(temp)) || deleteFailed) << temp;
        }
        // Asked of memory directly, so that the check does not pass through the faults.
        EXPECT_FALSE(memory.Locked(kLayoutPath + ".lock"));
      });
}

// --add with the refresh as its step, each file operation failing in turn:
// aircraft.cfg as it was and the package too, or aircraft.cfg changed and
// the package refreshed, or (the refresh having failed) refused as such.
TEST(RefreshPackage, EveryFaultOfAnAddLeavesThePackageTrueOrAsItWas) {
  MemoryFileOps memory;
  files::FaultFileOps ops(memory);
  const merge::ConfigFileSet files = merge::ConfigFileSetIn(kPlane);
  merge::EditOptions options;
  // A lock that is made to fail ends the round at once instead of being tried again for a while in
  // each of the many rounds.
  options.lockWaitMs = 0;
  options.afterWrite = [&] { return RefreshPackage(ops, kRoot, RefreshOptions()).status; };
  files::ForEachFault(
      ops, [&] { memory = MemoryFileOps(), PutPackage(memory); },
      [&](const std::string& fault) {
        SCOPED_TRACE(fault);
        const merge::EditReport report =
            merge::AddLiveries(files, kPlane + "polar.cfg", ops, options);
        // Judged by the bytes on disk and not by the report, so that the branches below can hold
        // the report against what really happened.
        const bool added = memory.Get(files.AircraftCfgPath) != kAircraft;
        const bool packageAsBefore = memory.Get(kLayoutPath) == "{\"content\": []}" &&
                                     memory.Get(kManifestPath) == kManifest;
        if (report.outcome.Succeeded()) {
          EXPECT_TRUE(added);
          ExpectTrue(memory);
        } else if (!added) {
          // aircraft.cfg is written before the refresh step runs. If it did not change, the
          // refresh had no reason to run and the package files must be the old ones.
          EXPECT_TRUE(packageAsBefore);
        } else {
          // The write went through and the refresh failed. As above, the two package files are the
          // old ones unless the message says that the new total is already in place.
          EXPECT_TRUE(packageAsBefore ||
                      report.outcome.Describe().find("holds the new total") != std::string::npos)
              << report.outcome.Describe();
        }
        // The two locks are nested: the write holds the one of aircraft.cfg while the refresh
        // takes and releases the one of layout.json. Neither may outlast the run.
        EXPECT_FALSE(memory.Locked(files.AircraftCfgPath + ".lock"));
        EXPECT_FALSE(memory.Locked(kLayoutPath + ".lock"));
      });
}

TEST(RefreshPackage, ClearsWhatAKilledRunLeft) {
  MemoryFileOps ops;
  PutPackage(ops);
  for (const char* temp : {"/layout.json.tmp", "/manifest.json.tmp", "/manifest.json.old.tmp"}) {
    ops.Put(kRoot + std::string(temp), "left by a run that was killed");
  }
  ASSERT_TRUE(RefreshPackage(ops, kRoot, RefreshOptions()).status.Ok());
  // Compares with a walk made after the leftovers are gone, so a layout that had listed one of
  // them would fail here.
  ExpectTrue(ops);
  for (const char* temp : {"/layout.json.tmp", "/manifest.json.tmp", "/manifest.json.old.tmp"}) {
    EXPECT_FALSE(ops.Exists(kRoot + std::string(temp))) << temp;
  }
}

TEST(FindPackage, IsTheNearestFolderWithBothFiles) {
  MemoryFileOps ops;
  PutPackage(ops);
  ops.Put("/Community/manifest.json", "{}");  // above, with manifest.json alone
  ops.Put(kPlane + "manifest.json", "{}");    // beside aircraft.cfg, alone too
  std::string root;
  ASSERT_TRUE(FindPackage(ops, kPlane, true, &root).Ok());
  EXPECT_EQ(root, kRoot);
  // The start path is resolved before the search goes up: "texture.polar/../." is the folder of
  // aircraft.cfg again.
  ASSERT_TRUE(FindPackage(ops, kPlane + "texture.polar/../.", true, &root).Ok());
  EXPECT_EQ(root, kRoot);
  // For --layout manifest.json is enough.
  ASSERT_TRUE(FindPackage(ops, kPlane, false, &root).Ok());
  // The search begins with the start folder itself, and the folder found is given without the
  // trailing '/'.
  EXPECT_EQ(root, kPlane.substr(0, kPlane.size() - 1));
  ASSERT_TRUE(FindPackage(ops, "/Community/other", true, &root).Ok());
  // Finding nothing is not an error: the status is Ok and root is emptied, though it held a folder
  // from the call before. /Community has a manifest.json but no layout.json, so it does not count
  // here.
  EXPECT_EQ(root, "");
  ASSERT_TRUE(FindPackage(ops, "/Community/other", false, &root).Ok());
  EXPECT_EQ(root, "/Community");
}

TEST(CheckPackage, FindsWhatIsStale) {
  struct CheckCase {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture. They build their paths from
    // the constants of the namespace, and the local polar serves the expected texts alone.
    void (*change)(MemoryFileOps& ops);
    std::vector<std::string> findings;
  };
  const std::string polar = "SimObjects/Airplanes/Halvard/texture.polar/";
  const CheckCase cases[] = {
      {"true", [](MemoryFileOps&) {}, {}},
      {"a date alone", [](MemoryFileOps& ops) { ops.SetWriteTime(kPlane + "polar.cfg", 5); }, {}},
      {"a file not listed, one missing, one of another size",
       [](MemoryFileOps& ops) {
         // One edit of each sort in one case. The findings come in the order of the paths, not of
         // the edits, and "polar!" with 6 bytes becomes "longer now" with 10.
         ops.Put(kPlane + "texture.polar/new.dds", "n");
         ops.Delete(kPlane + "polar.cfg");
         ops.Put(kPlane + "texture.polar/body.dds", "longer now");
       },
       {kLayoutPath + ": lists \"SimObjects/Airplanes/Halvard/polar.cfg\", which is missing",
        kLayoutPath + ": lists \"" + polar + "body.dds\" with 6 bytes; it has 10",
        kLayoutPath + ": does not list \"" + polar + "new.dds\""}},
      {"not JSON",
       [](MemoryFileOps& ops) { ops.Put(kLayoutPath, "{\"content\": [}"); },
       {kLayoutPath + ": is not valid JSON (parse error at line 1, column 14: syntax error while "
                      "parsing value - unexpected '}'; expected '[', '{', or a literal)"}},
      {"no content list",
       [](MemoryFileOps& ops) { ops.Put(kLayoutPath, "{}"); },
       {kLayoutPath + ": has no \"content\" list"}},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileOps ops;
    PutPackage(ops);
    // Each case starts from a new package that is up to date, so its findings come from its own
    // change alone.
    ASSERT_TRUE(RefreshPackage(ops, kRoot, RefreshOptions()).status.Ok());
    c.change(ops);
    std::vector<std::string> findings;
    // A stale or even unreadable layout.json is a finding and not a failure, so the status is Ok
    // in each of these cases.
    ASSERT_TRUE(CheckPackage(ops, kRoot, &findings).Ok());
    EXPECT_EQ(findings, c.findings);
  }
}

}  // namespace
}  // namespace package
