// The program's entry: creates the progress window as the main form and runs
// the message loop; any failure of the program's own kind is reported in one
// box. The exit status is always 0 (installers may rely on it).
#include "app/Unit1.h"
#include "app/env.h"
#include "app/winmain.h"

int app::WinMainOn(Env& env, HINSTANCE /*instance*/, HINSTANCE /*prevInstance*/, LPSTR /*cmdLine*/,
                   int /*showCmd*/) {
  try {
    Application->Initialize();
    Application->CreateForm(Form1, env);
    Application->Run();
  } catch (Exception& exception) {
    Application->ShowException(exception);
  }
  return 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int showCmd) {
  return app::WinMainOn(app::SystemEnv(), instance, prevInstance, cmdLine, showCmd);
}
