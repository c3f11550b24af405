// The store on real files: where it lives, the folders and modes it makes,
// values of every kind through the file, and programs writing at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/file_ops.h"
#include "files/testing/test_folder.h"
#include "settings/file_registry.h"
#include "settings/reg_ini_file.h"
#include "settings/registry_backend.h"
#include "settings/testing/registry_contract.h"

namespace settings {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test, restoring it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) old_ = old;
    had_ = old != nullptr;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

mode_t ModeOf(const std::string& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The file store on real files, in a folder of its own that it makes.
struct OnDisk : TestedRegistry {
  files::TestFolder dir;
  std::string path = dir.Root() + "/osterlin/user.reg";
  FileRegistry registry{[this] { return path; }, files::RealFileOps()};
  Registry& Get() override { return registry; }
};

INSTANTIATE_TEST_SUITE_P(FileStoreOnDisk, RegistryContract,
                         ::testing::Values(RegistryKind{"OnDisk",
                                                        [] { return std::make_unique<OnDisk>(); }}),
                         RegistryContract::NameOf);

TEST(RegistryPosix, StoreFileLocation) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string path;
  };
  const Case cases[] = {
      {"/x/cfg", "/home/u", "/x/cfg/osterlin/user.reg"},
      {nullptr, "/home/u", "/home/u/.config/osterlin/user.reg"},
      {"", "/home/u", "/home/u/.config/osterlin/user.reg"},
      {"relative/cfg", "/home/u", "/home/u/.config/osterlin/user.reg"},
  };
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(StoreFilePath(), c.path) << (c.xdg ? c.xdg : "(unset)");
  }
  ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  ScopedEnv home("HOME", nullptr);
  EXPECT_NE(StoreFilePath(), "") << "the user's home from the password database";
}

TEST(RegistryPosix, PlatformStoreMakesPrivateFoldersAndFile) {
  files::TestFolder dir;
  const std::string config = dir.Root() + "/a/config";
  ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());
  {
    TRegIniFile settings(SettingsKeyPath);
    settings.WriteInteger(SettingsSection, "Top", 330);
    EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 330);
  }
  EXPECT_EQ(ModeOf(dir.Root() + "/a"), 0700u);
  EXPECT_EQ(ModeOf(config), 0700u);
  EXPECT_EQ(ModeOf(config + "/osterlin"), 0700u);
  EXPECT_EQ(ModeOf(config + "/osterlin/user.reg"), 0600u);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(config + "/osterlin"))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, std::vector<std::string>{"user.reg"}) << "no temporary or lock file left";
  EXPECT_NE(ReadAll(config + "/osterlin/user.reg").find("\"Top\"=\"330\"\r\n"), std::string::npos);

  // A file made less private by its user keeps its mode.
  chmod((config + "/osterlin/user.reg").c_str(), 0640);
  TRegIniFile(SettingsKeyPath).WriteInteger(SettingsSection, "Top", 1);
  EXPECT_EQ(ModeOf(config + "/osterlin/user.reg"), 0640u);
}

TEST(RegistryPosix, HostileValuesRoundTripThroughTheFile) {
  files::TestFolder dir;
  const std::string path = dir.Root() + "/osterlin/user.reg";
  const std::pair<std::string, RegFile::Value> values[] = {
      {"quote\"", {kRegSz, std::string("say \"hi\"\0", 9)}},
      {"back\\slash", {kRegSz, std::string("C:\\dir\\\\x\\\0", 11)}},
      {"=[", {kRegSz, std::string("=[Section]\0", 11)}},
      {"lines", {kRegSz, std::string("a\r\nb\n\0", 6)}},
      {"high", {kRegSz, std::string("\x80\xe9\xff\0", 4)}},
      {"blanks", {kRegSz, std::string("  x \t\0", 6)}},
      {"", {kRegSz, std::string("default\0", 8)}},
      {"dword", {kRegDword, std::string("\x01\x02\x03\x04", 4)}},
      {"expand", {kRegExpandSz, std::string("%HOME%\0", 7)}},
      {"binary", {kRegBinary, std::string(300, '\xab')}},
      {"unterminated", {kRegSz, "12"}},
  };
  {
    FileRegistry registry([&] { return path; }, files::RealFileOps());
    KeyHandle key = 0;
    ASSERT_TRUE(registry.CreateKey(kCurrentUser, "Software\\Tarnwick\\Osterlin", &key).Ok());
    for (const auto& value : values)
      ASSERT_TRUE(registry.SetValue(key, value.first, value.second.type, value.second.data).Ok());
    registry.CloseKey(key);
  }
  FileRegistry reader([&] { return path; }, files::RealFileOps());
  KeyHandle key = 0;
  ASSERT_TRUE(reader.OpenKey(kCurrentUser, "software\\tarnwick\\osterlin", &key).Ok());
  for (const auto& value : values) {
    std::uint32_t type = 0, size = UINT32_MAX;  // room for anything
    std::string data;
    ASSERT_TRUE(reader.QueryValue(key, value.first, &type, &size, &data).Ok()) << value.first;
    EXPECT_EQ(type, value.second.type) << value.first;
    EXPECT_EQ(data, value.second.data) << value.first;
  }
  reader.CloseKey(key);
}

