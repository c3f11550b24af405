// What is wrong with an aircraft's liveries, as the simulators would show
// it: they read the [fltsim.N] sections in order from 0 and stop at the first
// missing number, read one of two sections with the same number, reach one
// of two liveries with the same title, and show an aircraft blank when its
// texture.NAME folder is missing. The check finds those faults before a user
// has to.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "files/file_ops.h"
#include "livery/livery_reader.h"
#include "merge/config_files.h"

namespace merge {

// How many findings of one kind are listed; one more line counts the rest.
constexpr size_t kShownPerKind = 10;

struct Finding {
  enum class Kind {
    kOther,
    kSameNumber,
    kUnreadNumber,
    kNoTitle,
    kSameTitle,
    kNoFolder,
    kNoFolderName,
  };
  Source source = Source::kAircraft;
  uint64_t line = 0;
  std::string message;
  Kind kind = Kind::kOther;
};

// The name of a livery's file, for messages: "aircraft.cfg" or "core.cfg".
const char* FileName(Source source);

// The texture folders beside aircraft.cfg, found as the simulator finds them:
// in any case (Windows, and Wine on Linux, find names so), and a texture=
// value that is not UTF-8 read in the system's code page.
class TextureFolders {
 public:
  TextureFolders(files::FileOps& ops, std::string exeDir) : ops_(ops), exeDir_(std::move(exeDir)) {}
  // Looks up the folders of `liveries` at once: each by its name, and on
  // POSIX those not found so in one listing of the folder, whatever its size.
  void LookUp(const LiveryRefs& liveries);
  // Whether texture=`texture` names a folder that LookUp() found.
  bool Exists(const std::string& texture) const { return found_.count(texture) != 0; }

 private:
  bool IsFolder(const std::string& name);

  files::FileOps& ops_;
  std::string exeDir_;
  std::set<std::string> found_;
};

// Whether texture=`texture` names a folder beside aircraft.cfg.
using FolderExists = std::function<bool(const std::string& texture)>;

// What is wrong with `liveries`, taken in their order (that of the file, or
// of a merge's result), with `unchecked` joined in: in order of file and
// line, past kShownPerKind findings of one kind one line counting the rest.
std::vector<Finding> FindLiveryFaults(const LiveryRefs& liveries, const FolderExists& folderExists,
                                      std::vector<Finding> unchecked = {});

// The finding for `count` livery sections from `line` on that a reader read
// but did not keep (none when `count` is 0).
std::vector<Finding> NotChecked(Source source, uint64_t line, uint64_t count);

// One line for people about a livery: its section, title and textures.
std::string DescribeLivery(const Livery& livery);

struct LiveryCheck {
  Status status;  // why aircraft.cfg could not be read; success when it was
  std::vector<Livery> liveries;
  std::vector<Finding> findings;
};

// Reads the whole of aircraft.cfg (text mode, as the merge reads it) and
// checks every livery it holds, wherever it stands, against the folder.
LiveryCheck CheckLiveries(const ConfigFileSet& files, files::FileOps& ops);

// The faults of `liveries`, their texture folders looked up in the folder of
// `files` through `ops`.
std::vector<Finding> FindLiveryFaults(const LiveryRefs& liveries, const ConfigFileSet& files,
                                      files::FileOps& ops, std::vector<Finding> unchecked = {});

}  // namespace merge
