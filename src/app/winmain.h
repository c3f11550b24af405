// The program's entry, WinMain, on every platform. Windows declares it (and
// its types) in <windows.h>; elsewhere the same shape is declared here and a
// small main() calls it. WinMain runs the program on the system's services,
// through WinMainOn, which tests run on services of their own.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
using HINSTANCE = void*;
using LPSTR = char*;
#define WINAPI
constexpr int SW_SHOWDEFAULT = 10;
int WINAPI WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int showCmd);
#endif

namespace app {

class Env;

// What WinMain does, on the platform services `env` (WinMain passes
// SystemEnv()): the progress window, made with `env`, as the main form, and
// the message loop. Like WinMain it reads none of its other arguments and
// returns 0.
int WinMainOn(Env& env, HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int showCmd);

}  // namespace app
