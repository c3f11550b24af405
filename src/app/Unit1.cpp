#include "app/Unit1.h"

#include "merge/config_files.h"
#include "merge/merge.h"

TForm1* Form1 = nullptr;

namespace {

// Closes attempted on ticks 2, 3 and 4; when the third fails too, the run
// ends without saving the position rather than reporting without end.
constexpr int kCloseAttempts = 3;

const char* const kDone = "...Done...";
const char* const kFailed = "...Failed...";

}  // namespace

const PublishedTable& TForm1::Published() {
  static const PublishedTable table = PublishedTable()
                                          .Field("Timer1", &TForm1::Timer1)
                                          .Field("Panel1", &TForm1::Panel1)
                                          .Field("Label1", &TForm1::Label1)
                                          .Field("Label2", &TForm1::Label2)
                                          .Field("Label3", &TForm1::Label3)
                                          .Field("Label4", &TForm1::Label4)
                                          .Method("FormShow", &TForm1::FormShow)
                                          .Method("FormClose", &TForm1::FormClose)
                                          .Method("Timer1Timer", &TForm1::Timer1Timer)
                                          .Method("Button2Click", &TForm1::Button2Click);
  return table;
}

TForm1::TForm1(TComponent* Owner, app::Env& env) : TForm(Owner) {
  ReadLayout("TForm1", Published());
  try {
    Settings = new TRegIniFile(SettingsKeyPath, env.SettingsRegistry());
    const std::string exePath = env.ProgramPath();
    Settings->WriteString(SettingsSection, "Program", exePath);
    SetTop(Settings->ReadInteger(SettingsSection, "Top", 40));
    SetLeft(Settings->ReadInteger(SettingsSection, "Left", 60));
    merge::ConfigFileSet files = merge::DeriveConfigFileSet(exePath);
    ExeDir = files.ExeDir;
    CoreCfgPath = files.CoreCfgPath;
    TempCfgPath = files.TempCfgPath;
    AircraftCfgPath = files.AircraftCfgPath;
  } catch (...) {
    // The form is not created: its store must not stay open behind it.
    delete Settings;
    Settings = nullptr;
    throw;
  }
}

// The strings go with the members, the components with the form. A store
// still held here belongs to a run that never closed the form (its window
// could not be created, say): it is closed without writing anything.
TForm1::~TForm1() { delete Settings; }

void TForm1::FormShow(TObject* /*Sender*/) {
  Button2Click(nullptr);
  Timer1->SetEnabled(true);
}

void TForm1::Button2Click(TObject* /*Sender*/) {
  merge::ConfigFileSet files;
  files.ExeDir = ExeDir;
  files.CoreCfgPath = CoreCfgPath;
  files.AircraftCfgPath = AircraftCfgPath;
  files.TempCfgPath = TempCfgPath;
  Rebuilt = merge::MergeConfiguration(files).Succeeded();
}

void TForm1::Timer1Timer(TObject* /*Sender*/) {
  ++Ticks;
  Label1->SetCaption(Rebuilt ? kDone : kFailed);
  Label2->SetCaption(Rebuilt ? kDone : kFailed);
  if (Ticks <= 1) return;
  try {
    Close();
  } catch (const Exception& e) {
    if (Ticks - 1 < kCloseAttempts) throw;  // reported; the next tick tries again
    Application->HandleException(this, e);
    GiveUpClosing();
  }
}

void TForm1::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/) {
  if (!Settings) return;  // released already: nothing may use it again
  Settings->WriteInteger(SettingsSection, "Top", Top());
  Settings->WriteInteger(SettingsSection, "Left", Left());
  delete Settings;
  Settings = nullptr;
}

void TForm1::GiveUpClosing() {
  delete Settings;
  Settings = nullptr;
  Application->Terminate();
}