TEST(RegistryPosix, DamagedFileIsNeverOverwritten) {
  files::TestFolder dir;
  ScopedEnv xdg("XDG_CONFIG_HOME", dir.Root().c_str());
  fs::create_directories(dir.Root() + "/osterlin");
  const std::string path = dir.Root() + "/osterlin/user.reg";
  const std::string damaged = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\n\"Top\"=\"1\"\n";
  std::ofstream(path, std::ios::binary) << damaged;
  TRegIniFile settings(SettingsKeyPath);
  EXPECT_THROW(settings.WriteInteger(SettingsSection, "Top", 2), ERegistryException);
  EXPECT_THROW(settings.ReadInteger(SettingsSection, "Top", 40), ERegistryException);
  EXPECT_EQ(ReadAll(path), damaged);
}

// What stands at user.reg instead of a regular file is treated as a damaged
// store: an error at once, never a hang, nothing overwritten. At its lock's
// name, it is a leftover that no program can hold: it is cleared, and the
// change goes on.
TEST(RegistryPosix, FifoStoreIsADamagedStoreAndAFifoLockALeftover) {
  files::TestFolder dir;
  ScopedEnv xdg("XDG_CONFIG_HOME", dir.Root().c_str());
  const std::string store = dir.Root() + "/osterlin/user.reg";
  fs::create_directories(dir.Root() + "/osterlin");
  ASSERT_EQ(mkfifo(store.c_str(), 0600), 0);
  TRegIniFile settings(SettingsKeyPath);
  EXPECT_THROW(settings.WriteInteger(SettingsSection, "Top", 2), ERegistryException);
  EXPECT_TRUE(fs::is_fifo(store));

  ASSERT_TRUE(fs::remove(store));
  ASSERT_EQ(mkfifo((store + ".lock").c_str(), 0600), 0);
  settings.WriteInteger(SettingsSection, "Top", 2);
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 2);
  EXPECT_FALSE(fs::exists(fs::symlink_status(store + ".lock")));
}

// A stuck program holding the lock stalls a change for a few seconds at most;
// then the change fails with the store's own error.
TEST(RegistryPosix, HeldLockFailsTheChangeAfterABoundedWait) {
  files::TestFolder dir;
  ScopedEnv xdg("XDG_CONFIG_HOME", dir.Root().c_str());
  fs::create_directories(dir.Root() + "/osterlin");
  std::unique_ptr<files::FileLock> held;
  ASSERT_TRUE(files::RealFileOps().TryLock(dir.Root() + "/osterlin/user.reg.lock", &held).Ok());
  TRegIniFile settings(SettingsKeyPath);
  try {
    settings.WriteString(SettingsSection, "Program", "/x");
    ADD_FAILURE() << "no error while another program holds the lock";
  } catch (const ERegistryException& error) {
    EXPECT_EQ(error.Message(), "Failed to create key Osterlin");
  }
  held.reset();
  settings.WriteString(SettingsSection, "Program", "/x");
}

