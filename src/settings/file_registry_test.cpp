// The file-backed registry over in-memory files: what the store writes, that
// it reads the file once and again only when another program changed it, and
// that no failure of the files ever costs the file its content.
#include "settings/file_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "files/testing/fault_file_ops.h"
#include "settings/reg_ini_file.h"
#include "settings/testing/fault_registry.h"
#include "settings/testing/memory_registry.h"
#include "settings/testing/registry_contract.h"

namespace settings {
namespace {

const char kPath[] = "/home/u/.config/osterlin/user.reg";
const char kLockPath[] = "/home/u/.config/osterlin/user.reg.lock";

// A lock taken here, whose release is logged, as "Unlock".
class LoggedLock : public files::FileLock {
 public:
  LoggedLock(std::unique_ptr<files::FileLock> inner, std::vector<std::string>& log, bool& held)
      : inner_(std::move(inner)), log_(log), held_(held) {
    held_ = true;
  }
  ~LoggedLock() override {
    inner_.reset();
    held_ = false;
    log_.push_back("Unlock");
  }

 private:
  std::unique_ptr<files::FileLock> inner_;
  std::vector<std::string>& log_;
  bool& held_;
};

// The files in memory, with a log of the calls made on them by name
// ("Inspect", "Read", "Replace"; with its path for a call that opens, locks
// or makes a folder: "TryLock <path>") and failures injected into any of
// them.
class LoggedFiles : public files::FaultFileOps {
 public:
  using FaultFileOps::FaultFileOps;

  Status Check(const char* call) override {
    log.push_back(call);
    if (log.back() == "Replace") {
      EXPECT_TRUE(locked) << "a file is only replaced under the lock";
    }
    return FaultFileOps::Check(call);
  }
  Status OpenForReading(const std::string& path, std::unique_ptr<files::File>* file) override {
    return Named(FaultFileOps::OpenForReading(path, file), path);
  }
  Status CreateFolder(const std::string& path, int mode) override {
    return Named(FaultFileOps::CreateFolder(path, mode), path);
  }
  Status TryLock(const std::string& path, std::unique_ptr<files::FileLock>* lock) override {
    EXPECT_FALSE(locked) << "the lock is never taken twice";
    const Status status = Named(FaultFileOps::TryLock(path, lock), path);
    if (status.Ok()) *lock = std::make_unique<LoggedLock>(std::move(*lock), log, locked);
    return status;
  }

  int Count(const std::string& line) const {
    return static_cast<int>(std::count(log.begin(), log.end(), line));
  }
  // The reads of the store's file: its opens, but for the one after each
  // replace, which holds the file just written.
  int Reads() const { return Count(std::string("OpenForReading ") + kPath) - Count("Replace"); }

  std::vector<std::string> log;
  bool locked = false;  // by a lock taken here

 private:
  // The call's line, logged by Check(), with the path it names.
  Status Named(Status status, const std::string& path) {
    log.back() += " " + path;
    return status;
  }
};

struct Store {
  files::MemoryFileOps memory;
  LoggedFiles files{memory};
  FileRegistry fileRegistry{[] { return std::string(kPath); }, files};
  // The calls go through this, which counts the keys left open.
  FaultRegistry registry{fileRegistry};

  std::string Text() const { return memory.Get(kPath); }
};

INSTANTIATE_TEST_SUITE_P(FileStoreInMemory, RegistryContract,
                         ::testing::Values(RegistryKind{
                             "InMemory",
                             [] { return std::make_unique<OwnRegistry<MemoryRegistry>>(); }}),
                         RegistryContract::NameOf);

TEST(FileRegistry, ProgramRunWritesPlainRegedit4UnderTheLock) {
  Store store;
  RunAsTheProgram(store.registry, "/opt/osterlin/Osterlin");
  EXPECT_EQ(store.registry.OpenHandles(), 0);
  EXPECT_EQ(store.Text(),
            "REGEDIT4\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Tarnwick]\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Tarnwick\\Osterlin]\r\n"
            "\"Program\"=\"/opt/osterlin/Osterlin\"\r\n"
            "\"Top\"=\"330\"\r\n"
            "\"Left\"=\"-8\"\r\n");
  // The first change: every missing folder, parents first, the lock, a read
  // (of no file yet) and the replace, then the file written held open, and
  // the lock let go.
  std::vector<std::string> steps;
  for (const std::string& line : store.files.log) {
    for (const char* step : {"CreateFolder", "TryLock", "OpenForReading", "Replace", "Unlock"})
      if (line.rfind(step, 0) == 0) steps.push_back(line);
    if (line == "Unlock") break;
  }
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "CreateFolder /home", "CreateFolder /home/u", "CreateFolder /home/u/.config",
                       "CreateFolder /home/u/.config/osterlin",
                       "TryLock /home/u/.config/osterlin/user.reg.lock",
                       "OpenForReading /home/u/.config/osterlin/user.reg", "Replace",
                       "OpenForReading /home/u/.config/osterlin/user.reg", "Unlock"}));
  EXPECT_FALSE(store.files.locked);
}

