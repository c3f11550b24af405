// A backend without a windowing system, for tests: a virtual clock, a
// simulated primary screen of any size and text height, recorded windows,
// draw calls and message boxes, scripted failures and scheduled events.
//
// The message loop advances the virtual clock straight to the next due timer
// or scheduled event. It returns when the quit message is taken, and also
// when nothing more can happen (no timer, no event) or the time limit is
// reached, so that a test of a run that would hang sees it instead.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/backend.h"

namespace ui {

struct DrawCall {
  enum class Kind { Fill, Text };
  Kind kind = Kind::Fill;
  Rect rect;         // Fill
  Rgb color;         // Fill
  int x = 0, y = 0;  // Text: top-left of the text's cell
  std::string text;
  FontSpec font;
};

struct MessageBoxRecord {
  std::string caption;
  std::string text;
  long long openedAtMs = 0;
  int depth = 1;  // 2 or more: opened while another box was open
};

class HeadlessBackend;

class HeadlessWindow : public NativeWindow {
 public:
  HeadlessWindow(HeadlessBackend& backend, const WindowSpec& window, WindowEvents& events);
  ~HeadlessWindow() override;
  void Show(int left, int top) override;
  void Invalidate(const Rect& rect) override;

  // Paints the whole window now and returns what was drawn, in order.
  std::vector<DrawCall> Paint();
  void RequestClose() { events_.CloseRequested(); }

  const WindowSpec& CreatedWith() const { return window_; }
  bool Visible() const { return visible_; }
  int Left() const { return left_; }
  int Top() const { return top_; }
  const std::vector<Rect>& Invalidated() const { return invalidated_; }
  void ClearInvalidated() { invalidated_.clear(); }

 private:
  HeadlessBackend& backend_;
  WindowSpec window_;
  WindowEvents& events_;
  bool visible_ = false;
  int left_ = 0, top_ = 0;
  std::vector<Rect> invalidated_;
};

class HeadlessBackend : public Backend {
 public:
  enum class LoopEnd { NotRun, Quit, NothingToDo, TimeLimit };

  HeadlessBackend();
  ~HeadlessBackend() override;

  // --- scripting ---
  void SetScreenSize(Size size) { screen_ = size; }
  // Text sizes relative to the design's 96 dpi, in per cent: 125 makes the
  // form font's text height 16 instead of 13.
  void SetTextScalePercent(int percent) { textScale_ = percent; }
  void FailTimers(bool fail) { failTimers_ = fail; }
  void FailWindowCreation(bool fail) { failWindows_ = fail; }
  // How long (virtual ms) each message box stays open before it is
  // dismissed; timers and events falling due meanwhile are dispatched.
  void SetMessageBoxOpenMs(long long ms) { boxOpenMs_ = ms; }
  // Runs `action` on the GUI thread at virtual time `atMs`.
  void ScheduleAt(long long atMs, std::function<void()> action);
  // A close request from the system to the newest window at `atMs`.
  void ScheduleCloseRequest(long long atMs);
  // The message loop gives up at this virtual time.
  void SetTimeLimitMs(long long ms) { timeLimitMs_ = ms; }
  // Called whenever a window is created or shown, or a timer started (for
  // checks, or a test's own set-up, at that moment).
  std::function<void(HeadlessWindow&)> onWindowCreated;
  std::function<void(HeadlessWindow&)> onShow;
  std::function<void()> onTimerStarted;

  // --- what happened ---
  long long NowMs() const { return now_; }
  // One line per event, in order: "window created", "shown 302,330",
  // "timer 1000 started", "timer stopped", "tick", "box <text>", "quit 0",
  // "window destroyed", "event".
  const std::vector<std::string>& Log() const { return log_; }
  const std::vector<MessageBoxRecord>& MessageBoxes() const { return boxes_; }
  int MaxMessageBoxDepth() const { return maxBoxDepth_; }
  HeadlessWindow* NewestWindow() const { return windows_.empty() ? nullptr : windows_.back(); }
  int WindowsCreated() const { return windowsCreated_; }
  int ActiveTimers() const { return static_cast<int>(timers_.size()); }
  LoopEnd LastLoopEnd() const { return loopEnd_; }
  int ExitCode() const { return exitCode_; }

  // --- Backend ---
  Size PrimaryScreenSize() override { return screen_; }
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
  friend class HeadlessWindow;
  struct Timer {
    unsigned interval;
    long long due;
    std::function<void()> onTick;
  };
  struct Event {
    long long due;
    std::function<void()> action;
  };
  // Runs the next timer or event due no later than `untilMs`, moving the
  // clock to it. False when there is none.
  bool DispatchNext(long long untilMs);
  int CharHeight(const FontSpec& font) const;

  Size screen_{1024, 768};
  int textScale_ = 100;
  bool failTimers_ = false;
  bool failWindows_ = false;
  long long boxOpenMs_ = 0;
  long long timeLimitMs_ = 10 * 60 * 1000;
  long long now_ = 0;
  std::map<TimerId, Timer> timers_;
  TimerId nextTimer_ = 1;
  std::vector<Event> events_;
  std::vector<std::string> log_;
  std::vector<MessageBoxRecord> boxes_;
  int boxDepth_ = 0;
  int maxBoxDepth_ = 0;
  std::vector<HeadlessWindow*> windows_;
  int windowsCreated_ = 0;
  bool quitPosted_ = false;
  int exitCode_ = -1;
  LoopEnd loopEnd_ = LoopEnd::NotRun;
};

}  // namespace ui
