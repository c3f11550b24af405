// Placeholder until the file-backed store lands: no registry, every call fails.
#include "settings/registry_backend.h"

namespace settings {
namespace {

class NoRegistry : public Registry {
 public:
  bool CreateKey(KeyHandle, const std::string&, KeyHandle*) override { return false; }
  bool OpenKey(KeyHandle, const std::string&, KeyHandle*) override { return false; }
  bool SetValue(KeyHandle, const std::string&, std::uint32_t, const std::string&) override {
    return false;
  }
  QueryResult QueryValue(KeyHandle, const std::string&, std::uint32_t*, std::uint32_t*,
                         std::string*) override {
    return QueryResult::NotFound;
  }
  void CloseKey(KeyHandle) override {}
};

}  // namespace

Registry& SystemRegistry() {
  static NoRegistry registry;
  return registry;
}

}  // namespace settings
