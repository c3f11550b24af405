// The configuration file set: the executable's directory and the three files
// the merge works on, all made from the executable's own path.
#pragma once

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

}  // namespace merge
