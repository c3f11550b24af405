#include <windows.h>

#include <algorithm>
#include <vector>

#include "merge/config_files.h"

namespace merge {
namespace {

// Whether this process may use paths longer than MAX_PATH in the system's
// ANSI calls: Windows 10 1607 and later say so when long paths are enabled
// for the machine and the manifest declares the program longPathAware.
// Systems without the question (older Windows, Wine) keep MAX_PATH.
bool LongPathsEnabled() {
  using Query = BOOLEAN(NTAPI*)();
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  const FARPROC found = ntdll ? GetProcAddress(ntdll, "RtlAreLongPathsEnabled") : nullptr;
  // By way of a function type of no arguments, which any other may be cast to.
  const auto query = reinterpret_cast<Query>(reinterpret_cast<void (*)()>(found));
  return query != nullptr && query() != FALSE;
}

}  // namespace

std::string ExecutablePath() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    // A full buffer means the path may have been cut off.
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

std::string NativeFolderName(const std::string& folder) { return WithBackslashes(folder); }

ConfigFileSet ConfigFileSetInFolder(const std::string& folder) {
  const std::string name = NativeFolderName(folder);
  // "C:" names the current folder of drive C, so nothing is added after it.
  if (name.empty() || ExeDirOf(name).size() == name.size()) return ConfigFileSetIn(name);
  return ConfigFileSetIn(name + '\\');
}

std::string ExeDirOf(const std::string& exePath) {
  return ExeDirWindows(exePath, [](unsigned char byte) { return IsDBCSLeadByte(byte) != 0; });
}

// The system counts the full path (a relative one joined to the current
// folder) in UTF-16 units, without its closing zero.
PathLength MeasurePath(const std::string& path) {
  const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
  const int units =
      MultiByteToWideChar(codePage, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(std::max(units, 0)), L'\0');
  MultiByteToWideChar(codePage, 0, path.data(), static_cast<int>(path.size()), wide.data(), units);
  const DWORD full = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  const size_t length = std::max<size_t>(wide.size(), full > 0 ? full - 1 : 0);
  // 32767 units is the most any path can have, closing zero included.
  const size_t limit = LongPathsEnabled() ? 32766 : MAX_PATH - 1;
  return PathLength{length, limit, "characters"};
}

}  // namespace merge
