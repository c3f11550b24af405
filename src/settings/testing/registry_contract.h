// What every registry the store runs on does alike, as the Win32 registry
// does it: one set of tests (registry_contract_test.cpp) that the test of
// each registry runs on it, with a way to make it afresh.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "settings/registry.h"

namespace settings {

// One registry under test, empty when made; what a test leaves in it is
// gone once this is destroyed.
class TestedRegistry {
 public:
  virtual ~TestedRegistry() = default;
  virtual Registry& Get() = 0;
};

struct RegistryKind {
  const char* name;
  std::function<std::unique_ptr<TestedRegistry>()> make;
};

// A TestedRegistry that is simply a registry of its own, made empty.
template <typename R>
struct OwnRegistry : TestedRegistry {
  R registry;
  Registry& Get() override { return registry; }
};

class RegistryContract : public ::testing::TestWithParam<RegistryKind> {
 public:
  static std::string NameOf(const ::testing::TestParamInfo<RegistryKind>& info) {
    return info.param.name;
  }

 protected:
  void SetUp() override { tested_ = GetParam().make(); }
  void TearDown() override { tested_.reset(); }
  Registry& registry() { return tested_->Get(); }

 private:
  std::unique_ptr<TestedRegistry> tested_;
};

// The program's use of its store in one run, on an empty registry: its
// path written, the position read (finding none: the defaults), the new
// position written, and the store closed.
void RunAsTheProgram(Registry& registry, const std::string& program);

}  // namespace settings
