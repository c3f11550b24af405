// The Win32 backend against real windows (under Wine and Xvfb in the test
// suite): timers through the message loop and through a message box's modal
// loop, the window's shape and painting, close requests and text measurement.
#include "ui/win32/backend_win32.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/exception.h"
#include "ui/errors.h"

namespace ui {
namespace {

const char kFormClass[] = "OsterlinForm";
const unsigned kGiveUpMs = 30000;  // a hung loop fails the test instead of hanging it

// Runs the loop until something posts the quit message; a watchdog timer
// ends a loop that would otherwise never end and reports it.
void RunLoopWithWatchdog(Win32Backend& backend) {
  bool gaveUp = false;
  TimerId watchdog = backend.StartTimer(kGiveUpMs, [&] {
    gaveUp = true;
    backend.PostQuit(0);
  });
  ASSERT_NE(watchdog, 0u);
  backend.RunMessageLoop();
  backend.StopTimer(watchdog);
  EXPECT_FALSE(gaveUp) << "the loop did not end by itself";
}

TEST(Win32BackendTimers, TickThroughTheLoopAndStopForGood) {
  Win32Backend backend;
  int fastTicks = 0, slowTicks = 0;
  TimerId fast = 0, slow = 0;
  fast = backend.StartTimer(10, [&] {
    if (++fastTicks == 3) {
      backend.StopTimer(fast);  // from inside its own tick
      slow = backend.StartTimer(150, [&] {
        ++slowTicks;
        backend.PostQuit(0);
      });
      ASSERT_NE(slow, 0u);
    }
  });
  ASSERT_NE(fast, 0u);
  RunLoopWithWatchdog(backend);
  backend.StopTimer(slow);
  EXPECT_NE(fast, slow);
  // A stopped timer stays stopped, even with an expiry already queued.
  EXPECT_EQ(fastTicks, 3);
  EXPECT_EQ(slowTicks, 1);
}

// A failed allocation comes out as the program's own EOutOfMemory.
TEST(Win32BackendTimers, AnExceptionFromATickLeavesTheLoopOnceAndTheLoopRunsAgain) {
  for (bool outOfMemory : {false, true}) {
    SCOPED_TRACE(outOfMemory ? "out of memory" : "exception");
    Win32Backend backend;
    TimerId failing = backend.StartTimer(10, [=] {
      if (outOfMemory) throw std::bad_alloc();
      throw Exception("tick failed");
    });
    try {
      backend.RunMessageLoop();
      ADD_FAILURE() << "the tick's exception was lost";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), outOfMemory ? "Out of memory" : "tick failed");
    }
    backend.StopTimer(failing);
    backend.StartTimer(10, [&] { backend.PostQuit(0); });
    EXPECT_NO_THROW(RunLoopWithWatchdog(backend));
  }
}

// Finds the box by its caption and reads its text, then presses OK.
struct BoxCloser {
  std::string caption;
  std::string seenText;
  int ticksWhileOpen = 0;

  void Tick() {
    HWND box = FindWindowA("#32770", caption.c_str());
    if (!box) return;
    ++ticksWhileOpen;
    char text[256] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);  // the box's static text
    seenText = text;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  }
};

TEST(Win32BackendMessageBox, ItsModalLoopDispatchesTicksAndItReturnsOnOk) {
  Win32Backend backend;
  BoxCloser closer;
  closer.caption = "Osterlin test box";
  TimerId timer = backend.StartTimer(20, [&] { closer.Tick(); });
  ASSERT_NE(timer, 0u);
  backend.ShowMessageBox(closer.caption, "Invalid data type for 'Top'");
  backend.StopTimer(timer);
  EXPECT_GE(closer.ticksWhileOpen, 1);
  EXPECT_EQ(closer.seenText, "Invalid data type for 'Top'");
  EXPECT_EQ(FindWindowA("#32770", closer.caption.c_str()), nullptr);
}

