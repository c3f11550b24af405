// TForm1: the progress window and the whole run. Its constructor opens the
// settings store and derives the configuration file set; its show handler
// runs the merge and starts the one-second timer; the first tick reports the
// outcome, the second closes the form, whose close handler saves the window's
// position and releases the store.
#pragma once

#include <string>

#include "app/env.h"
#include "settings/reg_ini_file.h"
#include "ui/application.h"

class TForm1 : public TForm {
 public:  // published: bound by name from the layout
  TTimer* Timer1 = nullptr;
  TPanel* Panel1 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;
  TLabel* Label4 = nullptr;
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void Timer1Timer(TObject* Sender);
  void Button2Click(TObject* Sender);

 private:
  TRegIniFile* Settings = nullptr;
  int Ticks = 0;
  std::string ExeDir;
  std::string CoreCfgPath;
  std::string AircraftCfgPath;
  std::string TempCfgPath;
  // Whether the merge rebuilt aircraft.cfg, so that the first tick never
  // reports a failure as success.
  bool Rebuilt = false;

 public:
  // The store is opened on `env`'s registry and the files are found beside
  // `env`'s executable: the system's for the program, a test's own in tests.
  explicit TForm1(TComponent* Owner, app::Env& env = app::SystemEnv());
  ~TForm1() override;

  static const PublishedTable& Published();

 private:
  // The close keeps failing: end the run without saving the position.
  void GiveUpClosing();
};

extern TForm1* Form1;
