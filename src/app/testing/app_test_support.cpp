#include "app/testing/app_test_support.h"

#include <algorithm>

#include "app/winmain.h"
#include "ui/headless/headless_application.h"

namespace app {
extern const char kUnit1Layout[];
}

namespace apptest {

const char* const kKey = "Software\\Tarnwick\\Osterlin";

const char* const ProgramTest::kAircraft =
    "[fltsim.0]\ntitle=Halvane Livery\n\n[General]\natc_type=OLD\n";
const char* const ProgramTest::kCore = "[General]\natc_type=HALVANE\n[flaps.0]\nsystem=1\n";
const char* const ProgramTest::kMerged =
    "[fltsim.0]\r\ntitle=Halvane Livery\r\n\r\n[General]\r\natc_type=HALVANE\r\n[flaps.0]\r\n"
    "system=1\r\n";

ProgramTest::ProgramTest() {
  exePath = folder.Path("Osterlin.exe");
  layouts["TFORM1"] = app::kUnit1Layout;
  app = ui::MakeHeadlessApplication(backend, layouts);
  Application = app.get();
  Form1 = nullptr;
  PutFile("aircraft.cfg", kAircraft);
  PutFile("core.cfg", kCore);
}

ProgramTest::~ProgramTest() { EndProcess(); }

int ProgramTest::RunProgram(const char* commandTail) {
  std::string tail = commandTail;
  return app::WinMainOn(env, nullptr, nullptr, &tail[0], 10);
}

void ProgramTest::EndProcess() {
  app.reset();
  Application = nullptr;
  Form1 = nullptr;
}

std::string ProgramTest::FilePath(const std::string& name) const { return folder.Path(name); }

void ProgramTest::PutFile(const std::string& name, const std::string& bytes) const {
  files::TestFolder::Put(folder.Path(name), bytes);
}

std::optional<std::string> ProgramTest::GetFile(const std::string& name) const {
  return files::TestFolder::Get(folder.Path(name));
}

std::optional<std::string> ProgramTest::Stored(const std::string& name) {
  auto value = store.Get(kKey, name);
  if (!value) return std::nullopt;
  std::string text = value->data;
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

void ProgramTest::Store(const std::string& name, const std::string& text) {
  store.Put(kKey, name, settings::kRegSz, text + '\0');
}

int ProgramTest::RegistryCalls(const std::string& call, const std::string& name) const {
  const std::string line = call + " " + kKey + " " + name;
  return static_cast<int>(std::count(registry.Log().begin(), registry.Log().end(), line));
}

int ProgramTest::CountInLog(const std::string& entry) const {
  return static_cast<int>(std::count(backend.Log().begin(), backend.Log().end(), entry));
}

int ProgramTest::LogIndex(const std::string& entry) const {
  const auto& log = backend.Log();
  auto found = std::find(log.begin(), log.end(), entry);
  return found == log.end() ? -1 : static_cast<int>(found - log.begin());
}

void ProgramTest::ExpectOnlyTheReportOf(const std::string& message) const {
  ASSERT_EQ(backend.MessageBoxes().size(), 1u);
  EXPECT_EQ(backend.MessageBoxes()[0].text, message);
  EXPECT_EQ(backend.MessageBoxes()[0].caption, "Osterlin");
  ExpectNothingDone();
}

void ProgramTest::ExpectNothingDone() const {
  EXPECT_TRUE(backend.NewestWindow() == nullptr || !backend.NewestWindow()->Visible());
  EXPECT_EQ(CountInLog("timer 1000 started"), 0);
  EXPECT_EQ(backend.LastLoopEnd(), ui::HeadlessBackend::LoopEnd::NotRun);
  EXPECT_EQ(GetFile("aircraft.cfg"), kAircraft);  // no merge
  EXPECT_FALSE(GetFile("core_tmp.cfg"));
  EXPECT_EQ(RegistryCalls("SetValue", "Top"), 0);
  EXPECT_EQ(RegistryCalls("SetValue", "Left"), 0);
}

}  // namespace apptest
