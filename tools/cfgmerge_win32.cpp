// cfgmerge on Windows: a console control handler takes Ctrl-C, Ctrl-Break and
// the console's closing; after the clean-up the process ends with the status
// a Ctrl-C gives. "/?" asks for help, as with the system's own commands.
#include <windows.h>

#include "tools/cfgmerge_platform.h"

namespace cfgmerge {
namespace {

std::atomic<bool>* flag = nullptr;
HANDLE cleanedUp = nullptr;
// The system ends the process when the handler of a closing console returns,
// and at the latest 5 s after the event: the clean-up gets most of that.
constexpr DWORD kCleanUpWaitMs = 4000;

BOOL WINAPI OnControl(DWORD event) {
  *flag = true;
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    WaitForSingleObject(cleanedUp, kCleanUpWaitMs);
  }
  return TRUE;
}

}  // namespace

void CatchInterruptions(std::atomic<bool>* interrupted) {
  flag = interrupted;
  cleanedUp = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnControl, TRUE);
}

void EndInterrupted() {
  SetEvent(cleanedUp);
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

bool IsPlatformHelpSwitch(const std::string& argument) { return argument == "/?"; }

}  // namespace cfgmerge
