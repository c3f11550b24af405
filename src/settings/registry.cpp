#include "settings/registry.h"

#include "settings/registry_backend.h"

namespace settings {
namespace {

Registry* g_replacement = nullptr;

}  // namespace

Registry& PlatformRegistry() {
  return g_replacement != nullptr ? *g_replacement : SystemRegistry();
}

void SetPlatformRegistryForTesting(Registry* registry) { g_replacement = registry; }

}  // namespace settings
