#include "ui/fltk/fltk_backend.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/fl_utf8.h>
#include <FL/x.H>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>

#include "base/exception.h"
#include "base/no_destructor.h"

#if defined(__SANITIZE_ADDRESS__)
// fontconfig, under FLTK's Xft fonts, keeps the font sets it matched until the
// process ends; that is no leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace ui {

// Never destroyed: forms and timers owned by static objects are torn down at
// process end, after function-local statics created later would be gone.
Backend& PlatformBackend() {
  static base::NoDestructor<fltk::FltkBackend> backend;
  return *backend;
}

namespace fltk {

bool OpenDisplay() {
  if (fl_display) return true;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  fl_open_display(display);
  return true;
}

void RequireDisplay() {
  if (OpenDisplay()) return;
  std::string name = XDisplayName(nullptr);
  throw Exception(name.empty() ? "Cannot open display" : "Cannot open display " + name);
}

std::string ToUtf8(const std::string& ansi) {
  std::string utf8(ansi.size() * 2 + 1, '\0');
  unsigned length = fl_utf8froma(&utf8[0], static_cast<unsigned>(utf8.size()), ansi.data(),
                                 static_cast<unsigned>(ansi.size()));
  utf8.resize(length);
  return utf8;
}

namespace {

// Each timer is a periodic timerfd watched by FLTK's loop. Expiries stay on
// the grid of the start time plus whole periods and missed ones collapse into
// one tick, as with SetTimer. (FLTK 1.3's own timeouts fire at once after one
// more than a period late, so a busy start would bring two ticks together.)
struct Timer {
  int fd = -1;
  std::function<void()> onTick;
};

// A timer is found again by its id, so a timer stopped from its own tick is
// simply gone.
std::map<TimerId, Timer>& Timers() {
  static base::NoDestructor<std::map<TimerId, Timer>> timers;
  return *timers;
}

// FLTK hands a descriptor's callback one pointer of user data: the timer's id
// travels in it.
void* TimerData(TimerId id) {
  return reinterpret_cast<void*>(id);  // NOLINT(performance-no-int-to-ptr): never dereferenced
}

void OnTimerReadable(int fd, void* data) {
  auto found = Timers().find(reinterpret_cast<TimerId>(data));
  if (found == Timers().end()) return;
  std::uint64_t expiries = 0;
  if (read(fd, &expiries, sizeof expiries) != sizeof expiries) return;  // none pending
  std::function<void()> onTick = found->second.onTick;                  // the tick may stop it
  onTick();
}

// A periodic timerfd, or -1 when the system has none to give.
int OpenPeriodicTimer(unsigned intervalMs) {
  int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd < 0) return -1;
  itimerspec timing{};
  timing.it_interval.tv_sec = intervalMs / 1000;
  timing.it_interval.tv_nsec = static_cast<long>(intervalMs % 1000) * 1000000;
  timing.it_value = timing.it_interval;
  if (timerfd_settime(fd, 0, &timing, nullptr) == 0) return fd;
  close(fd);
  return -1;
}

// Windows raises shorter intervals to USER_TIMER_MINIMUM; a zero interval
// would otherwise spin.
constexpr unsigned kMinimumIntervalMs = 10;

constexpr double kForever = 1e20;

}  // namespace

Size FltkBackend::PrimaryScreenSize() {
  RequireDisplay();
  int x = 0, y = 0, width = 0, height = 0;
  Fl::screen_xywh(x, y, width, height, 0);
  return {width, height};
}

Size FltkBackend::TextExtent(const FontSpec& font, const std::string& text) {
  RequireDisplay();
  fonts_.Select(font);
  std::string utf8 = ToUtf8(text);
  double width = fl_width(utf8.data(), static_cast<int>(utf8.size()));
  return {static_cast<int>(std::lround(width)), CurrentTextHeight()};
}

int FltkBackend::TextHeight(const FontSpec& font) {
  RequireDisplay();
  fonts_.Select(font);
  return CurrentTextHeight();
}

// The classic Windows scheme ("Windows Standard" of Windows 2000, "Windows
// Classic" of later versions), in which the form was designed.
Rgb FltkBackend::GetSystemColor(SystemColor color) {
  switch (color) {
    case SystemColor::BtnFace:
      return {212, 208, 200};
    case SystemColor::BtnHighlight:
      return {255, 255, 255};
    case SystemColor::BtnShadow:
      return {128, 128, 128};
    case SystemColor::DkShadow3D:
      return {64, 64, 64};
    case SystemColor::Light3D:
      return {212, 208, 200};
    case SystemColor::WindowText:
      return {0, 0, 0};
  }
  return {};
}

std::unique_ptr<NativeWindow> FltkBackend::CreateNativeWindow(const WindowSpec& window,
                                                              WindowEvents& events) {
  RequireDisplay();
  return CreateFltkWindow(window, events, fonts_);
}

TimerId FltkBackend::StartTimer(unsigned intervalMs, std::function<void()> onTick) {
  static TimerId lastId = 0;
  int fd = OpenPeriodicTimer(std::max(intervalMs, kMinimumIntervalMs));
  if (fd < 0) return 0;
  TimerId id = ++lastId;
  Timers()[id] = Timer{fd, std::move(onTick)};
  Fl::add_fd(fd, FL_READ, OnTimerReadable, TimerData(id));
  return id;
}

void FltkBackend::StopTimer(TimerId timer) {
  auto found = Timers().find(timer);
  if (found == Timers().end()) return;
  Fl::remove_fd(found->second.fd);
  close(found->second.fd);
  Timers().erase(found);
}

void FltkBackend::ShowMessageBox(const std::string& caption, const std::string& text) {
  if (!OpenDisplay()) {
    std::cerr << caption << ": " << text << std::endl;
    return;
  }
  RunMessageDialog(caption, text);
}

void FltkBackend::RunMessageLoop() {
  // Fl::wait() without a time returns at once while no window is shown;
  // with one it waits for the next event, timer or timeout, and returns once
  // their handlers have run, so a quit posted by any of them is seen at once.
  while (!quitPosted_) Fl::wait(kForever);
  quitPosted_ = false;  // the quit message has been taken
}

// The exit code travels through the program's own return value, not through
// the loop.
void FltkBackend::PostQuit(int /*exitCode*/) { quitPosted_ = true; }

}  // namespace fltk
}  // namespace ui
