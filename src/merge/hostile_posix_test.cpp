// The merge behind the program, the backup and the store on folders as users'
// machines leave them: links, hard links, FIFOs and folders where files are
// expected, odd permission bits, a lock file that is not one, other programs
// at work on the same files. Nothing outside the folder may change, nothing
// may hang, and aircraft.cfg holds its old bytes or the merged ones, as the
// outcome says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "files/file_ops_filter.h"
#include "files/testing/test_folder.h"
#include "merge/merge.h"
#include "merge/testing/failed_step.h"

namespace merge {
namespace {

using files::TestFolder;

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

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// A socket at `path`, as a program that died without removing it leaves one.
void MakeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  close(fd);
}

// One folder with aircraft.cfg and core.cfg, and a file outside it that a
// leftover may point at.
struct Plane {
  TestFolder folder;
  TestFolder elsewhere;
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  const std::string outside = elsewhere.Path("outside.cfg");
  const std::string lock = files.AircraftCfgPath + ".lock";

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
  const char* failure;                       // nullptr: rebuilt; else the file and the step
  std::optional<std::string> aircraftAfter;  // nullopt: not a regular file afterwards
  const char* causeHas;                      // in the outcome's line
};

const Shape kShapes[] = {
    {"leftover temp is a link to a file outside",
     [](Plane& p) { symlink(p.outside.c_str(), p.files.TempCfgPath.c_str()); }, nullptr, kMerged,
     ""},
    {"leftover temp is a link to aircraft.cfg",
     [](Plane& p) { symlink(p.files.AircraftCfgPath.c_str(), p.files.TempCfgPath.c_str()); },
     nullptr, kMerged, ""},
    {"leftover temp is a dangling link",
     [](Plane& p) { symlink(p.elsewhere.Path("none").c_str(), p.files.TempCfgPath.c_str()); },
     nullptr, kMerged, ""},
    {"leftover temp is a hard link to a file outside",
     [](Plane& p) { link(p.outside.c_str(), p.files.TempCfgPath.c_str()); }, nullptr, kMerged, ""},
    {"leftover temp is a FIFO", [](Plane& p) { mkfifo(p.files.TempCfgPath.c_str(), 0600); },
     nullptr, kMerged, ""},
    {"leftover temp is a folder", [](Plane& p) { mkdir(p.files.TempCfgPath.c_str(), 0700); },
     "core_tmp.cfg: could not be created", kAircraft, "Is a directory"},
    {"aircraft.cfg is a FIFO",
     [](Plane& p) {
       unlink(p.files.AircraftCfgPath.c_str());
       mkfifo(p.files.AircraftCfgPath.c_str(), 0600);
     },
     "aircraft.cfg: could not be opened", std::nullopt,
     "aircraft.cfg: could not be opened (not a regular file)"},
    {"aircraft.cfg is a folder",
     [](Plane& p) {
       unlink(p.files.AircraftCfgPath.c_str());
       mkdir(p.files.AircraftCfgPath.c_str(), 0700);
     },
     "aircraft.cfg: could not be opened", std::nullopt, "Is a directory"},
    {"core.cfg is a FIFO",
     [](Plane& p) {
       unlink(p.files.CoreCfgPath.c_str());
       mkfifo(p.files.CoreCfgPath.c_str(), 0600);
     },
     "core.cfg: could not be opened", kAircraft,
     "core.cfg: could not be opened (not a regular file)"},
    // What a run that died leaves at the lock's name, or anything else there
    // that no running program can hold, is cleared like a leftover temp,
    // never followed.
    {"lock file is a link to a file outside",
     [](Plane& p) { symlink(p.outside.c_str(), p.lock.c_str()); }, nullptr, kMerged, ""},
    {"lock file is a dangling link",
     [](Plane& p) { symlink(p.elsewhere.Path("none").c_str(), p.lock.c_str()); }, nullptr, kMerged,
     ""},
    {"lock file is a FIFO", [](Plane& p) { mkfifo(p.lock.c_str(), 0600); }, nullptr, kMerged, ""},
    {"lock file is a socket", [](Plane& p) { MakeSocket(p.lock); }, nullptr, kMerged, ""},
    {"lock file is an empty folder", [](Plane& p) { mkdir(p.lock.c_str(), 0700); }, nullptr,
     kMerged, ""},
    {"lock file is read-only",
     [](Plane& p) {
       TestFolder::Put(p.lock, std::string("left by a run that died"));
       chmod(p.lock.c_str(), 0444);
     },
     nullptr, kMerged, ""},
};

class HostileShape : public ::testing::TestWithParam<Shape> {};

TEST_P(HostileShape, NothingOutsideChangesAndNothingHangs) {
  const Shape& shape = GetParam();
  Plane plane;
  shape.make(plane);
  MergeOptions options;
  options.lockWaitMs = 0;
  const MergeOutcome outcome = RunMerge(plane.files, files::RealFileOps(), options).outcome;
  EXPECT_TRUE(EndedAs(outcome, plane.files.ExeDir, shape.failure));
  EXPECT_NE(outcome.Describe().find(shape.causeHas), std::string::npos) << outcome.Describe();
  if (shape.aircraftAfter) {
    EXPECT_EQ(TestFolder::Get(plane.files.AircraftCfgPath), shape.aircraftAfter);
  }
  EXPECT_EQ(TestFolder::Get(plane.outside), kOutside);
  EXPECT_EQ(ModeOf(plane.outside), 0640);
  EXPECT_EQ(TestFolder::Get(plane.files.CoreCfgPath).value_or(kCore), kCore);
  if (outcome.Succeeded()) {
    EXPECT_FALSE(Exists(plane.files.TempCfgPath)) << "core_tmp.cfg left";
    EXPECT_FALSE(Exists(plane.lock)) << "aircraft.cfg.lock left";
  }
}

template <typename Param>
std::string ShapeName(const ::testing::TestParamInfo<Param>& shape) {
  std::string name;
  for (const char* c = shape.param.name; *c; ++c)
    name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Merge, HostileShape, ::testing::ValuesIn(kShapes), ShapeName<Shape>);

// The kind of thing at `path` itself (a link is a link), 0 when nothing.
mode_t KindOf(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

const std::string kEarlier = "[General]\r\natc_type=EARLIEST\r\n";

// Leftovers at the backup's names, for a --backup (aircraft.cfg holds the
// old text, aircraft.cfg.bak an earlier backup) and a --restore (aircraft.cfg
// holds the merge, aircraft.cfg.bak the old text): the backup is the
// program's own file, replaced when it is a link and never read through one;
// a restore's temp (aircraft.cfg.tmp) or an earlier backup set aside
// (aircraft.cfg.bak.old) that a killed run left are cleared by the next run.
struct BackupShape {
  const char* name;
  bool restore;
  const char* at;  // appended to aircraft.cfg: the name the leftover takes
  std::function<void(Plane&, const std::string& at)> make;
  const char* failure;  // nullptr: rebuilt (restored); else the file and the step
  std::string aircraftAfter;
  enum { kAsItWas, kGone, kFile } after;  // what is at `at` afterwards
  std::string bytesAfter;                 // of the file there, with kFile
  std::string backupAfter;                // aircraft.cfg.bak, unless `at` is it
  const char* causeHas;
};

void LinkOutside(Plane& p, const std::string& at) { symlink(p.outside.c_str(), at.c_str()); }
void LinkNowhere(Plane& p, const std::string& at) {
  symlink(p.elsewhere.Path("none").c_str(), at.c_str());
}
void MakeFifo(Plane& /*p*/, const std::string& at) { mkfifo(at.c_str(), 0600); }
void MakeFolder(Plane& /*p*/, const std::string& at) { mkdir(at.c_str(), 0700); }
void MakeReadOnly(Plane& /*p*/, const std::string& at) {
  TestFolder::Put(at, std::string("read-only"));
  chmod(at.c_str(), 0444);
}

const BackupShape kBackupShapes[] = {
    // --backup, with these at aircraft.cfg.bak.
    {"backup over a link to a file outside", false, ".bak", LinkOutside, nullptr, kMerged,
     BackupShape::kFile, kAircraft, "", ""},
    {"backup over a dangling link", false, ".bak", LinkNowhere, nullptr, kMerged,
     BackupShape::kFile, kAircraft, "", ""},
    {"backup over a FIFO", false, ".bak", MakeFifo, "aircraft.cfg.bak: is not a regular file",
     kAircraft, BackupShape::kAsItWas, "", "", "aircraft.cfg.bak: is not a regular file"},
    {"backup over a folder", false, ".bak", MakeFolder, "aircraft.cfg.bak: is not a regular file",
     kAircraft, BackupShape::kAsItWas, "", "", "aircraft.cfg.bak: is not a regular file"},
    {"backup over a read-only file", false, ".bak", MakeReadOnly, "aircraft.cfg.bak: is read-only",
     kAircraft, BackupShape::kFile, "read-only", "", "aircraft.cfg.bak: is read-only"},
    // --restore, with these at aircraft.cfg.bak.
    {"restore from a link to a file outside", true, ".bak", LinkOutside,
     "aircraft.cfg.bak: could not be opened", kMerged, BackupShape::kAsItWas, "", "",
     "aircraft.cfg.bak: could not be opened (is a link)"},
    {"restore from a dangling link", true, ".bak", LinkNowhere,
     "aircraft.cfg.bak: could not be opened", kMerged, BackupShape::kAsItWas, "", "",
     "aircraft.cfg.bak: could not be opened (is a link)"},
    {"restore from a FIFO", true, ".bak", MakeFifo, "aircraft.cfg.bak: could not be opened",
     kMerged, BackupShape::kAsItWas, "", "", "could not be opened (not a regular file)"},
    {"restore from a folder", true, ".bak", MakeFolder, "aircraft.cfg.bak: could not be opened",
     kMerged, BackupShape::kAsItWas, "", "", "could not be opened (Is a directory)"},
    {"restore from a read-only file", true, ".bak", MakeReadOnly, nullptr, "read-only",
     BackupShape::kGone, "", "", ""},
    // A killed restore's temp, aircraft.cfg.tmp, cleared by a --backup and a --restore.
    {"backup with a leftover temp linked outside", false, ".tmp", LinkOutside, nullptr, kMerged,
     BackupShape::kGone, "", kAircraft, ""},
    {"backup with a leftover temp linked nowhere", false, ".tmp", LinkNowhere, nullptr, kMerged,
     BackupShape::kGone, "", kAircraft, ""},
    {"backup with a leftover temp that is a FIFO", false, ".tmp", MakeFifo, nullptr, kMerged,
     BackupShape::kGone, "", kAircraft, ""},
    {"backup with a leftover temp that is a folder", false, ".tmp", MakeFolder, nullptr, kMerged,
     BackupShape::kAsItWas, "", kAircraft, ""},
    {"backup with a leftover temp that is read-only", false, ".tmp", MakeReadOnly, nullptr, kMerged,
     BackupShape::kGone, "", kAircraft, ""},
    {"restore with a leftover temp linked outside", true, ".tmp", LinkOutside, nullptr, kAircraft,
     BackupShape::kGone, "", "", ""},
    {"restore with a leftover temp that is a FIFO", true, ".tmp", MakeFifo, nullptr, kAircraft,
     BackupShape::kGone, "", "", ""},
    {"restore with a leftover temp that is a folder", true, ".tmp", MakeFolder,
     "aircraft.cfg.tmp: could not be created", kMerged, BackupShape::kAsItWas, "", kAircraft,
     "aircraft.cfg.tmp: could not be created (Is a directory)"},
    // An earlier backup a killed --backup set aside: back in its place when
    // there is no backup, else it goes.
    {"backup with an earlier backup set aside and none in place", false, ".bak.old",
     [](Plane& p, const std::string& at) {
       unlink((p.files.AircraftCfgPath + ".bak").c_str());
       TestFolder::Put(at, kEarlier);
     },
     nullptr, kMerged, BackupShape::kGone, "", kAircraft, ""},
    {"restore with an earlier backup set aside and none in place", true, ".bak.old",
     [](Plane& p, const std::string& at) {
       unlink((p.files.AircraftCfgPath + ".bak").c_str());
       TestFolder::Put(at, kEarlier);
     },
     nullptr, kEarlier, BackupShape::kGone, "", "", ""},
    {"restore with an earlier backup set aside and one in place", true, ".bak.old",
     [](Plane& /*p*/, const std::string& at) { TestFolder::Put(at, kEarlier); }, nullptr, kAircraft,
     BackupShape::kGone, "", "", ""},
};

class BackupLeftover : public ::testing::TestWithParam<BackupShape> {};

TEST_P(BackupLeftover, ExactBytesAfterwardsAndNothingOutsideChanges) {
  const BackupShape& shape = GetParam();
  Plane plane;
  const ConfigFileSet& files = plane.files;
  const std::string backup = files.AircraftCfgPath + ".bak";
  const std::string at = files.AircraftCfgPath + shape.at;
  TestFolder::Put(files.AircraftCfgPath, shape.restore ? kMerged : kAircraft);
  TestFolder::Put(backup, shape.restore ? kAircraft : kEarlier);
  if (at == backup) unlink(backup.c_str());
  shape.make(plane, at);
  const mode_t kindBefore = KindOf(at);
  MergeOptions options;
  options.backup = true;
  const MergeOutcome outcome = shape.restore
                                   ? RestoreBackup(files, files::RealFileOps())
                                   : RunMerge(files, files::RealFileOps(), options).outcome;
  EXPECT_TRUE(EndedAs(outcome, files.ExeDir, shape.failure));
  EXPECT_NE(outcome.Describe().find(shape.causeHas), std::string::npos) << outcome.Describe();
  EXPECT_EQ(TestFolder::Get(files.AircraftCfgPath), shape.aircraftAfter);
  switch (shape.after) {
    case BackupShape::kAsItWas:
      EXPECT_EQ(KindOf(at), kindBefore);
      break;
    case BackupShape::kGone:
      EXPECT_EQ(KindOf(at), 0u);
      break;
    case BackupShape::kFile:
      EXPECT_EQ(KindOf(at), static_cast<mode_t>(S_IFREG));
      EXPECT_EQ(TestFolder::Get(at), shape.bytesAfter);
      break;
  }
  if (at != backup && shape.backupAfter.empty()) {
    EXPECT_EQ(KindOf(backup), 0u);
  } else if (at != backup) {
    EXPECT_EQ(TestFolder::Get(backup), shape.backupAfter);
  }
  EXPECT_EQ(TestFolder::Get(plane.outside), kOutside);
  EXPECT_EQ(ModeOf(plane.outside), 0640);
  for (const char* temp : {".bak.tmp", ".bak.old"}) {
    if (shape.at != std::string(temp)) {
      EXPECT_EQ(KindOf(files.AircraftCfgPath + temp), 0u);
    }
  }
  EXPECT_EQ(KindOf(files.TempCfgPath), 0u);
}

INSTANTIATE_TEST_SUITE_P(Backup, BackupLeftover, ::testing::ValuesIn(kBackupShapes),
                         ShapeName<BackupShape>);

// Wine takes LockFileEx as a POSIX record lock on the file's first byte (one
// for all the Windows programs of a prefix): such a lock keeps this build
// out, and this build's lock keeps it out, so that Linux runs and Wine runs
// take turns. flock would see none of it.
TEST(RecordLocks, WinesKindOfLockAndOursExcludeEachOther) {
  TestFolder folder;
  const std::string lockPath = folder.Path("aircraft.cfg.lock");
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  struct flock byte0 = {};
  byte0.l_type = F_WRLCK;
  byte0.l_whence = SEEK_SET;
  byte0.l_start = 0;
  byte0.l_len = 1;
  ASSERT_EQ(fcntl(fd, F_SETLK, &byte0), 0);
  std::unique_ptr<files::FileLock> ours;
  EXPECT_TRUE(files::RealFileOps().TryLock(lockPath, &ours).Busy());
  byte0.l_type = F_UNLCK;
  ASSERT_EQ(fcntl(fd, F_SETLK, &byte0), 0);
  ASSERT_TRUE(files::RealFileOps().TryLock(lockPath, &ours).Ok());
  byte0.l_type = F_WRLCK;
  EXPECT_NE(fcntl(fd, F_SETLK, &byte0), 0);
  EXPECT_TRUE(errno == EAGAIN || errno == EACCES) << std::strerror(errno);
  close(fd);
}

// Tries the lock as another user (nobody), in a child: 0 taken, 1 busy, 2
// failed otherwise.
int TryLockAsNobody(const std::string& lockPath) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    std::unique_ptr<files::FileLock> lock;
    const Status status = files::RealFileOps().TryLock(lockPath, &lock);
    lock.reset();
    _exit(status.Ok() ? 0 : status.Busy() ? 1 : 2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A lock file this user may not write to is another user's: while held it
// is waited for; left behind, it is cleared like any leftover.
TEST(LockFile, AnotherUsersIsWaitedForWhileHeldAndClearedWhenLeft) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to try the lock as another user";
  TestFolder folder;
  ASSERT_EQ(chmod(folder.Root().c_str(), 0777), 0);
  const std::string lockPath = folder.Path("aircraft.cfg.lock");
  TestFolder::Put(lockPath, std::string());
  ASSERT_EQ(chmod(lockPath.c_str(), 0644), 0);
  {
    std::unique_ptr<files::FileLock> held;
    ASSERT_TRUE(files::RealFileOps().TryLock(lockPath, &held).Ok());
    EXPECT_EQ(TryLockAsNobody(lockPath), 1);
    EXPECT_TRUE(Exists(lockPath));
  }
  TestFolder::Put(lockPath, std::string());
  ASSERT_EQ(chmod(lockPath.c_str(), 0644), 0);
  EXPECT_EQ(TryLockAsNobody(lockPath), 0);
  EXPECT_FALSE(Exists(lockPath));
}

// Puts a file of another program's at the temp's name the first time the
// temp is synced, as a program that ignores the lock might.
class TakesTheTemp : public files::FileOpsFilter {
 public:
  TakesTheTemp(files::FileOps& inner, std::string temp)
      : FileOpsFilter(inner), temp_(std::move(temp)) {}
  Status Check(const char* call) override {
    if (std::string(call) == "Sync" && !done_) {
      unlink(temp_.c_str());
      TestFolder::Put(temp_, std::string("theirs"));
      done_ = true;
    }
    return Status();
  }

 private:
  std::string temp_;
  bool done_ = false;
};

// The merge puts the temp it wrote in aircraft.cfg's place, never whatever
// has the temp's name by then; that is left alone, and so is aircraft.cfg.
TEST(TakenTemp, IsNeitherMovedInNorRemoved) {
  Plane plane;
  TakesTheTemp ops(files::RealFileOps(), plane.files.TempCfgPath);
  const MergeOutcome outcome = MergeConfiguration(plane.files, ops);
  EXPECT_EQ(outcome.Describe(), plane.files.AircraftCfgPath + ": could not be replaced (" +
                                    plane.files.TempCfgPath +
                                    " was removed or replaced by another program)");
  EXPECT_EQ(TestFolder::Get(plane.files.AircraftCfgPath), kAircraft);
  EXPECT_EQ(TestFolder::Get(plane.files.TempCfgPath), "theirs");
}

// Notes the permission bits of each file when it is created, before a byte
// is in it.
class ModeRecorder : public files::FileOpsFilter {
 public:
  using FileOpsFilter::FileOpsFilter;
  Status Check(const char* /*call*/) override { return Status(); }
  Status CreateExclusive(const std::string& path, int mode,
                         std::unique_ptr<files::File>* file) override {
    const Status status = FileOpsFilter::CreateExclusive(path, mode, file);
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
  ASSERT_TRUE(RunMerge(files, ops, options).outcome.Succeeded());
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
  ASSERT_TRUE(outcome.Succeeded()) << outcome.Describe();
  EXPECT_TRUE(IsLink(plane.files.AircraftCfgPath));
  EXPECT_EQ(TestFolder::Get(shared), kMerged);
  EXPECT_EQ(ModeOf(shared), 0640);
  EXPECT_EQ(TestFolder::Get(shared + ".tmp"), std::nullopt);
  EXPECT_EQ(TestFolder::Get(plane.files.TempCfgPath), std::nullopt);
}

}  // namespace
}  // namespace merge
