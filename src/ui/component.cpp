#include "ui/component.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "ui/application.h"
#include "ui/form.h"

namespace {

ui::SystemColor SystemColorOf(TColor color) {
  switch (color & 0xFF) {
    case 0x0F:
      return ui::SystemColor::BtnFace;
    case 0x10:
      return ui::SystemColor::BtnShadow;
    case 0x14:
      return ui::SystemColor::BtnHighlight;
    case 0x15:
      return ui::SystemColor::DkShadow3D;
    case 0x16:
      return ui::SystemColor::Light3D;
    default:
      return ui::SystemColor::WindowText;
  }
}

bool IsSystemColor(TColor color) { return (static_cast<std::uint32_t>(color) >> 31) != 0; }

void Erase(std::vector<TControl*>& list, TControl* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

ui::Rgb ColorToRgb(TColor color, ui::Backend& backend) {
  if (IsSystemColor(color)) return backend.GetSystemColor(SystemColorOf(color));
  auto value = static_cast<std::uint32_t>(color);
  return ui::Rgb{static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8),
                 static_cast<std::uint8_t>(value >> 16)};
}

ui::FontSpec TFont::ToFontSpec(ui::Backend& backend) const {
  ui::FontSpec font;
  font.name = Name;
  font.height = Height;
  font.bold = Bold;
  font.color = ColorToRgb(Color, backend);
  font.charset = Charset;
  return font;
}

int ui::ScaleInt(int a, int b, int c) {
  if (c == 0) return -1;
  std::int64_t product = std::int64_t{a} * b;
  std::int64_t half = std::llabs(c) / 2;
  bool negative = (product < 0) != (c < 0);
  std::int64_t magnitude = (std::llabs(product) + half) / std::llabs(c);
  return static_cast<int>(negative ? -magnitude : magnitude);
}

// --- TComponent -------------------------------------------------------------

TComponent::TComponent(TComponent* Owner) : owner_(Owner) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_) {
    auto& list = owner_->components_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* component = components_.back();
    components_.pop_back();
    component->owner_ = nullptr;
    delete component;
  }
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  for (TComponent* component : components_) {
    if (component->Name == name) return component;
  }
  return nullptr;
}

// --- TControl ---------------------------------------------------------------

TControl::TControl(TComponent* Owner) : TComponent(Owner) {}

TControl::~TControl() {
  for (TControl* child : controls_) child->parent_ = nullptr;
  if (parent_) Erase(parent_->controls_, this);
}

void TControl::SetParent(TControl* parent) {
  if (parent_ == parent) return;
  if (parent_) Erase(parent_->controls_, this);
  parent_ = parent;
  if (parent_) parent_->controls_.push_back(this);
}

void TControl::SetLeft(int left) { SetBounds(left, top_, width_, height_); }
void TControl::SetTop(int top) { SetBounds(left_, top, width_, height_); }
void TControl::SetWidth(int width) { SetBounds(left_, top_, width, height_); }
void TControl::SetHeight(int height) { SetBounds(left_, top_, width_, height); }

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  bool resized = width != width_ || height != height_;
  if (parent_) InvalidateFormRect(FormRect());
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (parent_) InvalidateFormRect(FormRect());
  if (resized && !Loading()) Realign();
}

void TControl::SetAlign(TAlign align) {
  align_ = align;
  if (parent_ && !Loading()) parent_->Realign();
}

void TControl::Realign() {
  for (TControl* child : controls_) {
    if (child->align_ == alClient) child->SetBounds(0, 0, ClientWidth(), ClientHeight());
  }
}

const TFont& TControl::Font() const {
  if (parentFont_ && parent_) return parent_->Font();
  return font_;
}

TFont& TControl::ChangeFont() {
  if (parentFont_) {
    font_ = Font();
    parentFont_ = false;
  }
  return font_;
}

void TControl::SetParentFont(bool parentFont) {
  if (!parentFont && parentFont_) font_ = Font();
  parentFont_ = parentFont;
}

TForm* TControl::ParentForm() {
  TControl* control = this;
  while (control->parent_) control = control->parent_;
  return dynamic_cast<TForm*>(control);
}

ui::Rect TControl::FormRect() {
  int x = left_, y = top_;
  for (TControl* p = parent_; p && p->parent_; p = p->parent_) {
    TPoint origin = p->ClientOrigin();
    x += p->left_ + origin.X;
    y += p->top_ + origin.Y;
  }
  return ui::Rect{x, y, x + width_, y + height_};
}

void TControl::InvalidateFormRect(const ui::Rect& rect) {
  if (TForm* form = ParentForm()) form->InvalidateRect(rect);
}

void TControl::PaintTo(ui::Canvas& canvas, int x, int y) { PaintChildren(canvas, x, y); }

void TControl::PaintChildren(ui::Canvas& canvas, int x, int y) {
  TPoint origin = ClientOrigin();
  for (TControl* child : controls_) {
    child->PaintTo(canvas, x + left_ + origin.X, y + top_ + origin.Y);
  }
}

void TControl::ChangeScale(int M, int D) {
  left_ = ui::ScaleInt(left_, M, D);
  top_ = ui::ScaleInt(top_, M, D);
  width_ = ui::ScaleInt(width_, M, D);
  height_ = ui::ScaleInt(height_, M, D);
  if (!parentFont_) font_.Height = ui::ScaleInt(font_.Height, M, D);
  for (TControl* child : controls_) child->ChangeScale(M, D);
}

void TControl::Loaded() {
  TComponent::Loaded();
  Realign();
}

ui::Backend& TControl::Backend() const { return Application->Backend(); }
