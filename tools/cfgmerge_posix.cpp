// cfgmerge on POSIX: SIGINT, SIGTERM and SIGHUP are caught, and after the
// clean-up the same signal ends the process, so that the shell sees it.
#include <signal.h>
#include <unistd.h>

#include "tools/cfgmerge_platform.h"

namespace cfgmerge {
namespace {

std::atomic<bool>* flag = nullptr;
volatile sig_atomic_t caught = 0;

void OnSignal(int signal) {
  caught = signal;
  *flag = true;  // lock-free, so safe in a handler
}

}  // namespace

void CatchInterruptions(std::atomic<bool>* interrupted) {
  flag = interrupted;
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal the caller ignores (Ctrl-C for a job in the background, say)
    // stays ignored.
    struct sigaction old = {};
    sigaction(signal, nullptr, &old);
    if (old.sa_handler != SIG_IGN) sigaction(signal, &action, nullptr);
  }
}

void EndInterrupted() {
  const int signal = caught != 0 ? caught : SIGTERM;
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
  _exit(128 + signal);
}

bool IsPlatformHelpSwitch(const std::string& /*argument*/) { return false; }

}  // namespace cfgmerge
