// The FLTK backend against a private X server (Xvfb), so that screen size,
// fonts and pixels are the same wherever it runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/backend.h"

// After GoogleTest: Xlib defines None as a macro, a name GoogleTest uses.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace ui {
namespace {

class PrivateXServer : public ::testing::Environment {
 public:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  void TearDown() override {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

// Runs FLTK's loop until `done` holds; false when a generous bound passes first.
bool PollUntil(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Fl::wait(0.05);
  }
  return true;
}

// A screen pixel, as the X server holds it.
Rgb ScreenPixel(int x, int y) {
  XSync(fl_display, False);
  XImage* image =
      XGetImage(fl_display, RootWindow(fl_display, fl_screen), x, y, 1, 1, AllPlanes, ZPixmap);
  unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
          static_cast<std::uint8_t>(pixel)};
}

FontSpec Font(const char* name, int height, bool bold) { return {name, height, bold, {}, 0}; }

TEST(FltkBackend, PrimaryScreenIsTheServersScreen) {
  EXPECT_EQ(PlatformBackend().PrimaryScreenSize(), (Size{1024, 768}));
}

// Heights as Windows reports tmHeight for these fonts: the form font must give
// 13, or every layout would be scaled.
TEST(FltkBackend, TextHeightMatchesWindowsCellHeights) {
  struct Case {
    FontSpec font;
    int height;
  } cases[] = {
      {Font("MS Sans Serif", -11, false), 13},
      {Font("Arial", -20, true), 24},
      {Font("Arial", -16, true), 19},
      {Font("Arial", 24, true), 24},  // a cell height: em 20
      {Font("Arial", 13, false), 13},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlatformBackend().TextHeight(c.font), c.height)
        << c.font.name << " " << c.font.height << (c.font.bold ? " bold" : "");
  }
}

TEST(FltkBackend, PositiveHeightSelectsTheLargestEmThatFitsTheCell) {
  Backend& backend = PlatformBackend();
  const std::string text = "Installing";
  EXPECT_EQ(backend.TextExtent(Font("Arial", 24, true), text),
            backend.TextExtent(Font("Arial", -20, true), text));
  EXPECT_EQ(backend.TextExtent(Font("Arial", 23, true), text),
            backend.TextExtent(Font("Arial", -19, true), text));
}

// Liberation Sans stands in for Arial with Arial's advance widths.
TEST(FltkBackend, TextExtentUsesArialMetricsAndTheBoldFace) {
  Backend& backend = PlatformBackend();
  Size bold = backend.TextExtent(Font("Arial", -16, true), "Tarnwick");
  Size regular = backend.TextExtent(Font("Arial", -16, false), "Tarnwick");
  EXPECT_NEAR(bold.cx, 69, 2);     // 4.335 em in Arial Bold
  EXPECT_NEAR(regular.cx, 65, 2);  // 4.07 em in Arial
  EXPECT_EQ(bold.cy, 19);
  EXPECT_EQ(backend.TextExtent(Font("Arial", -16, true), "").cx, 0);
}

TEST(FltkBackend, SystemColorsAreTheClassicWindowsScheme) {
  struct Case {
    SystemColor color;
    Rgb rgb;
  } cases[] = {
      {SystemColor::BtnFace, {212, 208, 200}},   {SystemColor::BtnHighlight, {255, 255, 255}},
      {SystemColor::BtnShadow, {128, 128, 128}}, {SystemColor::DkShadow3D, {64, 64, 64}},
      {SystemColor::Light3D, {212, 208, 200}},   {SystemColor::WindowText, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Rgb rgb = PlatformBackend().GetSystemColor(c.color);
    EXPECT_EQ(rgb, c.rgb) << static_cast<int>(c.color);
  }
}

const Rgb kFace{212, 208, 200};
const Rgb kRed{255, 0, 0};
const Rgb kBlack{0, 0, 0};

class TestWindowEvents : public WindowEvents {
 public:
  void Paint(Canvas& canvas) override {
    canvas.FillRect({0, 0, 420, 108}, kFace);
    canvas.FillRect({10, 10, 20, 20}, kRed);
    canvas.FillRect({30, 30, 30, 40}, kBlack);  // empty: draws nothing
    FontSpec font = Font("Arial", -40, true);
    font.color = kBlack;
    canvas.TextOut(100, 30, "H", font);
    ++paints;
  }
  void CloseRequested() override { ++closeRequests; }

  int paints = 0;
  int closeRequests = 0;
};

Fl_Window* FindWindow(const std::string& label) {
  for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window)) {
    if (window->label() && label == window->label()) return window;
  }
  return nullptr;
}

class FltkWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = PlatformBackend().CreateNativeWindow({"Halvane", {420, 108}, {}}, events_);
    window_->Show(302, 330);
    ASSERT_TRUE(PollUntil([&] { return events_.paints > 0; }));
  }

  TestWindowEvents events_;
  std::unique_ptr<NativeWindow> window_;
};

