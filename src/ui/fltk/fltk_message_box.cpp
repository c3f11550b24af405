/*
 * Shows a modal message with one OK button, in a window sized to its text. Caption and text are
 * turned into UTF-8, the label is measured, and window, text box and button are laid out from the
 * result. Pressing OK only hides the window, which ends the wait loop at the end; the widgets then
 * go with the stack frame.
 */
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "ui/fltk/fltk_backend.h"

namespace ui::fltk {

namespace {

constexpr int kMargin = 16;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kMinimumWidth = 240;
constexpr Fl_Fontsize kTextSize = 14;

// FLTK reads '@' in a label as the start of a symbol; "@@" draws one '@'.
std::string LiteralLabel(const std::string& text) {
  std::string label;
  for (char c : text) {
    label += c;
    if (c == '@') label += '@';
  }
  return label;
}

void PressOk(Fl_Widget* button, void*) { button->window()->hide(); }

Size MeasureLabel(const std::string& label) {
  // fl_measure uses the current font, so it is set first; a starting width of 0 means no wrapping.
  fl_font(FL_HELVETICA, kTextSize);
  int width = 0, height = 0;
  fl_measure(label.c_str(), width, height);
  return {width, height};
}

}  // namespace

void RunMessageDialog(const std::string& caption, const std::string& text) {
  std::string label = LiteralLabel(ToUtf8(text));
  Size textSize = MeasureLabel(label);
  int width = std::max(textSize.cx + 2 * kMargin, kMinimumWidth);
  // Margins lie above the text, between text and button, and below the button: text 16 high gives
  // 16 + 48 + 26 = 90.
  int height = textSize.cy + 3 * kMargin + kButtonHeight;

  Fl_Window dialog(width, height);
  dialog.copy_label(ToUtf8(caption).c_str());
  Fl_Box message(kMargin, kMargin, width - 2 * kMargin, textSize.cy);
  message.labelsize(kTextSize);
  message.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  message.copy_label(label.c_str());
  Fl_Return_Button ok((width - kButtonWidth) / 2, height - kMargin - kButtonHeight, kButtonWidth,
                      kButtonHeight, "OK");
  ok.callback(PressOk);
  dialog.end();

  int screenX = 0, screenY = 0, screenW = 0, screenH = 0;
  Fl::screen_xywh(screenX, screenY, screenW, screenH, 0);
  dialog.position(screenX + (screenW - width) / 2, screenY + (screenH - height) / 2);
  dialog.set_modal();
  dialog.show();
  // FLTK's wait also runs due timeouts, so ticks go on while the box is open.
  while (dialog.shown()) Fl::wait(1e20);
}

}  // namespace ui::fltk
