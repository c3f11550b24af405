// The component model the program's forms are built from: components owned by
// other components (an owner destroys what it owns), and controls placed in a
// parent control. Everything here is portable; windows, timers and text
// measurement come from ui::Backend through the application object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/backend.h"

class TObject {
 public:
  virtual ~TObject() = default;
};

struct TPoint {
  int X = 0, Y = 0;
};

// A colour: 0x00BBGGRR, or a system colour (0x80000000 | the system's colour
// index), resolved through the backend when painted.
using TColor = std::int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clWindowText = static_cast<TColor>(0x80000008);
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
constexpr TColor clBtnShadow = static_cast<TColor>(0x80000010);
constexpr TColor clBtnHighlight = static_cast<TColor>(0x80000014);
constexpr TColor cl3DDkShadow = static_cast<TColor>(0x80000015);
constexpr TColor cl3DLight = static_cast<TColor>(0x80000016);

// The colour `color` stands for on `backend`'s system.
ui::Rgb ColorToRgb(TColor color, ui::Backend& backend);

enum TFontCharset { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1 };

struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = -11;  // negative: character height in pixels (LOGFONT)
  TColor Color = clWindowText;
  int Charset = DEFAULT_CHARSET;
  bool Bold = false;  // Style: only fsBold is supported

  ui::FontSpec ToFontSpec(ui::Backend& backend) const;
};

class TComponent : public TObject {
 public:
  // Registers with `Owner` (may be null), which destroys this component when
  // it is destroyed itself.
  explicit TComponent(TComponent* Owner);
  // Destroys the owned components, the newest first, then leaves the owner.
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_[index]; }
  TComponent* FindComponent(const std::string& name) const;

  std::string Name;

  // True while the component's properties are being read from a layout;
  // effects that need the whole layout (timers, automatic sizes) wait for
  // Loaded().
  bool Loading() const { return loading_; }
  void BeginLoading() { loading_ = true; }
  // Called once the whole layout has been read.
  virtual void Loaded() { loading_ = false; }

 protected:
  // Destroys the owned components, the newest first.
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;
  bool loading_ = false;
};

enum TAlign { alNone, alClient };

class TForm;

// A visual component: a rectangle in its parent's client coordinates.
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* Owner);
  ~TControl() override;  // leaves its parent

  TControl* Parent() const { return parent_; }
  void SetParent(TControl* parent);
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const { return controls_[index]; }

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  void SetBounds(int left, int top, int width, int height);

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }

  // The font this control draws with: its own, or its parent's while
  // ParentFont is set. Changing the own font clears ParentFont.
  const TFont& Font() const;
  TFont& ChangeFont();
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool parentFont);

  // Where this control's client area starts inside its bounds (a panel's
  // client edge), and how large it is.
  virtual TPoint ClientOrigin() const { return {}; }
  virtual int ClientWidth() const { return width_; }
  virtual int ClientHeight() const { return height_; }

  // The form this control is in (itself for a form), or null.
  TForm* ParentForm();
  // This control's bounds in its form's client coordinates.
  ui::Rect FormRect();
  // Asks the form's window, if it exists, to repaint `rect` (form client
  // coordinates).
  void InvalidateFormRect(const ui::Rect& rect);

  // Paints this control and its children; (x, y) is where this control's
  // parent's client area starts on the canvas.
  virtual void PaintTo(ui::Canvas& canvas, int x, int y);

  // Multiplies positions, sizes and the own font's height by M/D (rounded as
  // ui::ScaleInt does), for a layout designed with another text height.
  virtual void ChangeScale(int M, int D);

  void Loaded() override;

 protected:
  // Places the children aligned to the client area.
  void Realign();
  ui::Backend& Backend() const;
  void PaintChildren(ui::Canvas& canvas, int x, int y);

 private:
  TControl* parent_ = nullptr;
  std::vector<TControl*> controls_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = alNone;
  TColor color_ = clBtnFace;
  TFont font_;
  bool parentFont_ = true;
};

namespace ui {
// a * b / c rounded to the nearest integer, halves away from zero, as the
// system's MulDiv; -1 when c is 0.
int ScaleInt(int a, int b, int c);
}  // namespace ui
