#include "ui/controls.h"

#include "ui/application.h"
#include "ui/errors.h"
#include "ui/paint.h"

// --- TPanel -----------------------------------------------------------------

TPanel::TPanel(TComponent* Owner) : TControl(Owner) {}

TPoint TPanel::ClientOrigin() const { return {EdgeWidth(), EdgeWidth()}; }
int TPanel::ClientWidth() const { return Width() - 2 * EdgeWidth(); }
int TPanel::ClientHeight() const { return Height() - 2 * EdgeWidth(); }

void TPanel::PaintTo(ui::Canvas& canvas, int x, int y) {
  ui::Backend& backend = Backend();
  ui::Rgb highlight = backend.GetSystemColor(ui::SystemColor::BtnHighlight);
  ui::Rgb shadow = backend.GetSystemColor(ui::SystemColor::BtnShadow);
  ui::Rgb face = ColorToRgb(Color(), backend);
  ui::Rect rect{x + Left(), y + Top(), x + Left() + Width(), y + Top() + Height()};
  if (BorderStyle == bsSingle) ui::DrawClientEdge(canvas, rect, backend);
  if (BevelOuter != bvNone) {
    bool raised = BevelOuter == bvRaised;
    ui::DrawFrame3D(canvas, rect, raised ? highlight : shadow, raised ? shadow : highlight,
                    BevelWidth);
  }
  ui::DrawFrame3D(canvas, rect, face, face, BorderWidth);
  if (BevelInner != bvNone) {
    bool raised = BevelInner == bvRaised;
    ui::DrawFrame3D(canvas, rect, raised ? highlight : shadow, raised ? shadow : highlight,
                    BevelWidth);
  }
  if (rect.right > rect.left && rect.bottom > rect.top) canvas.FillRect(rect, face);
  PaintChildren(canvas, x, y);
}

// --- TLabel -----------------------------------------------------------------

TLabel::TLabel(TComponent* Owner) : TControl(Owner) {}

void TLabel::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  AdjustBounds();
  if (Parent()) InvalidateFormRect(FormRect());
}

void TLabel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  if (Parent()) InvalidateFormRect(FormRect());
}

void TLabel::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  AdjustBounds();
}

void TLabel::Loaded() {
  TControl::Loaded();
  AdjustBounds();
}

ui::Size TLabel::MeasureCaption() {
  // An empty caption still takes one blank's room, so the label keeps a
  // height and stays visible in a designer.
  const std::string& text = caption_.empty() ? std::string(" ") : caption_;
  ui::Backend& backend = Backend();
  return backend.TextExtent(Font().ToFontSpec(backend), text);
}

void TLabel::AdjustBounds() {
  if (!autoSize_ || Loading()) return;
  ui::Size size = MeasureCaption();
  int left = Left();
  if (alignment_ == taRightJustify) left += Width() - size.cx;
  SetBounds(left, Top(), size.cx, size.cy);
}

void TLabel::PaintTo(ui::Canvas& canvas, int x, int y) {
  ui::Backend& backend = Backend();
  int left = x + Left(), top = y + Top();
  if (!Transparent) {
    ui::Rgb back = ColorToRgb(Parent() ? Parent()->Color() : Color(), backend);
    canvas.FillRect(ui::Rect{left, top, left + Width(), top + Height()}, back);
  }
  if (caption_.empty()) return;
  ui::FontSpec font = Font().ToFontSpec(backend);
  int textWidth = backend.TextExtent(font, caption_).cx;
  if (alignment_ == taRightJustify) left += Width() - textWidth;
  canvas.TextOut(left, top, caption_, font);
}

// --- TTimer -----------------------------------------------------------------

TTimer::TTimer(TComponent* Owner) : TComponent(Owner) {}

TTimer::~TTimer() { StopTimer(); }

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned interval) {
  if (interval == interval_) return;
  interval_ = interval;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  onTimer_ = std::move(handler);
  UpdateTimer();
}

void TTimer::Loaded() {
  TComponent::Loaded();
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  StopTimer();
  if (Loading() || !enabled_ || interval_ == 0 || !onTimer_) return;
  timer_ = Application->Backend().StartTimer(interval_, [this] { Timer(); });
  if (timer_ == 0) throw EOutOfResources("Not enough timers available");
}

void TTimer::StopTimer() {
  if (timer_ == 0) return;
  Application->Backend().StopTimer(timer_);
  timer_ = 0;
}

void TTimer::Timer() {
  if (!onTimer_ || Application->Reporting()) return;
  try {
    ui::RunRaisingOutOfMemory([this] {
      TNotifyEvent handler = onTimer_;  // the handler may replace itself
      handler(this);
    });
  } catch (const Exception& e) {
    Application->HandleException(this, e);
  }
}
