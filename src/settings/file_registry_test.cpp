// The file-backed registry over in-memory files: what the store writes, that
// it reads the file once and again only when another program changed it, and
// that no failure of the files ever costs the file its content.
#include "settings/file_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "files/testing/fault_file_ops.h"
#include "settings/memory_registry.h"
#include "settings/reg_ini_file.h"
#include "settings/registry_contract.h"

namespace settings {
namespace {

const char kPath[] = "/home/u/.config/osterlin/user.reg";

// The store's files in memory, with a log of the calls made on them and
// failures injected into any of them.
class LoggedFiles : public StoreFiles {
 public:
  enum class Op { Read, MakeDirectories, Lock, Replace };

  explicit LoggedFiles(StoreFiles& inner) : inner_(inner) {}

  ReadResult Read(const std::string& path, std::string* text, FileVersion* version) override {
    log.push_back("Read");
    if (Fails(Op::Read)) return ReadResult::Failed;
    return inner_.Read(path, text, version);
  }
  FileVersion Version(const std::string& path) override {
    log.push_back("Version");
    return inner_.Version(path);
  }
  bool MakeDirectories(const std::string& dir) override {
    log.push_back("MakeDirectories " + dir);
    return !Fails(Op::MakeDirectories) && inner_.MakeDirectories(dir);
  }
  bool Lock(const std::string& path, int* lock) override {
    log.push_back("Lock " + path);
    if (Fails(Op::Lock)) return false;
    EXPECT_FALSE(locked) << "the lock is never taken twice";
    if (!inner_.Lock(path, lock)) return false;
    locked = true;
    held_ = *lock;
    return true;
  }
  void Unlock(int lock) override {
    log.push_back("Unlock");
    EXPECT_EQ(lock, held_);
    locked = false;
    inner_.Unlock(lock);
  }
  bool Replace(const std::string& path, const std::string& text, FileVersion* version) override {
    log.push_back("Replace");
    EXPECT_TRUE(locked) << "a file is only replaced under the lock";
    return !Fails(Op::Replace) && inner_.Replace(path, text, version);
  }
  int Count(const std::string& call) const {
    return static_cast<int>(std::count(log.begin(), log.end(), call));
  }

  // Fails every call of `op` from its `first`-th on (1 is the next one).
  void FailFrom(Op op, int first = 1) { failFrom[op] = calls[op] + first; }

  std::vector<std::string> log;
  bool locked = false;

 private:
  bool Fails(Op op) {
    int call = ++calls[op];
    auto from = failFrom.find(op);
    return from != failFrom.end() && call >= from->second;
  }
  StoreFiles& inner_;
  int held_ = 0;
  std::map<Op, int> calls;
  std::map<Op, int> failFrom;
};

struct Store {
  files::MemoryFileOps memory;
  MemoryStoreFiles storeFiles{memory};
  LoggedFiles files{storeFiles};
  FileRegistry registry{[] { return std::string(kPath); }, files};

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
  // The first change: the folder, the lock, a read and the replace.
  EXPECT_EQ(std::vector<std::string>(store.files.log.begin(), store.files.log.begin() + 5),
            (std::vector<std::string>{"MakeDirectories /home/u/.config/osterlin",
                                      "Lock /home/u/.config/osterlin/user.reg.lock", "Read",
                                      "Replace", "Unlock"}));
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
  EXPECT_EQ(store.files.Count("Read"), 1);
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
  EXPECT_EQ(store.files.Count("Read"), 1);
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
  const int reads = store.files.Count("Read");
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Left", 60), 2);
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 1);
  EXPECT_EQ(store.files.Count("Read"), reads + 1) << "read again once";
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
  LoggedFiles::Op op;
  int from;                // the call of `op` that fails first
  const char* writeError;  // what WriteInteger raises
  const char* readError;   // what ReadInteger raises ("": it reads 330)
};

TEST(FileRegistry, FailuresLeaveTheFileAsItWas) {
  const std::string before =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tarnwick\\Osterlin]\n\"Top\"=\"330\"\n";
  using Op = LoggedFiles::Op;
  const FaultCase cases[] = {
      {"folder cannot be made", Op::MakeDirectories, 1, "Failed to create key Osterlin", ""},
      {"lock cannot be taken", Op::Lock, 1, "Failed to create key Osterlin", ""},
      {"file cannot be read", Op::Read, 1, "Failed to create key Osterlin",
       "Failed to get data for 'Top'"},
      {"file cannot be replaced", Op::Replace, 1, "Failed to set data for 'Top'", ""},
  };
  for (const FaultCase& c : cases) {
    Store store;
    store.memory.Put(kPath, before);
    TRegIniFile settings(SettingsKeyPath, store.registry);
    // Written again by another program, the same bytes: read again at the next call.
    store.memory.Put(kPath, before);
    store.files.FailFrom(c.op, c.from);
    try {
      settings.WriteInteger(SettingsSection, "Top", 12);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const ERegistryException& error) {
      EXPECT_EQ(error.Message(), c.writeError) << c.what;
    }
    std::string readError;
    try {
      EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 330) << c.what;
    } catch (const ERegistryException& error) {
      readError = error.Message();
    }
    EXPECT_EQ(readError, c.readError) << c.what;
    EXPECT_EQ(store.Text(), before) << c.what;
    EXPECT_FALSE(store.files.locked) << c.what;
    EXPECT_EQ(store.registry.OpenHandles(), 1) << c.what;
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
  std::string error;
  RegFile file;
  EXPECT_TRUE(file.Parse(store.Text(), &error)) << error;
}

// Where the file system cannot lock at all (NFS without its lock daemon),
// the store works all the same, without the lock: every change still
// replaces the file in one step.
TEST(FileRegistry, WorksWhereTheFileSystemCannotLock) {
  files::MemoryFileOps memory;
  files::FaultFileOps noLocks(memory);
  noLocks.AnswerEvery("TryLock", files::Status::Unsupported("No locks available"));
  MemoryStoreFiles storeFiles(noLocks);
  FileRegistry registry([] { return std::string(kPath); }, storeFiles);
  RunAsTheProgram(registry, "/opt/osterlin/Osterlin");
  TRegIniFile settings(SettingsKeyPath, registry);
  EXPECT_EQ(settings.ReadInteger(SettingsSection, "Top", 40), 330);
  EXPECT_FALSE(noLocks.Failed().empty()) << "the lock was tried";
  EXPECT_FALSE(memory.Exists(std::string(kPath) + ".lock"));
}

TEST(FileRegistry, NoFolderMeansNoStore) {
  files::MemoryFileOps memory;
  MemoryStoreFiles storeFiles(memory);
  LoggedFiles files(storeFiles);
  FileRegistry registry([] { return std::string(); }, files);
  TRegIniFile settings(SettingsKeyPath, registry);
  EXPECT_THROW(settings.WriteInteger(SettingsSection, "Top", 1), ERegistryException);
  EXPECT_TRUE(files.log.empty()) << "not a file touched";
}

}  // namespace
}  // namespace settings