// A handler that fails while a box is open does not make the box raise (it
// may be the entry's last report, where nothing catches any more): its
// failure comes out of the message loop.
TEST(Win32BackendMessageBox, AFailureWhileItIsOpenComesOutOfTheLoopNotOutOfTheBox) {
  Win32Backend backend;
  BoxCloser closer;
  closer.caption = "Osterlin failing tick";
  bool failed = false;
  TimerId timer = backend.StartTimer(20, [&] {
    if (!failed && FindWindowA("#32770", closer.caption.c_str())) {
      failed = true;
      throw std::bad_alloc();
    }
    closer.Tick();
  });
  ASSERT_NE(timer, 0u);
  EXPECT_NO_THROW(backend.ShowMessageBox(closer.caption, "Failed to set data for 'Top'"));
  backend.StopTimer(timer);
  EXPECT_TRUE(failed);
  EXPECT_THROW(backend.RunMessageLoop(), EOutOfMemory);
}

// Records what the window asks of the platform layer and paints a known
// picture: the client area in one colour, a square in another.
struct RecordingEvents : WindowEvents {
  int paints = 0;
  int closeRequests = 0;
  void Paint(Canvas& canvas) override {
    ++paints;
    canvas.FillRect(Rect{0, 0, 420, 108}, Rgb{10, 120, 200});
    canvas.FillRect(Rect{40, 30, 60, 50}, Rgb{250, 200, 0});
    canvas.TextOut(100, 30, "Tarnwick", FontSpec{"Arial", -16, true, Rgb{255, 255, 255}, 0});
  }
  void CloseRequested() override { ++closeRequests; }
};

Rgb PixelOf(HWND hwnd, int x, int y) {
  HDC dc = GetDC(hwnd);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(hwnd, dc);
  return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
}

// A 420 x 108 window of the forms' class, titled `title`, and its handle as
// the system finds it by that title (null when it finds none).
struct TestWindow {
  TestWindow(Win32Backend& backend, const char* title, WindowEvents& events)
      : window(backend.CreateNativeWindow(WindowSpec{title, Size{420, 108}, {}}, events)),
        hwnd(FindWindowA(kFormClass, title)) {}
  std::unique_ptr<NativeWindow> window;
  HWND hwnd;
};

TEST(Win32BackendWindow, IsBorderlessHiddenAtFirstThenShownWhereAsked) {
  Win32Backend backend;
  RecordingEvents events;
  auto [window, hwnd] = TestWindow(backend, "Osterlin test window", events);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_CAPTION | WS_BORDER | WS_THICKFRAME | WS_SYSMENU));
  RECT client, frame;
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 420);
  EXPECT_EQ(client.bottom, 108);

  window->Show(302, 330);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  GetWindowRect(hwnd, &frame);
  EXPECT_EQ((Rect{frame.left, frame.top, frame.right, frame.bottom}), (Rect{302, 330, 722, 438}));
  EXPECT_GE(events.paints, 1);
  EXPECT_EQ(PixelOf(hwnd, 2, 2), (Rgb{10, 120, 200}));
  EXPECT_EQ(PixelOf(hwnd, 50, 40), (Rgb{250, 200, 0}));
}

TEST(Win32BackendWindow, RepaintsOnlyWhenInvalidated) {
  Win32Backend backend;
  RecordingEvents events;
  auto [window, hwnd] = TestWindow(backend, "Osterlin repaint", events);
  ASSERT_NE(hwnd, nullptr);
  window->Show(0, 0);
  int paints = events.paints;
  UpdateWindow(hwnd);
  EXPECT_EQ(events.paints, paints);
  window->Invalidate(Rect{26, 23, 263, 47});
  UpdateWindow(hwnd);
  EXPECT_EQ(events.paints, paints + 1);
}