// A run of the program reads the file once, however many calls it makes
// (16 before), and writes it only for what changes: on a first run each
// key and value; on a later one just the value that moved.
TEST(FileRegistry, ReadsTheFileOncePerRun) {
  Store store;
  const auto run = [&](int top, int left) {
    TRegIniFile settings(SettingsKeyPath, store.registry);
    settings.WriteString(SettingsSection, "Program", "/opt/osterlin/Osterlin");
    const int oldTop = settings.ReadInteger(SettingsSection, "Top", 40);
    const int oldLeft = settings.ReadInteger(SettingsSection, "Left", 60);
    settings.WriteInteger(SettingsSection, "Top", top);
    settings.WriteInteger(SettingsSection, "Left", left);
    return std::to_string(oldTop) + "," + std::to_string(oldLeft);
  };
  EXPECT_EQ(run(330, 302), "40,60");
  EXPECT_EQ(store.files.Reads(), 1);
  EXPECT_EQ(store.files.Count("Replace"), 5);  // two keys and three values
  // The next run, as another process: a registry of its own.
  store.files.log.clear();
  FileRegistry next([] { return std::string(kPath); }, store.files);
  TRegIniFile settings(SettingsKeyPath, next);
  settings.WriteString(SettingsSection, "Program", "/opt/osterlin/Osterlin");
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 330);
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Left", 60), 302);
  settings.WriteInteger(SettingsSection, "Top", 330);
  settings.WriteInteger(SettingsSection, "Left", 300);
  EXPECT_EQ(store.files.Reads(), 1);
  EXPECT_EQ(store.files.Count("Replace"), 1);
  EXPECT_NE(store.Text().find("\"Left\"=\"300\""), std::string::npos);
}

// What another program (or a hand) changed since is read again, once, and a
// change made then keeps it.
TEST(FileRegistry, SeesWhatOtherProgramsChanged) {
  Store store;
  FileRegistry other([] { return std::string(kPath); }, store.files);
  TRegIniFile settings(SettingsKeyPath, store.registry);
  TRegIniFile second(SettingsKeyPath, other);
  settings.WriteInteger(SettingsSection, "Top", 1);
  EXPECT_EQ(second.ReadInteger(SettingsSection, "Top", 40), 1);
  second.WriteInteger(SettingsSection, "Left", 2);
  const int reads = store.files.Reads();
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Left", 60), 2);
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 1);
  EXPECT_EQ(store.files.Reads(), reads + 1) << "read again once";
  settings.WriteInteger(SettingsSection, "Top", 3);
  EXPECT_EQ(second.ReadInteger(SettingsSection, "Left", 60), 2) << "lost by the later change";
  EXPECT_EQ(second.ReadInteger(SettingsSection, "Top", 40), 3);
  // An edit made by hand in between is seen too, even one of the same size.
  store.memory.Put(kPath,
                   "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Tarnwick\\Osterlin]\n\"Top\"=\"5\"\n");
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 5);
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Left", 60), 60);
  store.memory.Put(kPath,
                   "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Tarnwick\\Osterlin]\n\"Top\"=\"6\"\n");
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 6);
  store.memory.Delete(kPath);
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 40) << "a missing file is empty";
}

