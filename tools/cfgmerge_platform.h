// What cfgmerge does the platform's own way: being interrupted, and asking
// for help.
#pragma once

#include <atomic>
#include <string>

namespace cfgmerge {

// From now on Ctrl-C and requests to terminate set `*interrupted` instead of
// ending the process at once, so that a merge under way can remove its
// temporary file first.
void CatchInterruptions(std::atomic<bool>* interrupted);

// Ends the process the way the interruption asked for, once cleaned up.
[[noreturn]] void EndInterrupted();

// Whether `argument` asks for help the platform's own way ("/?" on Windows).
bool IsPlatformHelpSwitch(const std::string& argument);

}  // namespace cfgmerge
