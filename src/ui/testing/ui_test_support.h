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
#include "ui/testing/test_form.h"

namespace uitest {

class HeadlessApplicationTest : public ::testing::Test {
 protected:
  HeadlessApplicationTest();
  ~HeadlessApplicationTest() override;

  // Destroys the application object (and with it its forms) early.
  void DestroyApplication();
  // Creates a TTestForm into `form` that must fail with an `Error`: its
  // message ("" and a test failure when the form was created).
  template <class Error>
  std::string CreateFormFailure(TTestForm*& form);

  ui::HeadlessBackend backend;
  std::map<std::string, std::string> layouts;  // by resource name
  std::unique_ptr<TApplication> app;

 private:
  TApplication* saved_;
};

template <class Error>
std::string HeadlessApplicationTest::CreateFormFailure(TTestForm*& form) {
  try {
    app->CreateForm(form);
  } catch (const Error& e) {
    return e.Message();
  }
  ADD_FAILURE() << "the form was created";
  return {};
}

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
