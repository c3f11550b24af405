// Runs the program on the headless backend and on services of the test's own
// (app::Env): the file store in memory, watched and failed by the
// fault-injecting wrapper, as its registry, a fresh aircraft folder with the
// executable's path pointing into it, and an application object serving the
// program's own layout.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/Unit1.h"
#include "app/env.h"
#include "files/testing/test_folder.h"
#include "settings/testing/fault_registry.h"
#include "settings/testing/memory_registry.h"
#include "ui/headless/headless_backend.h"

namespace apptest {

// The key the program's values live under in the store.
extern const char* const kKey;

// The services a test runs the program on: `registry` and the executable
// at `exePath`.
class TestEnv : public app::Env {
 public:
  TestEnv(settings::Registry& registry, const std::string& exePath)
      : registry_(registry), exePath_(exePath) {}
  settings::Registry& SettingsRegistry() override { return registry_; }
  std::string ProgramPath() override { return exePath_; }

 private:
  settings::Registry& registry_;
  const std::string& exePath_;
};

class ProgramTest : public ::testing::Test {
 public:  // open to the tables of cases
  ProgramTest();
  ~ProgramTest() override;

  // The entry as WinMain runs it (app::WinMainOn), on `env`; returns its
  // result.
  int RunProgram(const char* commandTail = "");
  // Destroys the application object and with it Form1 (the process's end).
  void EndProcess();

  std::string FilePath(const std::string& name) const;
  void PutFile(const std::string& name, const std::string& bytes) const;
  std::optional<std::string> GetFile(const std::string& name) const;
  // A stored REG_SZ value's text (without its zero byte), or nothing.
  std::optional<std::string> Stored(const std::string& name);
  void Store(const std::string& name, const std::string& text);
  // How many registry calls of `call` named value `name` ("SetValue", "Top").
  int RegistryCalls(const std::string& call, const std::string& name) const;
  int CountInLog(const std::string& entry) const;
  int LogIndex(const std::string& entry) const;
  // What a failure while the form is created leaves: one report with
  // `message`, no window shown, no timer, no run, no merge and no position
  // written.
  void ExpectOnlyTheReportOf(const std::string& message) const;
  // No window shown, no timer, no loop, no merge, no position stored.
  void ExpectNothingDone() const;

  ui::HeadlessBackend backend;
  // Set-up and inspection go to the store, the program's calls through the
  // wrapper.
  settings::MemoryRegistry store;
  settings::FaultRegistry registry{store};
  std::unique_ptr<TApplication> app;
  files::TestFolder folder;
  std::string exePath;
  // What the program runs on: `registry` and `exePath`.
  TestEnv env{registry, exePath};
  std::map<std::string, std::string> layouts;

  // A small aircraft folder: the expected merge result of aircraft.cfg and
  // core.cfg below.
  static const char* const kAircraft;
  static const char* const kCore;
  static const char* const kMerged;
};

}  // namespace apptest
