// The Win32 backend: real windows, GDI painting, SetTimer timers, MessageBoxA
// and the thread's message loop. ANSI ("A") calls throughout, as every text of
// the program is 8-bit. Correct for 32- and 64-bit Windows alike: window data
// goes through GetWindowLongPtrA/SetWindowLongPtrA.
#include "ui/win32/backend_win32.h"

#include <windows.h>

#include <exception>
#include <map>
#include <memory>
#include <utility>

#include "base/exception.h"
#include "base/no_destructor.h"
#include "ui/errors.h"

namespace ui {
namespace {

const char kFormClassName[] = "OsterlinForm";
const char kTimerClassName[] = "OsterlinTimers";
// The program's own icon (src/app/win32/Osterlin.rc); test programs have none.
const WORD kMainIconId = 1;

COLORREF ToColorRef(Rgb color) { return RGB(color.r, color.g, color.b); }

Rgb ToRgb(COLORREF color) { return Rgb{GetRValue(color), GetGValue(color), GetBValue(color)}; }

RECT ToRECT(const Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// A GDI font made from a FontSpec, selected into a DC for its lifetime.
class SelectedFont {
 public:
  SelectedFont(HDC dc, const FontSpec& font) : dc_(dc) {
    font_ = CreateFontA(font.height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                        static_cast<BYTE>(font.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font.name.c_str());
    old_ = font_ ? SelectObject(dc_, font_) : nullptr;
  }
  ~SelectedFont() {
    if (old_) SelectObject(dc_, old_);
    if (font_) DeleteObject(font_);
  }
  SelectedFont(const SelectedFont&) = delete;
  SelectedFont& operator=(const SelectedFont&) = delete;

 private:
  HDC dc_;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// The screen's DC, for measuring text outside of painting.
class ScreenDC {
 public:
  ScreenDC() : dc_(GetDC(nullptr)) {}
  ~ScreenDC() { ReleaseDC(nullptr, dc_); }
  ScreenDC(const ScreenDC&) = delete;
  ScreenDC& operator=(const ScreenDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

class GdiCanvas : public Canvas {
 public:
  explicit GdiCanvas(HDC dc) : dc_(dc) {}

  void FillRect(const Rect& rect, Rgb color) override {
    HBRUSH brush = CreateSolidBrush(ToColorRef(color));
    RECT r = ToRECT(rect);
    ::FillRect(dc_, &r, brush);
    DeleteObject(brush);
  }

  void TextOut(int x, int y, const std::string& text, const FontSpec& font) override {
    SelectedFont selected(dc_, font);
    SetBkMode(dc_, TRANSPARENT);
    SetTextAlign(dc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    SetTextColor(dc_, ToColorRef(font.color));
    ::TextOutA(dc_, x, y, text.data(), static_cast<int>(text.size()));
  }

 private:
  HDC dc_;
};

// BeginPaint and EndPaint around one WM_PAINT.
class PaintSession {
 public:
  explicit PaintSession(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &ps_)) {}
  ~PaintSession() { EndPaint(hwnd_, &ps_); }
  PaintSession(const PaintSession&) = delete;
  PaintSession& operator=(const PaintSession&) = delete;
  HDC dc() const { return dc_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_ = {};
  HDC dc_;
};

// An off-screen bitmap like `dc`, selected into a memory DC; dc() is null when
// GDI could not make one.
class BackBuffer {
 public:
  BackBuffer(HDC dc, int width, int height)
      : memory_(CreateCompatibleDC(dc)), bitmap_(CreateCompatibleBitmap(dc, width, height)) {
    if (memory_ && bitmap_) old_ = SelectObject(memory_, bitmap_);
  }
  ~BackBuffer() {
    if (old_) SelectObject(memory_, old_);
    if (bitmap_) DeleteObject(bitmap_);
    if (memory_) DeleteDC(memory_);
  }
  BackBuffer(const BackBuffer&) = delete;
  BackBuffer& operator=(const BackBuffer&) = delete;
  HDC dc() const { return old_ ? memory_ : nullptr; }

 private:
  HDC memory_;
  HBITMAP bitmap_;
  HGDIOBJ old_ = nullptr;
};

// Paints into an off-screen bitmap of the client area and copies it to the
// window in one go, so the bevels and the label pairs never flicker.
void PaintDoubleBuffered(HWND hwnd, WindowEvents& events) {
  PaintSession session(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  BackBuffer buffer(session.dc(), client.right, client.bottom);
  if (!buffer.dc()) {  // out of GDI memory: paint straight to the window
    GdiCanvas direct(session.dc());
    events.Paint(direct);
    return;
  }
  GdiCanvas canvas(buffer.dc());
  events.Paint(canvas);
  BitBlt(session.dc(), 0, 0, client.right, client.bottom, buffer.dc(), 0, 0, SRCCOPY);
}

HINSTANCE ThisModule() { return GetModuleHandleA(nullptr); }

// The program's icon in the size asked for (32 for the window, 16 for its
// title and task bar button), picked from the images the icon resource holds.
HICON LoadIconImage(int size) {
  return static_cast<HICON>(
      LoadImageA(ThisModule(), MAKEINTRESOURCEA(kMainIconId), IMAGE_ICON, size, size, LR_SHARED));
}

class Win32Window : public NativeWindow {
 public:
  Win32Window(Win32Backend& backend, const WindowSpec& window, WindowEvents& events)
      : backend_(backend), events_(events) {
    RegisterFormClass();
    // WS_POPUP without WS_BORDER or WS_CAPTION: no frame, so the window's
    // size is its client size.
    hwnd_ =
        CreateWindowExA(0, kFormClassName, window.caption.c_str(), WS_POPUP | WS_CLIPCHILDREN, 0, 0,
                        window.size.cx, window.size.cy, nullptr, nullptr, ThisModule(), this);
    if (!hwnd_) throw Exception("Error creating window");
  }

  ~Win32Window() override {
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }

  void Show(int left, int top) override {
    SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    SetForegroundWindow(hwnd_);
    SetActiveWindow(hwnd_);
    UpdateWindow(hwnd_);
    backend_.RaiseHeldException();  // from the first paint
  }

  void Invalidate(const Rect& rect) override {
    RECT r = ToRECT(rect);
    InvalidateRect(hwnd_, &r, FALSE);
  }

 private:
  static void RegisterFormClass() {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExA(ThisModule(), kFormClassName, &wc)) return;
    wc.lpfnWndProc = &Win32Window::WindowProc;
    wc.hInstance = ThisModule();
    wc.hIcon = LoadIconImage(GetSystemMetrics(SM_CXICON));
    wc.hIconSm = LoadIconImage(GetSystemMetrics(SM_CXSMICON));
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wc.lpszClassName = kFormClassName;
    RegisterClassExA(&wc);
  }

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
      auto* creating = static_cast<Win32Window*>(create->lpCreateParams);
      creating->hwnd_ = hwnd;  // CreateWindowExA has not returned it yet
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creating));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
    // C++ exceptions must not unwind through the system's frames: they are
    // held here and raised again once the dispatch has returned to us, a
    // failed allocation as EOutOfMemory, which the program reports.
    LRESULT result = 0;
    try {
      RunRaisingOutOfMemory([&] { result = self->Handle(message, wParam, lParam); });
    } catch (...) {
      self->backend_.HoldException(std::current_exception());
    }
    return result;
  }

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_ERASEBKGND:
        return 1;  // painting covers the whole client area
      case WM_PAINT:
        PaintDoubleBuffered(hwnd_, events_);
        return 0;
      case WM_CLOSE:
        // The platform layer decides what a close does; the window is never
        // destroyed behind its back.
        events_.CloseRequested();
        return 0;
      default:
        return DefWindowProcA(hwnd_, message, wParam, lParam);
    }
  }

  Win32Backend& backend_;
  WindowEvents& events_;
  HWND hwnd_ = nullptr;
};

}  // namespace

Win32Backend::Win32Backend() = default;

Win32Backend::~Win32Backend() {
  if (timerWindow_) DestroyWindow(timerWindow_);
}

Size Win32Backend::PrimaryScreenSize() {
  return Size{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

Size Win32Backend::TextExtent(const FontSpec& font, const std::string& text) {
  ScreenDC screen;
  SelectedFont selected(screen.get(), font);
  SIZE size = {0, 0};
  GetTextExtentPoint32A(screen.get(), text.data(), static_cast<int>(text.size()), &size);
  return Size{size.cx, size.cy};
}

int Win32Backend::TextHeight(const FontSpec& font) {
  ScreenDC screen;
  SelectedFont selected(screen.get(), font);
  TEXTMETRICA metrics = {};
  GetTextMetricsA(screen.get(), &metrics);
  return metrics.tmHeight;
}

Rgb Win32Backend::GetSystemColor(SystemColor color) {
  switch (color) {
    case SystemColor::BtnFace:
      return ToRgb(GetSysColor(COLOR_BTNFACE));
    case SystemColor::BtnHighlight:
      return ToRgb(GetSysColor(COLOR_BTNHIGHLIGHT));
    case SystemColor::BtnShadow:
      return ToRgb(GetSysColor(COLOR_BTNSHADOW));
    case SystemColor::DkShadow3D:
      return ToRgb(GetSysColor(COLOR_3DDKSHADOW));
    case SystemColor::Light3D:
      return ToRgb(GetSysColor(COLOR_3DLIGHT));
    case SystemColor::WindowText:
      return ToRgb(GetSysColor(COLOR_WINDOWTEXT));
  }
  return Rgb{};
}

std::unique_ptr<NativeWindow> Win32Backend::CreateNativeWindow(const WindowSpec& window,
                                                               WindowEvents& events) {
  return std::make_unique<Win32Window>(*this, window, events);
}

TimerId Win32Backend::StartTimer(unsigned intervalMs, std::function<void()> onTick) {
  HWND window = TimerWindow();
  if (!window) return 0;
  TimerId id = nextTimerId_++;
  if (!SetTimer(window, id, intervalMs, nullptr)) return 0;
  timers_[id] = std::move(onTick);
  return id;
}

void Win32Backend::StopTimer(TimerId timer) {
  if (timers_.erase(timer) && timerWindow_) KillTimer(timerWindow_, timer);
}

void Win32Backend::ShowMessageBox(const std::string& caption, const std::string& text) {
  // Owned by the active window when there is one, so that the box stays above
  // it and it takes no input meanwhile. MessageBoxA's own loop dispatches the
  // thread's messages, WM_TIMER included.
  MessageBoxA(GetActiveWindow(), text.c_str(), caption.c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  // What a handler raised while the box was open stays held for the message
  // loop, which raises it once the dispatch that opened the box has
  // returned. Raised from here, it would also leave the entry's own report
  // of a failure, where nothing catches it any more.
}

void Win32Backend::RunMessageLoop() {
  RaiseHeldException();  // from a message sent to us before the loop began
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    RaiseHeldException();
  }
}

void Win32Backend::PostQuit(int exitCode) { PostQuitMessage(exitCode); }

void Win32Backend::HoldException(std::exception_ptr error) {
  if (!held_) held_ = std::move(error);
}

void Win32Backend::RaiseHeldException() {
  if (!held_) return;
  std::exception_ptr error = std::move(held_);
  held_ = nullptr;
  std::rethrow_exception(error);
}

// Timers belong to a hidden message-only window of their own, so that they
// keep ticking whatever becomes of the form's window, and MessageBoxA's modal
// loop delivers them like any other message.
HWND Win32Backend::TimerWindow() {
  if (timerWindow_) return timerWindow_;
  WNDCLASSA wc = {};
  if (!GetClassInfoA(ThisModule(), kTimerClassName, &wc)) {
    wc.lpfnWndProc = &Win32Backend::TimerWindowProc;
    wc.hInstance = ThisModule();
    wc.lpszClassName = kTimerClassName;
    RegisterClassA(&wc);
  }
  timerWindow_ = CreateWindowExA(0, kTimerClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 ThisModule(), this);
  return timerWindow_;
}

LRESULT CALLBACK Win32Backend::TimerWindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (message != WM_TIMER || !self) return DefWindowProcA(hwnd, message, wParam, lParam);
  try {
    RunRaisingOutOfMemory([&] { self->Tick(static_cast<TimerId>(wParam)); });
  } catch (...) {
    self->HoldException(std::current_exception());
  }
  return 0;
}

void Win32Backend::Tick(TimerId timer) {
  auto found = timers_.find(timer);
  if (found == timers_.end()) return;  // stopped, with a WM_TIMER still queued
  // A copy: the callback may stop its own timer, which drops the stored one.
  std::function<void()> onTick = found->second;
  onTick();
}

Backend& PlatformBackend() {
  // Never destroyed: components that outlive static destruction (the
  // application's forms and their timers) may still call into it.
  static base::NoDestructor<Win32Backend> backend;
  return *backend;
}

}  // namespace ui
