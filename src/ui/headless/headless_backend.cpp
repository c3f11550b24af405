#include "ui/headless/headless_backend.h"

#include <algorithm>

#include "base/exception.h"

namespace ui {

namespace {

class RecordingCanvas : public Canvas {
 public:
  explicit RecordingCanvas(std::vector<DrawCall>& calls) : calls_(calls) {}
  void FillRect(const Rect& rect, Rgb color) override {
    DrawCall call;
    call.kind = DrawCall::Kind::Fill;
    call.rect = rect;
    call.color = color;
    calls_.push_back(call);
  }
  void TextOut(int x, int y, const std::string& text, const FontSpec& font) override {
    DrawCall call;
    call.kind = DrawCall::Kind::Text;
    call.x = x;
    call.y = y;
    call.text = text;
    call.font = font;
    calls_.push_back(call);
  }

 private:
  std::vector<DrawCall>& calls_;
};

long long RoundedScale(long long value, long long numerator, long long denominator) {
  return (value * numerator + denominator / 2) / denominator;
}

}  // namespace

// --- HeadlessWindow -----------------------------------------------------------

HeadlessWindow::HeadlessWindow(HeadlessBackend& backend, const WindowSpec& window,
                               WindowEvents& events)
    : backend_(backend), window_(window), events_(events) {
  ++backend_.windowsCreated_;
  backend_.log_.push_back("window created");
  // Last: a window whose construction fails must not stay listed.
  backend_.windows_.push_back(this);
}

HeadlessWindow::~HeadlessWindow() {
  auto& windows = backend_.windows_;
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  backend_.log_.push_back("window destroyed");
}

void HeadlessWindow::Show(int left, int top) {
  left_ = left;
  top_ = top;
  visible_ = true;
  backend_.log_.push_back("shown " + std::to_string(left) + "," + std::to_string(top));
  if (backend_.onShow) backend_.onShow(*this);
}

void HeadlessWindow::Invalidate(const Rect& rect) { invalidated_.push_back(rect); }

std::vector<DrawCall> HeadlessWindow::Paint() {
  std::vector<DrawCall> calls;
  RecordingCanvas canvas(calls);
  events_.Paint(canvas);
  return calls;
}

// --- HeadlessBackend ----------------------------------------------------------

HeadlessBackend::HeadlessBackend() = default;
HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::ScheduleAt(long long atMs, std::function<void()> action) {
  events_.push_back(Event{atMs, std::move(action)});
}

void HeadlessBackend::ScheduleCloseRequest(long long atMs) {
  ScheduleAt(atMs, [this] {
    log_.push_back("close request");
    if (HeadlessWindow* window = NewestWindow()) window->RequestClose();
  });
}

// A simple metric: characters are as high as the font asks (scaled), cells
// 13/11 of that, and each character half as wide as high, a bold one 1 px
// wider.
int HeadlessBackend::CharHeight(const FontSpec& font) const {
  long long height =
      font.height < 0 ? -static_cast<long long>(font.height) : RoundedScale(font.height, 11, 13);
  return static_cast<int>(RoundedScale(height, textScale_, 100));
}

int HeadlessBackend::TextHeight(const FontSpec& font) {
  return static_cast<int>(RoundedScale(CharHeight(font), 13, 11));
}

Size HeadlessBackend::TextExtent(const FontSpec& font, const std::string& text) {
  int charWidth = (CharHeight(font) + 1) / 2 + (font.bold ? 1 : 0);
  return Size{charWidth * static_cast<int>(text.size()), TextHeight(font)};
}

Rgb HeadlessBackend::GetSystemColor(SystemColor color) {
  switch (color) {
    case SystemColor::BtnFace:
      return Rgb{212, 208, 200};
    case SystemColor::BtnHighlight:
      return Rgb{255, 255, 255};
    case SystemColor::BtnShadow:
      return Rgb{128, 128, 128};
    case SystemColor::DkShadow3D:
      return Rgb{64, 64, 64};
    case SystemColor::Light3D:
      return Rgb{224, 224, 224};
    case SystemColor::WindowText:
      break;
  }
  return Rgb{0, 0, 0};
}

std::unique_ptr<NativeWindow> HeadlessBackend::CreateNativeWindow(const WindowSpec& window,
                                                                  WindowEvents& events) {
  if (failWindows_) {
    log_.push_back("window creation failed");
    throw Exception("Error creating window");
  }
  auto created = std::make_unique<HeadlessWindow>(*this, window, events);
  if (onWindowCreated) onWindowCreated(*created);
  return created;
}

TimerId HeadlessBackend::StartTimer(unsigned intervalMs, std::function<void()> onTick) {
  if (failTimers_) {
    log_.push_back("timer refused");
    return 0;
  }
  TimerId id = nextTimer_++;
  unsigned interval = std::max(intervalMs, 1u);  // a zero interval must not stall the clock
  timers_[id] = Timer{interval, now_ + interval, std::move(onTick)};
  log_.push_back("timer " + std::to_string(intervalMs) + " started");
  if (onTimerStarted) onTimerStarted();
  return id;
}

void HeadlessBackend::StopTimer(TimerId timer) {
  if (timers_.erase(timer)) log_.push_back("timer stopped");
}

void HeadlessBackend::ShowMessageBox(const std::string& caption, const std::string& text) {
  ++boxDepth_;
  maxBoxDepth_ = std::max(maxBoxDepth_, boxDepth_);
  boxes_.push_back(MessageBoxRecord{caption, text, now_, boxDepth_});
  log_.push_back("box " + text);
  // The box's own modal loop: it dispatches what falls due while it is
  // open, and closes early when the quit message comes (which stays posted
  // for the outer loop).
  long long closeAt = now_ + boxOpenMs_;
  while (!quitPosted_ && DispatchNext(closeAt)) {
  }
  if (!quitPosted_ && now_ < closeAt) now_ = closeAt;
  log_.push_back("box closed");
  --boxDepth_;
}

void HeadlessBackend::RunMessageLoop() {
  for (;;) {
    if (quitPosted_) {
      quitPosted_ = false;
      loopEnd_ = LoopEnd::Quit;
      return;
    }
    if (!DispatchNext(timeLimitMs_)) {
      loopEnd_ = timers_.empty() && events_.empty() ? LoopEnd::NothingToDo : LoopEnd::TimeLimit;
      return;
    }
  }
}

void HeadlessBackend::PostQuit(int exitCode) {
  quitPosted_ = true;
  exitCode_ = exitCode;
  log_.push_back("quit " + std::to_string(exitCode));
}

bool HeadlessBackend::DispatchNext(long long untilMs) {
  auto event = std::min_element(events_.begin(), events_.end(),
                                [](const Event& a, const Event& b) { return a.due < b.due; });
  auto timer = std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
    return a.second.due < b.second.due;
  });
  bool haveEvent = event != events_.end() && event->due <= untilMs;
  bool haveTimer = timer != timers_.end() && timer->second.due <= untilMs;
  if (haveEvent && (!haveTimer || event->due <= timer->second.due)) {
    Event due = std::move(*event);
    events_.erase(event);
    now_ = std::max(now_, due.due);
    due.action();
    return true;
  }
  if (!haveTimer) return false;
  now_ = std::max(now_, timer->second.due);
  timer->second.due = now_ + timer->second.interval;
  std::function<void()> onTick = timer->second.onTick;
  log_.push_back("tick");
  onTick();
  return true;
}

}  // namespace ui
