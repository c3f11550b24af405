// The program's entry, WinMain, on every platform. Windows declares it (and
// its types) in <windows.h>; elsewhere the same shape is declared here and a
// small main() calls it.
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
