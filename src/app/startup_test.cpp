// The program's start-up (startup.cpp, built into this test as into the
// program).
//
// The platform's backend and layouts are stand-ins here, and so is the
// settings section's builder, which also traces the section's life: the
// settings library is not linked in, so this test's SettingsSection is the
// one the start-up builds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/reg_ini_file.h"
#include "ui/application.h"
#include "ui/headless/headless_backend.h"
#include "ui/layout_resource.h"

namespace {

// The start-up's events, in order; a plain array, which is there before any
// object of the program is built and after the last one is destroyed.
char startupTrace[256];

void Trace(const char* event) {
  std::strncat(startupTrace, event, sizeof startupTrace - std::strlen(startupTrace) - 1);
  std::fprintf(stderr, "%s\n", event);
}

struct TracedSection {
  std::string name = "Osterlin";
  TracedSection() {
    Trace(Application ? "section built after the application object;"
                      : "section built before the application object;");
  }
  ~TracedSection() {
    Trace(Application ? "section destroyed before the application object;"
                      : "section destroyed after the application object;");
  }
};

// A form that tells when the application object destroys it.
class TTracedForm : public TForm {
 public:
  explicit TTracedForm(TComponent* Owner) : TForm(Owner) {}
  ~TTracedForm() override { Trace("form destroyed;"); }
};

}  // namespace

SettingsSectionName::operator const std::string&() const {
  static const TracedSection section;
  return section.name;
}

namespace ui {

Backend& PlatformBackend() {
  static HeadlessBackend* backend = new HeadlessBackend();  // as the real ones: never destroyed
  return *backend;
}

std::optional<std::string> FindLayoutResource(const std::string&) { return std::nullopt; }

}  // namespace ui

namespace {

TEST(Startup, BuildsTheApplicationObjectThenTheSettingsSectionBeforeTheEntry) {
  EXPECT_STREQ(startupTrace, "section built after the application object;");
  ASSERT_NE(Application, nullptr);
  EXPECT_EQ(Application->Title(), "startup_test");  // this executable's name
  EXPECT_EQ(static_cast<const std::string&>(SettingsSection), "Osterlin");
}

// At exit the section goes first; then the application object destroys its
// forms, while `Application` still names it.
TEST(StartupDeathTest, AtExitTheSettingsSectionGoesBeforeTheApplicationObjectAndItsForms) {
  EXPECT_EXIT(
      {
        TTracedForm* form = nullptr;
        Application->CreateForm(form);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "section destroyed before the application object;\nform destroyed;");
}

}  // namespace
