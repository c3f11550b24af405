// What the program's start-up builds before the entry runs, in this order:
// the application object `Application`, on the platform's backend and the
// layouts and the icon embedded in the program, then the settings section
// `SettingsSection`. At process exit, after the entry has returned, they go
// in the reverse order: `SettingsSection` first, then the application object,
// which destroys its forms (Form1) before it is freed.
//
// Both are built here, in one translation unit, because only there does C++
// fix the order: objects of one unit are built in the order written and
// destroyed in the reverse, while across units the order is left to the
// toolchain (GNU ld on Linux runs them in link order, MinGW runs its list of
// constructors backwards), and the program would start and end differently
// on each platform.
#include <memory>
#include <string>

#include "app/program_icon.h"
#include "app/program_layout.h"
#include "merge/config_files.h"
#include "settings/reg_ini_file.h"
#include "ui/application.h"
#include "ui/backend.h"

namespace {

class ApplicationObject {
 public:
  ApplicationObject()
      : app_(std::make_unique<TApplication>([]() -> ui::Backend& { return ui::PlatformBackend(); },
                                            app::FindProgramLayout)) {
    const std::string path = merge::ExecutablePath();
    // Split where the executable's folder ends by the same rule the
    // configuration files are found by, which knows double-byte names.
    app_->SetTitle(TitleFromExecutablePath(path, merge::ExeDirOf(path)));
    app_->SetIcon(app::ProgramIcon());
    Application = app_.get();
  }
  ~ApplicationObject() {
    app_.reset();  // its forms still reach the backend through Application
    Application = nullptr;
  }

 private:
  std::unique_ptr<TApplication> app_;
};

ApplicationObject theApplication;
// Built now, right after the application object, and so destroyed before it.
const std::string& theSettingsSection = SettingsSection;

}  // namespace
