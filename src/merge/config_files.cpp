#include "merge/config_files.h"

namespace merge {

const char* const kLongestName = "aircraft.cfg.bak.tmp";

ConfigFileSet ConfigFileSetIn(const std::string& exeDir) {
  ConfigFileSet files;
  files.ExeDir = exeDir;
  files.CoreCfgPath = exeDir + "core.cfg";
  files.TempCfgPath = exeDir + "core_tmp.cfg";
  files.AircraftCfgPath = exeDir + "aircraft.cfg";
  return files;
}

ConfigFileSet DeriveConfigFileSet(const std::string& exePath) {
  return ConfigFileSetIn(ExeDirOf(exePath));
}

std::string ExeDirPosix(const std::string& exePath) {
  const size_t slash = exePath.rfind('/');
  return slash == std::string::npos ? std::string() : exePath.substr(0, slash + 1);
}

std::string ExeDirWindows(const std::string& exePath, const LeadBytePredicate& isLeadByte) {
  // Scan forwards: only a forward scan knows which bytes are trail bytes.
  size_t end = 0;  // one past the last separator seen, 0 when none
  for (size_t i = 0; i < exePath.size(); ++i) {
    const auto byte = static_cast<unsigned char>(exePath[i]);
    if (isLeadByte(byte)) {
      ++i;  // its trail byte
    } else if (byte == '\\' || byte == ':') {
      end = i + 1;
    }
  }
  return exePath.substr(0, end);
}

std::string WithBackslashes(const std::string& folder) {
  std::string name = folder;
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

std::string PathRoomProblem(const ConfigFileSet& files) {
  const PathLength longest = MeasurePath(files.ExeDir + kLongestName);
  if (longest.length <= longest.limit) return "";
  const std::string units = std::string(" ") + longest.units;
  return std::string(kLongestName) + " there would take " + std::to_string(longest.length) + units +
         ", more than the " + std::to_string(longest.limit) + units + " this system takes";
}

std::string FolderOfSet(const ConfigFileSet& files) {
  std::string folder = files.ExeDir;
  // One trailing separator goes, unless it is all there is ("/", "C:\\").
  const bool rootOnly = folder.size() == 1 || (folder.size() == 3 && folder[1] == ':');
  if (!folder.empty() && !rootOnly && (folder.back() == '/' || folder.back() == '\\')) {
    folder.pop_back();
  }
  return folder.empty() ? "." : folder;
}

}  // namespace merge
