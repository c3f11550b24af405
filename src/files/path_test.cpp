/*
 * Tables of paths and expected results, compared as text, so no file needs to exist.
 */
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

TEST(FullPathFrom, TakesOutDotsByName) {
  // Folder, path, result. Four ".." from two names deep must stop at "/", and "..b" must stay,
  // since only a name that is exactly ".." climbs.
  const char* const cases[][3] = {
      {"/home/u", "pkg/SimObjects", "/home/u/pkg/SimObjects"},
      {"/home/u", "/abs/x/", "/abs/x"},
      {"/home/u", "", "/home/u"},
      {"/home/u", "./a/../b//c/.", "/home/u/b/c"},
      {"/home/u", "../../../..", "/"},
      {"/", "a", "/a"},
      {"/x", "a/..b", "/x/a/..b"},
  };
  // The path alone labels a failure, as it differs in every row.
  for (const auto& c : cases) EXPECT_EQ(FullPathFrom(c[0], c[1]), c[2]) << c[1];
}

}  // namespace
}  // namespace files