TEST(FileRegistry, ReadsNeverWriteAndUnchangedTextIsNotRewritten) {
  Store store;
  store.memory.Put(
      kPath, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tarnwick\\Osterlin]\n\"Top\"=\"330\"\n");
  TRegIniFile settings(SettingsKeyPath, store.registry);
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 330);
  settings.WriteInteger(SettingsSection, "Top", 330);
  for (const std::string& call : store.files.log) EXPECT_NE(call, "Replace");
}

TEST(FileRegistry, KeepsTypesOfValuesItDidNotWrite) {
  Store store;
  store.memory.Put(kPath,
                   "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tarnwick\\Osterlin]\n"
                   "\"Top\"=dword:00000064\n\"Left\"=hex(2):31,30,30,00\n\"Empty\"=hex:\n");
  TRegIniFile settings(SettingsKeyPath, store.registry);
  try {
    settings.ReadInteger(SettingsSection, "Top", 40);
    ADD_FAILURE() << "a dword read as text";
  } catch (const ERegistryException& error) {
    EXPECT_EQ(error.Message(), "Invalid data type for 'Top'");
  }
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Left", 60), 100);
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Empty", 60), 60);
}

struct FaultCase {
  const char* what;
  const char* call;        // the file operation that fails from then on
  bool stored;             // the file holds Top = 330; else another program removed it
  const char* writeError;  // what WriteInteger raises
  const char* readError;   // what ReadInteger raises ("": it reads what is stored)
};

TEST(FileRegistry, FailuresLeaveTheFileAsItWas) {
  const std::string before =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tarnwick\\Osterlin]\n\"Top\"=\"330\"\n";
  const FaultCase cases[] = {
      {"folder cannot be made", "CreateFolder", false, "Failed to create key Osterlin", ""},
      {"lock cannot be taken", "TryLock", true, "Failed to create key Osterlin", ""},
      {"file cannot be read", "Read", true, "Failed to create key Osterlin",
       "Failed to get data for 'Top'"},
      {"file cannot be replaced", "Replace", true, "Failed to set data for 'Top'", ""},
  };
  for (const FaultCase& c : cases) {
    Store store;
    store.memory.Put(kPath, before);
    TRegIniFile settings(SettingsKeyPath, store.registry);
    // Written again by another program, the same bytes, or removed with its
    // folder: read again at the next call.
    if (c.stored) {
      store.memory.Put(kPath, before);
    } else {
      store.memory.Delete(kPath);
    }
    store.files.AnswerEvery(c.call, Status::IOError("refused"));
    try {
      settings.WriteInteger(SettingsSection, "Top", 12);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const ERegistryException& error) {
      EXPECT_EQ(error.Message(), c.writeError) << c.what;
    }
    std::string readError;
    try {
      EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), c.stored ? 330 : 40) << c.what;
    } catch (const ERegistryException& error) {
      readError = error.Message();
    }
    EXPECT_EQ(readError, c.readError) << c.what;
    EXPECT_EQ(store.Text(), c.stored ? before : "") << c.what;
    EXPECT_FALSE(store.files.locked) << c.what;
    EXPECT_EQ(store.registry.OpenHandles(), 1) << c.what;
  }
}

// Each failure is described where it happens, naming the file and the step,
// with the code that tells a busy or damaged store from a missing value.
TEST(FileRegistry, FailuresSayWhatFailedWhere) {
  const std::string stored =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tarnwick\\Osterlin]\n\"Top\"=\"330\"\n";
  const std::string file = kPath;
  struct Case {
    const char* what;
    std::string text;  // the store's file ("": none)
    const char* call;  // the file operation refused ("": none)
    bool otherHoldsTheLock;
    Status::Code code;  // of the failed SetValue
    std::string message;
  };
  const Case cases[] = {
      {"damaged", "REGEDIT4\n[HKEY_CURRENT_USER\n", "", false, Status::Code::kCorruption,
       file + ": could not be parsed (line 2: section without ']')"},
      {"unreadable", stored, "Read", false, Status::Code::kIOError,
       file + ": could not be read (refused)"},
      {"no folder", "", "CreateFolder", false, Status::Code::kIOError,
       "/home: could not be created (refused)"},
      {"lock held", stored, "", true, Status::Code::kBusy,
       std::string(kLockPath) +
           ": could not be locked (held by another program; gave up after 5 s)"},
      {"not replaced", stored, "Replace", false, Status::Code::kIOError,
       file + ": could not be replaced (refused)"},
  };
  for (const Case& c : cases) {
    Store store;
    if (!c.text.empty()) store.memory.Put(kPath, c.text);
    std::unique_ptr<files::FileLock> other;
    if (c.otherHoldsTheLock) {
      ASSERT_TRUE(store.memory.TryLock(kLockPath, &other).Ok());
    }
    if (*c.call != '\0') store.files.AnswerEvery(c.call, Status::IOError("refused"));
    KeyHandle root = 0;
    ASSERT_TRUE(store.fileRegistry.OpenKey(kCurrentUser, "", &root).Ok()) << c.what;
    const Status set = store.fileRegistry.SetValue(root, "Top", kRegSz, "1");
    EXPECT_EQ(set.code(), c.code) << c.what;
    EXPECT_EQ(set.Message(), c.message) << c.what;
  }
}

