// Test support for the platform layer: an application object on the headless
// backend, with layouts served from memory, in the place of `Application`.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/headless/headless_backend.h"

namespace uitest {

class HeadlessApplicationTest : public ::testing::Test {
 protected:
  HeadlessApplicationTest();
  ~HeadlessApplicationTest() override;

  // Destroys the application object (and with it its forms) early.
  void DestroyApplication();

  ui::HeadlessBackend backend;
  std::map<std::string, std::string> layouts;  // by resource name
  std::unique_ptr<TApplication> app;

 private:
  TApplication* saved_;
};

// A small form for the platform's own tests: a panel with two labels and a
// timer. Its handlers record their calls in `Journal` and run the test's
// actions.
class TTestForm : public TForm {
 public:
  TPanel* Panel1 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TTimer* Timer1 = nullptr;
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void Timer1Timer(TObject* Sender);

  explicit TTestForm(TComponent* Owner);
  static const PublishedTable& Published();

  std::vector<std::string> Journal;
  std::function<void()> OnShowAction;
  std::function<void(TCloseAction&)> OnCloseAction;
  std::function<void()> OnTimerAction;
  // Set before construction by tests that look at the construction itself.
  static std::function<void(TTestForm&)> Constructing;
};

// The layout of TTestForm: 200 x 80 at screen centre, a panel with a client
// edge and 2 px bevels, Label1 left-aligned at (10, 10), Label2
// right-justified ending at x = 150, a disabled timer.
extern const char* const kTestFormLayout;

// Replays fill calls into a pixel map, to look at what was painted where.
class Pixels {
 public:
  Pixels(int width, int height, const std::vector<ui::DrawCall>& calls);
  ui::Rgb At(int x, int y) const { return pixels_[y * width_ + x]; }

 private:
  int width_, height_;
  std::vector<ui::Rgb> pixels_;
};

}  // namespace uitest
