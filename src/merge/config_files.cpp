#include "merge/config_files.h"

namespace merge {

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

}  // namespace merge
