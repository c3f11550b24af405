#include "ui/headless/headless_application.h"

namespace ui {

std::unique_ptr<TApplication> MakeHeadlessApplication(
    HeadlessBackend& backend, const std::map<std::string, std::string>& layouts) {
  auto app = std::make_unique<TApplication>(
      [&backend]() -> Backend& { return backend; },
      [&layouts](const std::string& name) -> std::optional<std::string> {
        auto found = layouts.find(name);
        if (found == layouts.end()) return std::nullopt;
        return found->second;
      });
  app->SetTitle("Osterlin");
  return app;
}

}  // namespace ui