// The window lies at exactly the given screen coordinates, with no frame, and
// the canvas fills half-open rectangles in exact colours.
TEST_F(FltkWindowTest, PaintsAtExactScreenCoordinates) {
  EXPECT_EQ(ScreenPixel(302, 330), kFace);
  EXPECT_EQ(ScreenPixel(302 + 419, 330 + 107), kFace);
  EXPECT_NE(ScreenPixel(301, 330), kFace);
  EXPECT_NE(ScreenPixel(302, 329), kFace);
  EXPECT_NE(ScreenPixel(302 + 420, 330 + 107), kFace);
  EXPECT_EQ(ScreenPixel(302 + 10, 330 + 10), kRed);
  EXPECT_EQ(ScreenPixel(302 + 19, 330 + 19), kRed);
  EXPECT_EQ(ScreenPixel(302 + 20, 330 + 19), kFace);
  EXPECT_EQ(ScreenPixel(302 + 19, 330 + 20), kFace);
  EXPECT_EQ(ScreenPixel(302 + 30, 330 + 30), kFace);
}

// TextOut's (x, y) is the top-left of the cell: the glyph lies inside the
// cell, standing on the baseline, not hanging above y.
TEST_F(FltkWindowTest, TextOutPlacesTheCellTopAtY) {
  int cell = PlatformBackend().TextHeight(Font("Arial", -40, true));
  int top = -1, bottom = -1;
  for (int y = 0; y < 108; ++y) {
    for (int x = 100; x < 140; ++x) {
      if (ScreenPixel(302 + x, 330 + y) != kBlack) continue;
      if (top < 0) top = y;
      bottom = y;
    }
  }
  ASSERT_GE(top, 0) << "no text drawn";
  EXPECT_GE(top, 30);
  EXPECT_LT(bottom, 30 + cell);
  EXPECT_GT(bottom, 30 + cell / 2);
}

TEST_F(FltkWindowTest, InvalidateRepaints) {
  int before = events_.paints;
  window_->Invalidate({0, 0, 10, 10});
  EXPECT_TRUE(PollUntil([&] { return events_.paints > before; }));
}

void SendToWindow(Fl_Window* window, XEvent& event) {
  event.xany.window = fl_xid(window);
  XSendEvent(fl_display, fl_xid(window), False, NoEventMask, &event);
  XFlush(fl_display);
}

// The window manager's close reaches the platform layer; the Escape key, which
// FLTK would treat as a close, does not.
TEST_F(FltkWindowTest, CloseRequestsComeFromTheWindowManagerOnly) {
  Fl_Window* window = FindWindow("Halvane");
  ASSERT_NE(window, nullptr);

  XEvent escape{};
  escape.xkey.type = KeyPress;
  escape.xkey.display = fl_display;
  escape.xkey.keycode = XKeysymToKeycode(fl_display, XK_Escape);
  escape.xkey.same_screen = True;
  SendToWindow(window, escape);
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(fl_display, "WM_DELETE_WINDOW", False));
  SendToWindow(window, close);

  ASSERT_TRUE(PollUntil([&] { return events_.closeRequests > 0; }));
  EXPECT_EQ(events_.closeRequests, 1);
}

// The window's _NET_WM_ICON property, its 32-bit items in order; empty when
// it has none.
std::vector<std::uint32_t> IconProperty(Fl_Window* window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  std::vector<std::uint32_t> items;
  if (XGetWindowProperty(fl_display, fl_xid(window), XInternAtom(fl_display, "_NET_WM_ICON", False),
                         0, 1 << 16, False, XA_CARDINAL, &type, &format, &count, &left,
                         &data) == Success &&
      data && format == 32) {
    const auto* longs = reinterpret_cast<const unsigned long*>(data);  // Xlib's 32-bit items
    for (unsigned long i = 0; i < count; ++i) items.push_back(static_cast<std::uint32_t>(longs[i]));
  }
  if (data) XFree(data);
  return items;
}

// The window manager gets the window's icon in every size it was given: width,
// height, then the pixels top row first as ARGB, transparency kept.
TEST(FltkBackend, WindowIconGoesToTheWindowManager) {
  TestWindowEvents events;
  WindowSpec iconic{"Iconic", {40, 20}, {}};
  iconic.icon = {{2, 1, {29, 78, 137, 255, 255, 255, 255, 128}}, {1, 1, {240, 138, 36, 0}}};
  auto window = PlatformBackend().CreateNativeWindow(iconic, events);
  window->Show(0, 0);
  ASSERT_TRUE(PollUntil([&] { return events.paints > 0; }));
  std::vector<std::uint32_t> expected = {2, 1, 0xFF1D4E89, 0x80FFFFFF, 1, 1, 0x00F08A24};
  EXPECT_EQ(IconProperty(FindWindow("Iconic")), expected);
}

