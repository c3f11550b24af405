// Layout reading on any input: parsing, then building the platform layer's
// test form from what parsed (components, properties, handlers, scaling,
// automatic label sizes) on the headless backend. The form reads the input
// under whichever class its root names, so that any of the program's layouts
// seeds the run as it is. Damaged input must fail with ELayoutError or
// another of the program's own exceptions, never crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ui/application.h"
#include "ui/errors.h"
#include "ui/headless/headless_backend.h"
#include "ui/layout_parser.h"
#include "ui/testing/test_form.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string className;
  try {
    className = ui::ParseLayout(text).className;
  } catch (const ELayoutError&) {
    return 0;
  }
  ui::HeadlessBackend backend;
  auto app = std::make_unique<TApplication>(
      [&]() -> ui::Backend& { return backend; },
      [&](const std::string&) -> std::optional<std::string> { return text; });
  TApplication* saved = Application;
  Application = app.get();
  uitest::TTestForm::Constructing = [&](uitest::TTestForm& form) { form.LayoutClass = className; };
  try {
    uitest::TTestForm* form = nullptr;
    app->CreateForm(form);
    form->Show();
    backend.NewestWindow()->Paint();
  } catch (const Exception&) {
  }
  uitest::TTestForm::Constructing = nullptr;
  app.reset();  // the forms go while Application still names their application
  Application = saved;
  return 0;
}
