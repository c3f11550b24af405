// Layout reading on any input: parsing, then building a form from what
// parsed (components, properties, handlers, scaling, automatic label sizes)
// on the headless backend. Damaged input must fail with ELayoutError or
// another of the program's own exceptions, never crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ui/application.h"
#include "ui/errors.h"
#include "ui/headless/headless_backend.h"
#include "ui/layout_parser.h"

namespace {

class TFuzzForm : public TForm {
 public:
  TTimer* Timer1 = nullptr;
  TPanel* Panel1 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  void FormShow(TObject*) {}
  void FormClose(TObject*, TCloseAction&) {}
  void Timer1Timer(TObject*) {}

  explicit TFuzzForm(TComponent* Owner) : TForm(Owner) {
    static const PublishedTable table = PublishedTable()
                                            .Field("Timer1", &TFuzzForm::Timer1)
                                            .Field("Panel1", &TFuzzForm::Panel1)
                                            .Field("Label1", &TFuzzForm::Label1)
                                            .Field("Label2", &TFuzzForm::Label2)
                                            .Method("FormShow", &TFuzzForm::FormShow)
                                            .Method("FormClose", &TFuzzForm::FormClose)
                                            .Method("Timer1Timer", &TFuzzForm::Timer1Timer);
    ReadLayout("TFuzzForm", table);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    ui::ParseLayout(text);
  } catch (const ELayoutError&) {
    return 0;
  }
  ui::HeadlessBackend backend;
  auto app = std::make_unique<TApplication>(
      [&]() -> ui::Backend& { return backend; },
      [&](const std::string&) -> std::optional<std::string> { return text; });
  TApplication* saved = Application;
  Application = app.get();
  try {
    TFuzzForm* form = nullptr;
    app->CreateForm(form);
    form->Show();
    backend.NewestWindow()->Paint();
  } catch (const Exception&) {
  }
  app.reset();  // the forms go while Application still names their application
  Application = saved;
  return 0;
}