TEST(FltkBackend, TimersArePeriodicAndStopFromTheirOwnTick) {
  Backend& backend = PlatformBackend();
  int stoppedTicks = 0, runningTicks = 0;
  TimerId stopped = 0;
  stopped = backend.StartTimer(10, [&] {
    if (++stoppedTicks == 2) backend.StopTimer(stopped);
  });
  TimerId running = backend.StartTimer(10, [&] { ++runningTicks; });
  EXPECT_NE(stopped, 0u);
  EXPECT_NE(running, 0u);
  EXPECT_NE(stopped, running);

  EXPECT_TRUE(PollUntil([&] { return runningTicks >= 8; }));
  EXPECT_EQ(stoppedTicks, 2);
  backend.StopTimer(running);
  backend.StopTimer(running);  // a second stop is harmless
  int ticksAtStop = runningTicks;
  int probeTicks = 0;
  TimerId probe = backend.StartTimer(10, [&] { ++probeTicks; });
  EXPECT_TRUE(PollUntil([&] { return probeTicks >= 5; }));
  backend.StopTimer(probe);
  EXPECT_EQ(runningTicks, ticksAtStop);
}

// Each timer holds a descriptor; when the process can open no more, there is
// no timer to be had, and the platform layer reports it.
TEST(FltkBackend, StartTimerReturnsZeroWhenNoTimerCanBeHad) {
  int lowestFree = open("/dev/null", O_RDONLY);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = static_cast<rlim_t>(lowestFree);  // every lower number is taken
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  TimerId timer = PlatformBackend().StartTimer(10, [] {});
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(timer, 0u);
}

// A thread kept busy past several expiries gets one tick for them, and the
// next one only at the next whole period, as SetTimer gives them.
TEST(FltkBackend, MissedExpiriesCollapseIntoOneTick) {
  Backend& backend = PlatformBackend();
  int ticks = 0;
  TimerId timer = backend.StartTimer(100, [&] { ++ticks; });
  std::this_thread::sleep_for(std::chrono::milliseconds(450));  // busy: no loop runs
  Fl::wait(0.0);
  backend.StopTimer(timer);
  EXPECT_EQ(ticks, 1);
}

// The loop ends right after the handler that posted the quit, not at the next
// event: here the next one would be the watchdog, long after.
TEST(FltkBackend, PostQuitEndsTheLoopAtOnce) {
  Backend& backend = PlatformBackend();
  bool watchdogFired = false;
  TimerId watchdog = backend.StartTimer(20000, [&] {
    watchdogFired = true;
    backend.PostQuit(0);
  });
  TimerId quitter = 0;
  quitter = backend.StartTimer(10, [&] {
    backend.StopTimer(quitter);
    backend.PostQuit(0);
  });
  backend.RunMessageLoop();
  Fl::wait(0.0);  // runs the watchdog if the loop slept until it was due
  backend.StopTimer(watchdog);
  EXPECT_FALSE(watchdogFired);

  backend.PostQuit(0);  // posted before the loop runs: taken at once
  backend.RunMessageLoop();
}

// The box is modal, captioned, shows the text as it is, has one OK button,
// keeps ticks coming while it is open and returns when OK is pressed.
TEST(FltkBackend, MessageBoxShowsTheTextAndKeepsTicking) {
  Backend& backend = PlatformBackend();
  int ticksWhileOpen = 0;
  std::string shownText;
  std::vector<std::string> buttons;
  bool modal = false;
  TimerId timer = backend.StartTimer(10, [&] {
    Fl_Window* box = FindWindow("Osterlin");
    if (!box || !box->shown()) return;
    if (++ticksWhileOpen < 3) return;
    modal = box->modal() != 0;
    Fl_Button* ok = nullptr;
    for (int i = 0; i < box->children(); ++i) {
      if (auto* button = dynamic_cast<Fl_Button*>(box->child(i))) {
        buttons.push_back(button->label());
        ok = button;
      } else if (auto* text = dynamic_cast<Fl_Box*>(box->child(i))) {
        shownText = text->label();
      }
    }
    if (ok) ok->do_callback();
  });
  backend.ShowMessageBox("Osterlin", "Invalid data type for 'Top' @ x");
  backend.StopTimer(timer);

  EXPECT_GE(ticksWhileOpen, 3);
  EXPECT_TRUE(modal);
  EXPECT_EQ(shownText, "Invalid data type for 'Top' @@ x");  // "@@" draws one '@'
  EXPECT_EQ(buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(FindWindow("Osterlin"), nullptr);
}

}  // namespace
}  // namespace ui

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ui::PrivateXServer);
  return RUN_ALL_TESTS();
}
