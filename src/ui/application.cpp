#include "ui/application.h"

#include <algorithm>

TApplication* Application = nullptr;

TApplication::TApplication(BackendSource backend, LayoutSource layouts)
    : TComponent(nullptr), backendSource_(std::move(backend)), layouts_(std::move(layouts)) {}

TApplication::~TApplication() {
  // The forms are destroyed while `Application` still names this object:
  // their components reach the backend through it.
  DestroyComponents();
}

ui::Backend& TApplication::Backend() {
  if (!backend_) backend_ = &backendSource_();
  return *backend_;
}

std::optional<std::string> TApplication::FindLayout(const std::string& name) const {
  if (!layouts_) return std::nullopt;
  return layouts_(name);
}

void TApplication::FormCreated(TForm* form) {
  if (mainForm_) return;
  form->HandleNeeded();
  mainForm_ = form;
}

void TApplication::Run() {
  if (!mainForm_) return;
  ui::RunRaisingOutOfMemory([this] {
    mainForm_->Show();
    Backend().RunMessageLoop();
  });
}

void TApplication::Terminate() {
  terminated_ = true;
  Backend().PostQuit(0);
}

void TApplication::HandleException(TObject* /*Sender*/, const Exception& E) { ShowException(E); }

void TApplication::ShowException(const Exception& E) {
  struct Reporting {
    int& depth;
    explicit Reporting(int& d) : depth(d) { ++depth; }
    ~Reporting() { --depth; }
  } reporting(reporting_);
  Backend().ShowMessageBox(title_, E.Message());
}

std::string TitleFromExecutablePath(const std::string& path, const std::string& exeDir) {
  std::string name = path.substr(std::min(exeDir.size(), path.size()));
  // No byte of a multibyte character is a '.' (UTF-8, and the double-byte
  // code pages of Windows, whose trail bytes start at 0x40).
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}