// A user.reg kept elsewhere and linked in (a dotfiles folder) stays a link;
// the file it names takes the change.
TEST(RegistryPosix, LinkedStoreStaysALink) {
  files::TestFolder dir;
  ScopedEnv xdg("XDG_CONFIG_HOME", (dir.Root() + "/config").c_str());
  fs::create_directories(dir.Root() + "/config/osterlin");
  fs::create_directories(dir.Root() + "/dotfiles");
  const std::string target = dir.Root() + "/dotfiles/user.reg";
  std::ofstream(target, std::ios::binary) << "REGEDIT4\r\n\r\n";
  const std::string link = dir.Root() + "/config/osterlin/user.reg";
  fs::create_symlink(target, link);
  TRegIniFile(SettingsKeyPath).WriteInteger(SettingsSection, "Top", 330);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_NE(ReadAll(target).find("\"Top\"=\"330\""), std::string::npos);
  EXPECT_FALSE(fs::exists(target + ".tmp"));
}

// Writes `count` values of its own and its running count `last`, each
// through a store of its own, as a separate program would.
void WriteMany(const std::string& path, const std::string& writer, int count) {
  FileRegistry registry([&] { return path; }, files::RealFileOps());
  TRegIniFile settings(SettingsKeyPath, registry);
  for (int i = 0; i < count; ++i) {
    settings.WriteInteger(SettingsSection, writer + std::to_string(i), i);
    settings.WriteInteger(SettingsSection, writer + "Last", i);
  }
}

TEST(RegistryPosix, ProgramsWritingAtOnceLoseNothing) {
  files::TestFolder dir;
  const std::string path = dir.Root() + "/osterlin/user.reg";
  const int kCount = 150;
  const char* writers[] = {"A", "B"};
  std::vector<pid_t> children;
  for (const char* writer : writers) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      try {
        WriteMany(path, writer, kCount);
      } catch (...) {
        _exit(1);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  // Meanwhile every look at the file finds whole REGEDIT4 text.
  int running = static_cast<int>(children.size());
  int looks = 0;
  while (running > 0) {
    std::string text = ReadAll(path);
    RegFile file;
    if (!text.empty()) {
      const Status parsed = file.Parse(text);
      EXPECT_TRUE(parsed.Ok()) << parsed.Message();
    }
    ++looks;
    running = 0;
    for (pid_t child : children) {
      int status;
      if (waitpid(child, &status, WNOHANG) == 0) ++running;
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
  }
  RecordProperty("looks", looks);

  FileRegistry registry([&] { return path; }, files::RealFileOps());
  TRegIniFile settings(SettingsKeyPath, registry);
  for (const std::string writer : writers) {
    EXPECT_EQ(settings.ReadInteger(SettingsSection, writer + "Last", -1), kCount - 1) << writer;
    for (int i = 0; i < kCount; ++i)
      ASSERT_EQ(settings.ReadInteger(SettingsSection, writer + std::to_string(i), -1), i)
          << writer << i;
  }
}

TEST(RegistryPosix, KilledWriterLeavesWholeFileAndFreesTheLock) {
  files::TestFolder dir;
  const std::string path = dir.Root() + "/osterlin/user.reg";
  for (int round = 0; round < 20; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      try {
        WriteMany(path, "K" + std::to_string(round) + "_", 1000000);
      } catch (...) {
      }
      _exit(1);
    }
    // Killed at a different moment each round: after 1 to 20 changes seen.
    // Polls with a generous bound, in case the writer makes no progress.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    std::string last = ReadAll(path);
    int changes = 0;
    int status = 0;
    while (changes <= round && std::chrono::steady_clock::now() < deadline &&
           waitpid(pid, &status, WNOHANG) == 0) {
      std::string now = ReadAll(path);
      if (now != last) ++changes;
      last = now;
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ASSERT_GT(changes, round) << "round " << round << ": the writer stopped or never wrote";
    RegFile file;
    const Status parsed = file.Parse(ReadAll(path));
    EXPECT_TRUE(parsed.Ok()) << "round " << round << ": " << parsed.Message();
  }
  // The lock died with its holder: a new writer gets on.
  FileRegistry registry([&] { return path; }, files::RealFileOps());
  TRegIniFile settings(SettingsKeyPath, registry);
  settings.WriteInteger(SettingsSection, "After", 1);
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "After", 0), 1);
}

}  // namespace
}  // namespace settings
