#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Image.H>
#include <FL/fl_draw.H>

#include <memory>
#include <vector>

#include "ui/fltk/fltk_backend.h"

namespace ui::fltk {

namespace {

class FltkCanvas : public Canvas {
 public:
  explicit FltkCanvas(FontTable& fonts) : fonts_(fonts) {}

  void FillRect(const Rect& rect, Rgb color) override {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    fl_color(color.r, color.g, color.b);
    fl_rectf(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  }

  // FLTK draws at the baseline; (x, y) is the top-left of the text's cell.
  void TextOut(int x, int y, const std::string& text, const FontSpec& font) override {
    fonts_.Select(font);
    fl_color(font.color.r, font.color.g, font.color.b);
    std::string utf8 = ToUtf8(text);
    int ascent = CurrentTextHeight() - fl_descent();
    fl_draw(utf8.data(), static_cast<int>(utf8.size()), x, y + ascent);
  }

 private:
  FontTable& fonts_;
};

// Gives `window` the icon's images (FLTK copies them), which it hands to the
// window manager as _NET_WM_ICON when the window is shown.
void SetIcon(Fl_Window& window, const std::vector<IconImage>& icon) {
  std::vector<std::unique_ptr<Fl_RGB_Image>> images;
  std::vector<const Fl_RGB_Image*> sizes;
  for (const IconImage& image : icon) {
    images.push_back(
        std::make_unique<Fl_RGB_Image>(image.rgba.data(), image.width, image.height, 4));
    sizes.push_back(images.back().get());
  }
  window.icons(sizes.data(), static_cast<int>(sizes.size()));
}

// Borderless: no title bar, no frame, nothing for the user to press. All it
// draws comes from the platform layer's painting.
class BorderlessWindow : public Fl_Double_Window {
 public:
  BorderlessWindow(const WindowSpec& window, WindowEvents& events, FontTable& fonts)
      : Fl_Double_Window(window.size.cx, window.size.cy), events_(events), fonts_(fonts) {
    end();
    copy_label(ToUtf8(window.caption).c_str());
    border(0);
    SetIcon(*this, window.icon);
    callback(OnCloseRequest, this);
  }

  void PlaceAt(int left, int top) {
    position(left, top);
    force_position(1);  // at exactly these coordinates, not where a manager likes
  }

  void draw() override {
    FltkCanvas canvas(fonts_);
    events_.Paint(canvas);
  }

 private:
  // The window manager's close (WM_DELETE_WINDOW). FLTK also calls a window's
  // callback for the Escape key, which closes nothing on this window.
  static void OnCloseRequest(Fl_Widget*, void* self) {
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    static_cast<BorderlessWindow*>(self)->events_.CloseRequested();
  }

  WindowEvents& events_;
  FontTable& fonts_;
};

class FltkNativeWindow : public NativeWindow {
 public:
  FltkNativeWindow(const WindowSpec& window, WindowEvents& events, FontTable& fonts)
      : window_(window, events, fonts) {}

  void Show(int left, int top) override {
    window_.PlaceAt(left, top);
    window_.show();
  }

  // The window is small: repainting all of it keeps the labels of a pair in
  // register without tracking regions.
  void Invalidate(const Rect& /*rect*/) override { window_.redraw(); }

 private:
  BorderlessWindow window_;
};

}  // namespace

std::unique_ptr<NativeWindow> CreateFltkWindow(const WindowSpec& window, WindowEvents& events,
                                               FontTable& fonts) {
  return std::make_unique<FltkNativeWindow>(window, events, fonts);
}

}  // namespace ui::fltk
