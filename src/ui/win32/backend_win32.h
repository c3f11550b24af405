// The Win32 backend of the platform layer (see ui/backend.h). Exposed as a
// class so that its own tests can drive one directly; the program reaches it
// only through ui::PlatformBackend().
#pragma once

#include <windows.h>
// windows.h makes TextOut a macro, which would rename Canvas::TextOut here.
#undef TextOut

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ui/backend.h"

namespace ui {

class Win32Backend : public Backend {
 public:
  Win32Backend();
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

  Size PrimaryScreenSize() override;
  Size TextExtent(const FontSpec& font, const std::string& text) override;
  int TextHeight(const FontSpec& font) override;
  Rgb GetSystemColor(SystemColor color) override;
  std::unique_ptr<NativeWindow> CreateNativeWindow(const WindowSpec& window,
                                                   WindowEvents& events) override;
  TimerId StartTimer(unsigned intervalMs, std::function<void()> onTick) override;
  void StopTimer(TimerId timer) override;
  void ShowMessageBox(const std::string& caption, const std::string& text) override;
  void RunMessageLoop() override;
  void PostQuit(int exitCode) override;

  // An exception caught inside a window procedure, where it may not unwind
  // through the system's frames; raised again by the loop that dispatched it.
  void HoldException(std::exception_ptr error);
  void RaiseHeldException();

 private:
  HWND TimerWindow();
  static LRESULT CALLBACK TimerWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Tick(TimerId timer);

  HWND timerWindow_ = nullptr;
  TimerId nextTimerId_ = 1;
  std::map<TimerId, std::function<void()>> timers_;
  std::exception_ptr held_;
};

}  // namespace ui
