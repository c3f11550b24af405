// The configuration file set: the executable's directory and the three files
// the merge works on, all made from the executable's own path.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace merge {

struct ConfigFileSet {
  std::string ExeDir;  // with its trailing separator, or empty
  std::string CoreCfgPath;
  std::string AircraftCfgPath;
  std::string TempCfgPath;
};

// Full path of the running executable as the system records it for the
// process's own module (GetModuleFileNameA / /proc/self/exe).
std::string ExecutablePath();

// The directory part of `exePath`, by this platform's rule, with its trailing
// separator; empty when the path has no separator.
std::string ExeDirOf(const std::string& exePath);

// ExeDir from `exePath`, then CoreCfgPath, TempCfgPath and AircraftCfgPath,
// each ExeDir followed directly by its file name.
ConfigFileSet DeriveConfigFileSet(const std::string& exePath);

// The file set of the folder `exeDir` (with its trailing separator, or empty
// for the current directory): the three names appended with nothing between.
ConfigFileSet ConfigFileSetIn(const std::string& exeDir);

// The file set of the folder `folder` as a user names it, written with this
// platform's separator (NativeFolderName), which is added when the folder
// does not end with one.
ConfigFileSet ConfigFileSetInFolder(const std::string& folder);

// A folder's name as the paths of its files spell it, so that every path
// the program makes and reports has one separator style: on Windows each
// '/' becomes '\' (the system takes both; its own paths have '\', and no
// byte of a double-byte character is a '/'); elsewhere the name as it is.
std::string NativeFolderName(const std::string& folder);
// Windows' rule, as a pure function so that it is tested anywhere.
std::string WithBackslashes(const std::string& folder);

// The longest name the program makes beside aircraft.cfg: the backup's temp.
// Where its path fits the system's limit, every other name's path fits too,
// but for the name a Windows lock is moved to as it is let go: where that
// does not fit, the lock file is deleted in place instead.
extern const char* const kLongestName;

// A path's length as the system counts it against its limit, and the limit.
struct PathLength {
  size_t length;      // Windows: UTF-16 units of the full path; POSIX: bytes as given
  size_t limit;       // the most the system's calls take
  const char* units;  // what is counted: "characters", "bytes"
};
// This platform's measure: on Windows MAX_PATH - 1 characters of the full
// path, unless the system lets this program use long paths (Windows 10 1607
// and later with long paths enabled, honouring the manifest's
// longPathAware); on POSIX PATH_MAX - 1 bytes.
PathLength MeasurePath(const std::string& path);

// Whether every file the program makes in the folder of `files` has a path
// the system takes: "" when it does, else why not, e.g. "aircraft.cfg.bak.tmp
// there would take 262 characters, more than the 259 characters this system
// takes".
// Every mode checks this first, so that all of them stop at one length.
std::string PathRoomProblem(const ConfigFileSet& files);
// The folder of `files` as people read it in a message: "." for none.
std::string FolderOfSet(const ConfigFileSet& files);

// The two platform rules, as pure functions so that both are tested anywhere.
// POSIX: up to and including the last '/'.
std::string ExeDirPosix(const std::string& exePath);
// Windows: up to and including the last '\' or ':', where a byte that follows
// a lead byte of a double-byte character is its trail byte and never counts
// as a separator (in Shift-JIS, for one, 0x5C is a common trail byte).
using LeadBytePredicate = std::function<bool(unsigned char)>;
std::string ExeDirWindows(const std::string& exePath, const LeadBytePredicate& isLeadByte);

}  // namespace merge
