// The application object of the running program, created during the
// program's start-up, before the entry runs, on the platform's backend and
// the layouts and the icon embedded in the program. It is destroyed at
// process exit, after the entry has returned, and destroys its forms then.
#include <memory>

#include "app/program_icon.h"
#include "merge/config_files.h"
#include "ui/application.h"
#include "ui/backend.h"
#include "ui/layout_resource.h"

namespace {

class ApplicationObject {
 public:
  ApplicationObject()
      : app_(std::make_unique<TApplication>(
            []() -> ui::Backend& { return ui::PlatformBackend(); },
            [](const std::string& name) { return ui::FindLayoutResource(name); })) {
    app_->SetTitle(TitleFromExecutablePath(merge::ExecutablePath()));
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

}  // namespace
