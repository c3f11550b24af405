// An application object on a headless backend, serving layouts from a map
// instead of the program's embedded resources: what tests put in the place of
// `Application`.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "ui/application.h"
#include "ui/headless/headless_backend.h"

namespace ui {

// `backend` and `layouts` (by resource name) must outlive the application;
// layouts added later are found too. Its title is "Osterlin".
std::unique_ptr<TApplication> MakeHeadlessApplication(
    HeadlessBackend& backend, const std::map<std::string, std::string>& layouts);

}  // namespace ui
