// The platform layer's backend on FLTK 1.3 (X11). Internal to ui/fltk/: the
// program reaches it only through ui::PlatformBackend().
#pragma once

#include <FL/Enumerations.H>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "ui/backend.h"

namespace ui::fltk {

// Opens the X display for FLTK unless it is open already. FLTK ends the
// process when it cannot open one itself, so every call that needs the display
// comes through here first. Returns false when there is no display.
bool OpenDisplay();
// As OpenDisplay, but throws an Exception ("Cannot open display ...").
void RequireDisplay();

// Texts of the program are 8-bit ANSI; FLTK draws UTF-8.
std::string ToUtf8(const std::string& ansi);

// A layout font as FLTK draws it: a registered face and its pixel (em) size.
struct FltkFont {
  Fl_Font face = FL_HELVETICA;
  int size = 12;
};

// Registers one FLTK face per (family, bold) on first use and turns LOGFONT
// heights into FLTK pixel sizes.
class FontTable {
 public:
  FltkFont Resolve(const FontSpec& font);
  // Makes `font` FLTK's current font; the display must be open.
  void Select(const FontSpec& font);

 private:
  Fl_Font FaceFor(const std::string& name, bool bold);

  std::map<std::pair<std::string, bool>, Fl_Font> faces_;
  std::deque<std::string> faceNames_;  // FLTK keeps the pointers it is given
  Fl_Font nextFace_ = FL_FREE_FONT;
};

// Ascent + descent of the current FLTK font: what Windows reports as tmHeight.
int CurrentTextHeight();

std::unique_ptr<NativeWindow> CreateFltkWindow(const WindowSpec& window, WindowEvents& events,
                                               FontTable& fonts);

// The modal box with the message and one OK button; the display must be open.
void RunMessageDialog(const std::string& caption, const std::string& text);

class FltkBackend : public Backend {
 public:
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

 private:
  FontTable fonts_;
  bool quitPosted_ = false;
};

}  // namespace ui::fltk