TEST(Win32BackendWindow, CloseMessageAsksThePlatformLayerAndKeepsTheWindow) {
  Win32Backend backend;
  RecordingEvents events;
  auto [window, hwnd] = TestWindow(backend, "Osterlin close", events);
  ASSERT_NE(hwnd, nullptr);
  SendMessageA(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(events.closeRequests, 1);
  EXPECT_TRUE(IsWindow(hwnd));
  window.reset();
  EXPECT_FALSE(IsWindow(hwnd));
}

// Exceptions from the platform layer's handlers cannot unwind through the
// window procedure; they must come out of the call that led to them, once,
// and leave the window working.
struct FailingEvents : RecordingEvents {
  bool failPaint = false, failClose = false;
  bool outOfMemory = false;  // fail as a failed allocation does
  void Fail(const char* message) {
    if (outOfMemory) throw std::bad_alloc();
    throw Exception(message);
  }
  void Paint(Canvas& canvas) override {
    if (failPaint) Fail("paint failed");
    RecordingEvents::Paint(canvas);
  }
  void CloseRequested() override {
    if (failClose) Fail("close failed");
    RecordingEvents::CloseRequested();
  }
};

// A failed allocation comes out as the program's own EOutOfMemory.
TEST(Win32BackendWindow, AnExceptionFromAHandlerComesOutOfShowOrTheLoop) {
  for (int run = 0; run < 4; ++run) {
    const bool fromPaint = run % 2 == 0, outOfMemory = run >= 2;
    SCOPED_TRACE(std::string(fromPaint ? "paint" : "close") +
                 (outOfMemory ? ", out of memory" : ""));
    Win32Backend backend;
    FailingEvents events;
    events.outOfMemory = outOfMemory;
    auto [window, hwnd] = TestWindow(backend, "Osterlin throws", events);
    ASSERT_NE(hwnd, nullptr);
    std::string message;
    try {
      if (fromPaint) {
        events.failPaint = true;
        window->Show(0, 0);
      } else {
        window->Show(0, 0);
        events.failClose = true;
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
        backend.RunMessageLoop();
      }
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, outOfMemory ? "Out of memory" : fromPaint ? "paint failed" : "close failed");
    events.failPaint = events.failClose = false;
    window->Invalidate(Rect{0, 0, 420, 108});
    UpdateWindow(hwnd);
    EXPECT_EQ(PixelOf(hwnd, 50, 40), (Rgb{250, 200, 0}));
    backend.StartTimer(10, [&] { backend.PostQuit(0); });
    EXPECT_NO_THROW(RunLoopWithWatchdog(backend));
  }
}

TEST(Win32BackendText, MeasuresInTheFontAsTheLayoutNamesIt) {
  Win32Backend backend;
  const FontSpec formFont{"MS Sans Serif", -11, false, Rgb{}, 1};
  const FontSpec status{"Arial", -20, true, Rgb{}, 0};
  const FontSpec maker{"Arial", -16, true, Rgb{}, 0};
  // The layout's scaling compares the form font's text height with 13, the
  // height it has at the system's usual 96 DPI.
  EXPECT_EQ(backend.TextHeight(formFont), 13);
  for (const FontSpec& font : {formFont, status, maker}) {
    SCOPED_TRACE(font.name + " " + std::to_string(font.height));
    // A negative height is the character height: the cell adds the leading.
    EXPECT_GE(backend.TextHeight(font), -font.height);
    Size text = backend.TextExtent(font, "Installing Liveries ...........");
    EXPECT_EQ(text.cy, backend.TextHeight(font));
    EXPECT_GT(text.cx, backend.TextExtent(font, "...Done...").cx);
    EXPECT_EQ(backend.TextExtent(font, "").cx, 0);
  }
  FontSpec regular = status;
  regular.bold = false;
  EXPECT_GT(backend.TextExtent(status, "Tarnwick").cx, backend.TextExtent(regular, "Tarnwick").cx);
  EXPECT_GT(backend.TextHeight(status), backend.TextHeight(maker));
}

}  // namespace
}  // namespace ui
