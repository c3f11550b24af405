#include "merge/config_files.h"

#include <gtest/gtest.h>

#include "merge/testing/lead_bytes.h"

namespace merge {
namespace {

TEST(ExeDir, PosixEndsAtTheLastSlash) {
  const struct {
    const char* path;
    const char* dir;
  } kCases[] = {
      {"/opt/osterlin/Osterlin", "/opt/osterlin/"},
      {"/Osterlin", "/"},
      {"Osterlin", ""},
      {"", ""},
      {"rel/dir/", "rel/dir/"},
      {"/a\\b:c/x", "/a\\b:c/"},  // backslash and colon are ordinary here
  };
  for (const auto& c : kCases) EXPECT_EQ(ExeDirPosix(c.path), c.dir) << c.path;
}

TEST(ExeDir, WindowsEndsAtTheLastBackslashOrColonSkippingTrailBytes) {
  const struct {
    const char* path;
    bool shiftJis;
    const char* dir;
  } kCases[] = {
      {"C:\\Games\\Sim\\Osterlin.exe", false, "C:\\Games\\Sim\\"},
      {"C:Osterlin.exe", false, "C:"},
      {"Osterlin.exe", false, ""},
      {"", false, ""},
      {"\\\\server\\share\\Osterlin.exe", false, "\\\\server\\share\\"},
      {"C:/Games/Osterlin.exe", false, "C:"},  // '/' is not this rule's separator
      {"C:\\Games\\\x95\x5c"
       "Osterlin.exe",
       false, "C:\\Games\\\x95\x5c"},
      {"C:\\Games\\\x95\x5c"
       "Osterlin.exe",
       true, "C:\\Games\\"},
      {"C:\\\x95\x5c\\Osterlin.exe", true, "C:\\\x95\x5c\\"},
      {"C:\\a\x81:b", true, "C:\\"},                  // ':' as a trail byte
      {"C:\\a\x81\x81\\b", true, "C:\\a\x81\x81\\"},  // a lead byte as a trail byte
      {"C:\\a\x95", true, "C:\\"},                    // a lead byte at the end
      {"C:\\a\xe0\\\\b", true, "C:\\a\xe0\\\\"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ExeDirWindows(c.path, c.shiftJis ? ShiftJisLead : NoLead), c.dir) << c.path;
  }
}

TEST(ConfigFileSet, NamesFollowTheDirectoryDirectly) {
  const ConfigFileSet files = ConfigFileSetIn("D:\\x\\");
  EXPECT_EQ(files.ExeDir, "D:\\x\\");
  EXPECT_EQ(files.CoreCfgPath, "D:\\x\\core.cfg");
  EXPECT_EQ(files.AircraftCfgPath, "D:\\x\\aircraft.cfg");
  EXPECT_EQ(files.TempCfgPath, "D:\\x\\core_tmp.cfg");
  EXPECT_EQ(ConfigFileSetIn("").AircraftCfgPath, "aircraft.cfg");
}

// A folder as a user names it is spelled with this platform's separator and
// gets it once more at its end, so that the platform's own rule finds the
// folder again in each path.
TEST(ConfigFileSet, InFolderAddsTheSeparatorOnce) {
  EXPECT_EQ(ConfigFileSetInFolder("").AircraftCfgPath, "aircraft.cfg");
  EXPECT_EQ(ConfigFileSetInFolder("some/plane/").ExeDir, NativeFolderName("some/plane/"));
  for (const std::string folder : {"plane", "some/plane", "C:\\plane\\"}) {
    const std::string native = NativeFolderName(folder);
    const ConfigFileSet files = ConfigFileSetInFolder(folder);
    EXPECT_EQ(files.ExeDir.compare(0, native.size(), native), 0) << folder;
    EXPECT_LE(files.ExeDir.size(), native.size() + 1) << folder;
    EXPECT_EQ(ExeDirOf(files.AircraftCfgPath), files.ExeDir) << folder;
    EXPECT_EQ(files.AircraftCfgPath, files.ExeDir + "aircraft.cfg");
  }
}

// On Windows a folder named with '/' is spelled with '\\' like the names
// joined to it: one style in every path of a message ("t9\\a\\core.cfg",
// never "t9/a\\core.cfg").
TEST(ConfigFileSet, WindowsSpellsFoldersWithBackslashes) {
  const struct {
    const char* folder;
    const char* spelled;
  } kCases[] = {
      {"t9/a", "t9\\a"},
      {"C:/Flight Sim/HV24/", "C:\\Flight Sim\\HV24\\"},
      {"//server/share/plane", "\\\\server\\share\\plane"},
      {"C:\\mixed/names\\here", "C:\\mixed\\names\\here"},
      {"C:", "C:"},
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(WithBackslashes(c.folder), c.spelled) << c.folder;
}

TEST(ConfigFileSet, FolderOfASetAsMessagesNameIt) {
  EXPECT_EQ(FolderOfSet(ConfigFileSetIn("")), ".");
  EXPECT_EQ(FolderOfSet(ConfigFileSetIn("/")), "/");
  EXPECT_EQ(FolderOfSet(ConfigFileSetIn("C:\\")), "C:\\");
  EXPECT_EQ(FolderOfSet(ConfigFileSetIn("C:")), "C:");
  EXPECT_EQ(FolderOfSet(ConfigFileSetIn("/sim/HV24/")), "/sim/HV24");
  EXPECT_EQ(FolderOfSet(ConfigFileSetIn("C:\\Sim\\HV24\\")), "C:\\Sim\\HV24");
}

// The running test binary's own path, by this platform's system call.
TEST(ConfigFileSet, DerivedFromTheRunningExecutable) {
  const std::string exe = ExecutablePath();
  ASSERT_NE(exe.find("merge_test"), std::string::npos) << exe;
  const ConfigFileSet files = DeriveConfigFileSet(exe);
  ASSERT_FALSE(files.ExeDir.empty());
  EXPECT_EQ(exe.compare(0, files.ExeDir.size(), files.ExeDir), 0);
  EXPECT_EQ(exe.find_first_of("/\\", files.ExeDir.size()), std::string::npos) << exe;
  EXPECT_EQ(files.CoreCfgPath, files.ExeDir + "core.cfg");
}

}  // namespace
}  // namespace merge
