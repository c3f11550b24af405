// The configuration file set: the executable's directory and the three files
// the merge works on, all made from the executable's own path.
#pragma once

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

// The file set of the folder `folder` as a user names it, with this
// platform's separator added when it does not end with one.
ConfigFileSet ConfigFileSetInFolder(const std::string& folder);

// The two platform rules, as pure functions so that both are tested anywhere.
// POSIX: up to and including the last '/'.
std::string ExeDirPosix(const std::string& exePath);
// Windows: up to and including the last '\' or ':', where a byte that follows
// a lead byte of a double-byte character is its trail byte and never counts
// as a separator (in Shift-JIS, for one, 0x5C is a common trail byte).
using LeadBytePredicate = std::function<bool(unsigned char)>;
std::string ExeDirWindows(const std::string& exePath, const LeadBytePredicate& isLeadByte);

}  // namespace merge
