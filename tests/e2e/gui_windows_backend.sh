#!/usr/bin/env bash
# Runs the Win32 backend's own test program (real windows, GDI, timers,
# message boxes) under Wine on a private X server.
#   gui_windows_backend.sh backend_win32_test.exe
test_exe=${1:?usage: gui_windows_backend.sh backend_win32_test.exe}
# shellcheck source=gui_windows_lib.sh
source "$(dirname "$0")/gui_windows_lib.sh"

start_xvfb 1024x768x24
new_prefix
status=0
"$WINE" "$test_exe" || status=$?
exit $status