TEST(FileRegistry, DamagedFileIsReportedAndNeverOverwritten) {
  const std::string damaged[] = {
      "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Tarnwick\\Osterlin\n\"Top\"=\"330\"\n",
      "Top=330\n",
      std::string("REGEDIT4\n\0\0\0", 12),
  };
  for (const std::string& text : damaged) {
    Store store;
    store.memory.Put(kPath, text);
    {
      TRegIniFile settings(SettingsKeyPath, store.registry);
      struct Step {
        std::function<void()> call;
        const char* error;
      };
      const Step steps[] = {
          {[&] { settings.WriteString(SettingsSection, "Program", "p"); },
           "Failed to create key Osterlin"},
          {[&] { settings.ReadInteger(SettingsSection, "Top", 40); },
           "Failed to get data for 'Top'"},
          {[&] { settings.WriteInteger(SettingsSection, "Left", 1); },
           "Failed to create key Osterlin"},
      };
      for (const Step& step : steps) {
        try {
          step.call();
          ADD_FAILURE() << "no error for " << text;
        } catch (const ERegistryException& error) {
          EXPECT_EQ(error.Message(), step.error);
        }
      }
    }
    EXPECT_EQ(store.Text(), text);
    EXPECT_EQ(store.registry.OpenHandles(), 0);
  }
}

TEST(FileRegistry, RefusesNamesTheFileCannotKeep) {
  Store store;
  TRegIniFile settings(SettingsKeyPath, store.registry);
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] { settings.WriteString(SettingsSection, "a\nb", "1"); },
       "Failed to set data for 'a\nb'"},
      {[&] { settings.WriteString("Osterlin\r", "Top", "1"); }, "Failed to create key Osterlin\r"},
  };
  for (const auto& c : cases) {
    try {
      c.first();
      ADD_FAILURE() << c.second;
    } catch (const ERegistryException& error) {
      EXPECT_EQ(error.Message(), c.second);
    }
  }
  RegFile file;
  const Status parsed = file.Parse(store.Text());
  EXPECT_TRUE(parsed.Ok()) << parsed.Message();
}

// Where the file system cannot lock at all (NFS without its lock daemon),
// the store works all the same, without the lock: every change still
// replaces the file in one step.
TEST(FileRegistry, WorksWhereTheFileSystemCannotLock) {
  files::MemoryFileOps memory;
  files::FaultFileOps noLocks(memory);
  noLocks.AnswerEvery("TryLock", Status::Unsupported("No locks available"));
  FileRegistry registry([] { return std::string(kPath); }, noLocks);
  RunAsTheProgram(registry, "/opt/osterlin/Osterlin");
  TRegIniFile settings(SettingsKeyPath, registry);
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 330);
  EXPECT_FALSE(noLocks.Failed().empty()) << "the lock was tried";
  EXPECT_FALSE(memory.Exists(std::string(kPath) + ".lock"));
}

TEST(FileRegistry, NoFolderMeansNoStore) {
  files::MemoryFileOps memory;
  files::FaultFileOps files(memory);
  FileRegistry registry([] { return std::string(); }, files);
  TRegIniFile settings(SettingsKeyPath, registry);
  EXPECT_THROW(settings.WriteInteger(SettingsSection, "Top", 1), ERegistryException);
  EXPECT_EQ(files.Calls(), 0) << "not a file touched";
}

}  // namespace
}  // namespace settings
