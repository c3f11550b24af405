#include "files/path.h"

#include <gtest/gtest.h>

namespace files {
namespace {

TEST(FolderOf, CutsAtTheLastSlash) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/u/.config/osterlin/user.reg", "/home/u/.config/osterlin"},
      {"a/b", "a"},
      {"/user.reg", "/"},
      {"user.reg", "."},
      {"", "."},
      {"a\\b/c", "a\\b"},  // a backslash is part of a POSIX name
  };
  for (const auto& c : cases) EXPECT_EQ(FolderOf(c.first), c.second) << c.first;
}

}  // namespace
}  // namespace files
