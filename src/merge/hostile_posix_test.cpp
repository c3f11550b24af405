// The merge behind the program, the backup and the store on folders as users'
// machines leave them: links, hard links, FIFOs and folders where files are
// expected, odd permission bits, a lock file that is not one. Nothing outside
// the folder may change, nothing may hang, and aircraft.cfg holds its old
// bytes or the merged ones, as the outcome says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "files/file_ops_filter.h"
#include "merge/merge.h"
#include "merge/test_folder.h"

namespace merge {
namespace {

const std::string kAircraft = "[fltsim.0]\r\ntitle=A\r\n[General]\r\natc_type=OLD\r\n";
const std::string kCore = "[General]\r\natc_type=NEW\r\n";
const std::string kMerged = "[fltsim.0]\r\ntitle=A\r\n[General]\r\natc_type=NEW\r\n";
const std::string kOutside = "a file of somebody else's";

int ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

bool IsLink(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// One folder with aircraft.cfg and core.cfg, and a file outside it that a
// leftover may point at.
struct Plane {
  TestFolder folder;
  TestFolder elsewhere;
  const ConfigFileSet& files = folder.Files();
  const std::string outside = elsewhere.Path("outside.cfg");

  Plane() {
    TestFolder::Put(files.AircraftCfgPath, kAircraft);
    TestFolder::Put(files.CoreCfgPath, kCore);
    TestFolder::Put(outside, kOutside);
    chmod(outside.c_str(), 0640);
  }
};

struct Shape {
  const char* name;
  std::function<void(Plane&)> make;
  MergeStatus status;
  std::optional<std::string> aircraftAfter;  // nullopt: not a regular file afterwards
  const char* causeHas;                      // in the outcome's line
};

const Shape kShapes[] = {
    {"leftover temp is a link to a file outside",
     [](Plane& p) { symlink(p.outside.c_str(), p.files.TempCfgPath.c_str()); },
     MergeStatus::Rebuilt, kMerged, ""},
    {"leftover temp is a link to aircraft.cfg",
     [](Plane& p) { symlink(p.files.AircraftCfgPath.c_str(), p.files.TempCfgPath.c_str()); },
     MergeStatus::Rebuilt, kMerged, ""},
    {"leftover temp is a dangling link",
     [](Plane& p) { symlink(p.elsewhere.Path("none").c_str(), p.files.TempCfgPath.c_str()); },
     MergeStatus::Rebuilt, kMerged, ""},
    {"leftover temp is a hard link to a file outside",
     [](Plane& p) { link(p.outside.c_str(), p.files.TempCfgPath.c_str()); }, MergeStatus::Rebuilt,
     kMerged, ""},
    {"leftover temp is a FIFO", [](Plane& p) { mkfifo(p.files.TempCfgPath.c_str(), 0600); },
     MergeStatus::Rebuilt, kMerged, ""},
    {"leftover temp is a folder", [](Plane& p) { mkdir(p.files.TempCfgPath.c_str(), 0700); },
     MergeStatus::TempNotCreated, kAircraft, "Is a directory"},
    {"aircraft.cfg is a FIFO",
     [](Plane& p) {
       unlink(p.files.AircraftCfgPath.c_str());
       mkfifo(p.files.AircraftCfgPath.c_str(), 0600);
     },
     MergeStatus::AircraftNotOpened, std::nullopt,
     "aircraft.cfg: could not be opened (not a regular file)"},
    {"aircraft.cfg is a folder",
     [](Plane& p) {
       unlink(p.files.AircraftCfgPath.c_str());
       mkdir(p.files.AircraftCfgPath.c_str(), 0700);
     },
     MergeStatus::AircraftNotOpened, std::nullopt, "Is a directory"},
    {"core.cfg is a FIFO",
     [](Plane& p) {
       unlink(p.files.CoreCfgPath.c_str());
       mkfifo(p.files.CoreCfgPath.c_str(), 0600);
     },
     MergeStatus::CoreNotOpened, kAircraft, "core.cfg: could not be opened (not a regular file)"},
    {"lock file is a FIFO",
     [](Plane& p) { mkfifo((p.files.AircraftCfgPath + ".lock").c_str(), 0600); },
     MergeStatus::LockFailed, kAircraft,
     "aircraft.cfg.lock: could not be locked (not a regular file)"},
    {"lock file is a link",
     [](Plane& p) { symlink(p.outside.c_str(), (p.files.AircraftCfgPath + ".lock").c_str()); },
     MergeStatus::LockFailed, kAircraft, "could not be locked (not a regular file)"},
};

class HostileShape : public ::testing::TestWithParam<Shape> {};

TEST_P(HostileShape, NothingOutsideChangesAndNothingHangs) {
  const Shape& shape = GetParam();
  Plane plane;
  shape.make(plane);
  MergeOptions options;
  options.lockWaitMs = 0;
  const MergeOutcome outcome = RunMerge(plane.files, files::RealFileOps(), options).outcome;
  EXPECT_EQ(outcome.status, shape.status) << outcome.Describe();
  EXPECT_NE(outcome.Describe().find(shape.causeHas), std::string::npos) << outcome.Describe();
  if (shape.aircraftAfter) {
    EXPECT_EQ(TestFolder::Get(plane.files.AircraftCfgPath), shape.aircraftAfter);
  }
  EXPECT_EQ(TestFolder::Get(plane.outside), kOutside);
  EXPECT_EQ(ModeOf(plane.outside), 0640);
  EXPECT_EQ(TestFolder::Get(plane.files.CoreCfgPath).value_or(kCore), kCore);
  if (outcome.Rebuilt()) {
    struct stat info;
    EXPECT_NE(lstat(plane.files.TempCfgPath.c_str(), &info), 0) << "core_tmp.cfg left";
  }
}

std::string ShapeName(const ::testing::TestParamInfo<Shape>& shape) {
  std::string name;
  for (const char* c = shape.param.name; *c; ++c)
    name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Merge, HostileShape, ::testing::ValuesIn(kShapes), ShapeName);

// Notes the permission bits of each file when it is created, before a byte
// is in it.
class ModeRecorder : public files::FileOpsFilter {
 public:
  using FileOpsFilter::FileOpsFilter;
  files::Status Check(const char* /*call*/) override { return files::Status(); }
  files::Status CreateExclusive(const std::string& path, int mode,
                                std::unique_ptr<files::File>* file) override {
    const files::Status status = FileOpsFilter::CreateExclusive(path, mode, file);
    created[path] = ModeOf(path);
    return status;
  }
  std::map<std::string, int> created;
};

// The temp and the backup are no more open than aircraft.cfg, from their
// first moment on, and the rebuilt file keeps its bits.
TEST(Permissions, TempAndBackupCarryTheOldBitsFromTheStart) {
  Plane plane;
  const ConfigFileSet& files = plane.files;
  chmod(files.AircraftCfgPath.c_str(), 0600);
  ModeRecorder ops(files::RealFileOps());
  MergeOptions options;
  options.backup = true;
  ASSERT_TRUE(RunMerge(files, ops, options).outcome.Rebuilt());
  EXPECT_EQ(ops.created[files.TempCfgPath], 0600);
  EXPECT_EQ(ops.created[files.AircraftCfgPath + ".bak.tmp"], 0600);
  EXPECT_EQ(ModeOf(files.AircraftCfgPath), 0600);
  EXPECT_EQ(ModeOf(files.AircraftCfgPath + ".bak"), 0600);
  EXPECT_EQ(TestFolder::Get(files.AircraftCfgPath + ".bak"), kAircraft);
}

// A linked aircraft.cfg (one configuration kept for several folders) stays a
// link; the file it names receives the merge, through a temp beside it.
TEST(LinkedAircraft, StaysALinkAndItsFileIsRebuilt) {
  Plane plane;
  const std::string shared = plane.elsewhere.Path("shared.cfg");
  TestFolder::Put(shared, kAircraft);
  chmod(shared.c_str(), 0640);
  unlink(plane.files.AircraftCfgPath.c_str());
  ASSERT_EQ(symlink(shared.c_str(), plane.files.AircraftCfgPath.c_str()), 0);
  const MergeOutcome outcome = MergeConfiguration(plane.files);
  ASSERT_TRUE(outcome.Rebuilt()) << outcome.Describe();
  EXPECT_TRUE(IsLink(plane.files.AircraftCfgPath));
  EXPECT_EQ(TestFolder::Get(shared), kMerged);
  EXPECT_EQ(ModeOf(shared), 0640);
  EXPECT_EQ(TestFolder::Get(shared + ".tmp"), std::nullopt);
  EXPECT_EQ(TestFolder::Get(plane.files.TempCfgPath), std::nullopt);
}

}  // namespace
}  // namespace merge
