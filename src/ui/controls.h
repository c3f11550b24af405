// The components a form's layout may hold: TPanel, TLabel and TTimer.
#pragma once

#include <functional>
#include <string>

#include "ui/component.h"

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TBorderStyle { bsNone, bsSingle };
enum TBevelCut { bvNone, bvLowered, bvRaised };
enum TAlignment { taLeftJustify, taRightJustify };

// A bevelled container: an optional sunken client edge (BorderStyle
// bsSingle), an outer and an inner bevel, and a plain interior without a
// caption.
class TPanel : public TControl {
 public:
  explicit TPanel(TComponent* Owner);

  TBevelCut BevelOuter = bvRaised;
  TBevelCut BevelInner = bvNone;
  int BevelWidth = 1;
  int BorderWidth = 0;
  TBorderStyle BorderStyle = bsNone;

  TPoint ClientOrigin() const override;
  int ClientWidth() const override;
  int ClientHeight() const override;
  void PaintTo(ui::Canvas& canvas, int x, int y) override;

 private:
  int EdgeWidth() const { return BorderStyle == bsSingle ? 2 : 0; }
};

// Static text. With AutoSize it fits its caption, keeping its left edge
// (its right edge when right-justified); when Transparent only the glyphs
// are drawn.
class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* Owner);

  const std::string& Caption() const { return caption_; }
  // Re-sizes the label to the new text and repaints it.
  void SetCaption(const std::string& caption);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);
  bool Transparent = false;

  void PaintTo(ui::Canvas& canvas, int x, int y) override;
  void Loaded() override;

 private:
  void AdjustBounds();
  ui::Size MeasureCaption();

  std::string caption_;
  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = true;
};

// A periodic system timer. While enabled, with an interval and a handler,
// it calls OnTimer every Interval ms on the GUI thread.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* Owner);
  ~TTimer() override;  // stops the system timer

  bool Enabled() const { return enabled_; }
  // Starts or stops the system timer. Raises EOutOfResources ("Not enough
  // timers available") when the system has no timer to give.
  void SetEnabled(bool enabled);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned interval);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  void SetOnTimer(TNotifyEvent handler);

  void Loaded() override;

 private:
  void UpdateTimer();
  void StopTimer();
  // One expiry: the handler, with its exceptions (a failed allocation as
  // EOutOfMemory) reported by the application.
  void Timer();

  bool enabled_ = true;
  unsigned interval_ = 1000;
  TNotifyEvent onTimer_;
  ui::TimerId timer_ = 0;
};
