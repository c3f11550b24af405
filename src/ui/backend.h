// The one interface between the portable platform layer (TApplication, TForm,
// TTimer, painting, placement) and a windowing system. Backends: ui/win32/,
// ui/fltk/ and ui/headless/ (used by the tests). A backend only does plumbing:
// every behaviour the program relies on is written once above it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Rgb& o) const { return !(*this == o); }
};

struct Size {
  int cx = 0, cy = 0;
  bool operator==(const Size& o) const { return cx == o.cx && cy == o.cy; }
};

// Half-open: right and bottom are outside, as in Win32.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// A font as a layout names it. `height` follows LOGFONT: negative is the
// character height in pixels, positive the cell height.
struct FontSpec {
  std::string name;
  int height = 0;
  bool bold = false;
  Rgb color;
  int charset = 0;  // DEFAULT_CHARSET 1, ANSI_CHARSET 0
  bool operator==(const FontSpec& o) const {
    return name == o.name && height == o.height && bold == o.bold && color == o.color &&
           charset == o.charset;
  }
};

enum class SystemColor { BtnFace, BtnHighlight, BtnShadow, DkShadow3D, Light3D, WindowText };

// What painting is written against. Coordinates are the window's client
// coordinates.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void FillRect(const Rect& rect, Rgb color) = 0;
  // Transparent text: only the glyphs are drawn; (x, y) is the top-left of the
  // text's cell, as with TextOut.
  virtual void TextOut(int x, int y, const std::string& text, const FontSpec& font) = 0;
};

// Calls from the windowing system into the platform layer.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void Paint(Canvas& canvas) = 0;
  // The system asks the window to close (WM_CLOSE, the window manager).
  virtual void CloseRequested() = 0;
};

// One size of an icon: width x height pixels, row by row from the top, four
// bytes each (red, green, blue, alpha; not premultiplied).
struct IconImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  bool operator==(const IconImage& o) const {
    return width == o.width && height == o.height && rgba == o.rgba;
  }
};

struct WindowSpec {
  std::string caption;  // the window's text; never drawn (no title bar)
  Size size;            // client size; borderless, so also the window's size
  // The window's icon (for task bars and window lists), in each size it is
  // drawn in; empty: none. The win32 backend shows the program's icon
  // resource instead, which Windows itself also shows for the program.
  std::vector<IconImage> icon;
};

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;  // destroys the window
  // Moves the window to (left, top) in screen pixels, shows it in the normal
  // state and activates it.
  virtual void Show(int left, int top) = 0;
  // Asks for a repaint of `rect` (client coordinates).
  virtual void Invalidate(const Rect& rect) = 0;
};

using TimerId = std::uintptr_t;  // 0: no timer

class Backend {
 public:
  virtual ~Backend() = default;

  virtual Size PrimaryScreenSize() = 0;
  // Width and height of `text` drawn in `font` (GetTextExtentPoint32).
  virtual Size TextExtent(const FontSpec& font, const std::string& text) = 0;
  // The font's text height (tmHeight): what layout scaling compares with 13.
  virtual int TextHeight(const FontSpec& font) = 0;
  virtual Rgb GetSystemColor(SystemColor color) = 0;

  // Creates the window hidden. Throws an Exception when it cannot be created
  // (for example, no display).
  virtual std::unique_ptr<NativeWindow> CreateNativeWindow(const WindowSpec& window,
                                                           WindowEvents& events) = 0;

  // Starts a periodic timer whose expiries call `onTick` on the GUI thread.
  // Returns 0 when no system timer can be had.
  virtual TimerId StartTimer(unsigned intervalMs, std::function<void()> onTick) = 0;
  virtual void StopTimer(TimerId timer) = 0;

  // A modal error box with one OK button, captioned `caption`. Its modal loop
  // keeps dispatching the thread's messages, timer ticks included; it returns
  // when the user presses OK.
  virtual void ShowMessageBox(const std::string& caption, const std::string& text) = 0;

  // Dispatches messages until PostQuit's message is taken.
  virtual void RunMessageLoop() = 0;
  virtual void PostQuit(int exitCode) = 0;
};

// The backend the program runs on, chosen by the build: win32 on Windows,
// fltk elsewhere. Created on first use and never destroyed: the application
// object is destroyed at process exit, after the entry has returned, and its
// forms still destroy their windows and stop their timers through it.
// Creating it must not fail (no display is reported by CreateNativeWindow).
Backend& PlatformBackend();

}  // namespace ui
