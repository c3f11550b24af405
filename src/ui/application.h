// TApplication: the one application object, `Application`. It owns the
// forms it creates, runs the message loop around the main form, ends the run
// when the main form closes and reports exceptions in one modal box.
#pragma once

#include <functional>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/exception.h"
#include "ui/backend.h"
#include "ui/component.h"
#include "ui/errors.h"
#include "ui/form.h"

class TApplication : public TComponent {
 public:
  using BackendSource = std::function<ui::Backend&()>;
  using LayoutSource = std::function<std::optional<std::string>(const std::string& name)>;

  // `backend` is asked for the backend on first use, so that creating the
  // application object before the entry touches no windowing system.
  // `layouts` gives the layout text a form class reads by its resource name
  // (TForm::ReadLayout), or nullopt: the program passes the layouts embedded
  // in it, tests and the fuzzer their own.
  TApplication(BackendSource backend, LayoutSource layouts);
  ~TApplication() override;  // destroys the forms it owns

  void Initialize() {}

  // Allocates a `Form`, stores it in `reference`, then constructs it with
  // the application as owner, followed by `args` (the services a form may
  // take). If the construction raises, `reference` is emptied and the
  // exception passes on. The first form becomes the main form and its window
  // is created at once, hidden. A failed allocation, of the form or within
  // it, raises EOutOfMemory.
  template <class Form, class... Args>
  void CreateForm(Form*& reference, Args&&... args);

  // Shows the main form, then dispatches messages until Terminate's quit
  // message is taken. Returns at once when there is no main form. A failed
  // allocation that no handler took (painting, say) raises EOutOfMemory.
  void Run();
  // Posts the quit message with exit code 0.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // An exception escaped an event handler of `Sender`: reported as
  // ShowException does; the caller goes on.
  void HandleException(TObject* Sender, const Exception& E);
  // One modal error box with the message, captioned with Title, one OK
  // button; returns when it is dismissed.
  void ShowException(const Exception& E);
  // True while a report box is open. Timer ticks that fall due meanwhile are
  // held back, so that a handler failing on every tick cannot stack reports.
  bool Reporting() const { return reporting_ > 0; }

  TForm* MainForm() const { return mainForm_; }
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }
  // The icon of the forms' windows, in each size it is drawn in; none at first.
  const std::vector<ui::IconImage>& Icon() const { return icon_; }
  void SetIcon(std::vector<ui::IconImage> icon) { icon_ = std::move(icon); }

  ui::Backend& Backend();
  std::optional<std::string> FindLayout(const std::string& name) const;

 private:
  void FormCreated(TForm* form);

  BackendSource backendSource_;
  ui::Backend* backend_ = nullptr;
  LayoutSource layouts_;
  TForm* mainForm_ = nullptr;
  std::string title_;
  std::vector<ui::IconImage> icon_;
  bool terminated_ = false;
  int reporting_ = 0;
};

// The application object of the running program, created before the entry
// runs (tests put their own in its place).
extern TApplication* Application;

// The application's title: the executable's file name without its
// extension, i.e. `path` after its folder `exeDir`. Which bytes make the
// folder is the platform's rule (merge::ExeDirOf), which alone knows where a
// double-byte name's trail bytes are.
std::string TitleFromExecutablePath(const std::string& path, const std::string& exeDir);

template <class Form, class... Args>
void TApplication::CreateForm(Form*& reference, Args&&... args) {
  ui::RunRaisingOutOfMemory([&] {
    void* memory = ::operator new(sizeof(Form));
    reference = static_cast<Form*>(memory);
    Form* form = nullptr;
    try {
      form = new (memory) Form(this, std::forward<Args>(args)...);
    } catch (...) {
      reference = nullptr;
      ::operator delete(memory);
      throw;
    }
    FormCreated(form);
  });
}
