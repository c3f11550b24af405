// The program's start-up (startup.cpp, built into this test as into the
// program) and the title it gives the application.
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

#include "app/program_icon.h"
#include "app/program_layout.h"
#include "merge/config_files.h"
#include "merge/testing/lead_bytes.h"
#include "settings/reg_ini_file.h"
#include "ui/application.h"
#include "ui/headless/headless_backend.h"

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

}  // namespace ui

std::vector<ui::IconImage> app::ProgramIcon() { return {}; }
std::optional<std::string> app::FindProgramLayout(const std::string&) { return std::nullopt; }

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

// The title is what follows the folder as the platform's rule splits it off
// (the start-up asks merge::ExeDirOf), less the extension.
TEST(Title, IsTheExecutablesNameAfterItsFolderWithoutItsExtension) {
  enum Rule { kPosix, kWindows, kWindowsShiftJis };
  const struct {
    const char* path;
    Rule rule;
    const char* title;
  } kCases[] = {
      {"C:\\Sim\\Aircraft\\Osterlin.exe", kWindows, "Osterlin"},
      {"/home/pilot/aircraft/Osterlin", kPosix, "Osterlin"},
      {"Osterlin.exe", kWindows, "Osterlin"},
      {"D:Osterlin.EXE", kWindows, "Osterlin"},
      {"/opt/my.tools/Osterlin", kPosix, "Osterlin"},
      {"/x/osterlin.v2.exe", kPosix, "osterlin.v2"},
      {"/x/.hidden", kPosix, ".hidden"},
      {"/x/a\\b:c.exe", kPosix, "a\\b:c"},  // backslash and colon are ordinary here
      // Double-byte names whose characters end in the trail byte 0x5C.
      {"C:\\Games\\\x95\x5c.exe", kWindowsShiftJis, "\x95\x5c"},
      {"C:\\Games\\\x83\x5c\x83\x74\x83\x67.exe", kWindowsShiftJis, "\x83\x5c\x83\x74\x83\x67"},
      {"C:\\\x95\x5c\\Osterlin.exe", kWindowsShiftJis, "Osterlin"},
      {"C:\\a\x81:b.exe", kWindowsShiftJis, "a\x81:b"},  // ':' as a trail byte
      // UTF-8 has no lead bytes in this sense: none of its bytes is '\' or ':'.
      {"C:\\Flugzeuge\\\xc3\x96sterlin.exe", kWindows, "\xc3\x96sterlin"},
      {"C:\\\xe8\xa1\xa8\\\xe8\xa1\xa8.exe", kWindows, "\xe8\xa1\xa8"},
  };
  for (const auto& c : kCases) {
    const std::string dir =
        c.rule == kPosix
            ? merge::ExeDirPosix(c.path)
            : merge::ExeDirWindows(
                  c.path, c.rule == kWindowsShiftJis ? merge::ShiftJisLead : merge::NoLead);
    EXPECT_EQ(TitleFromExecutablePath(c.path, dir), c.title) << c.path;
  }
}

}  // namespace
