// The walk of a real package on POSIX: dates to the tick, links followed
// (to files, to folders), a loop of links refused, what is no file skipped,
// and a linked layout.json kept a link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "files/testing/test_folder.h"
#include "package/layout.h"
#include "package/package.h"

namespace package {
namespace {

using files::TestFolder;

// 2024-01-01 00:00:00 UTC and 123456789 ns: FILETIME 133485408001234567.
void SetDate(const std::string& path) {
  // Both times are set, access and modification. A FILETIME counts ticks of 100 ns from 1601,
  // which is 11644473600 s before 1970: 1704067200 + 11644473600 = 13348540800 s, times 10^7, plus
  // 1234567 ticks. The last 89 ns are less than a tick and fall away.
  const struct timespec times[2] = {{1704067200, 123456789}, {1704067200, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::string Entry(const std::string& path, uint64_t size, bool last) {
  return "    {\n      \"path\": \"" + path + "\",\n      \"size\": " + std::to_string(size) +
         ",\n      \"date\": 133485408001234567" + (last ? "\n    }\n" : "\n    },\n");
}

class RealPackage : public testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_.Path("pkg");
    outside_ = folder_.Path("outside");
    // mkdir makes one level at a time, so each parent stands before its children.
    for (const std::string& made :
         {root_, root_ + "/a", root_ + "/empty", outside_, outside_ + "/textures"}) {
      ASSERT_EQ(mkdir(made.c_str(), 0755), 0) << made;
    }
    TestFolder::Put(root_ + "/manifest.json", std::string("{\"total_package_size\": \"0\"}"));
    TestFolder::Put(outside_ + "/layout-real.json", std::string("{\"content\": []}"));
    ASSERT_EQ(symlink((outside_ + "/layout-real.json").c_str(), (root_ + "/layout.json").c_str()),
              0);
    TestFolder::Put(root_ + "/a/aircraft.cfg", std::string("[General]\r\n"));
    TestFolder::Put(root_ + "/a/zero.dds", std::string());
    TestFolder::Put(outside_ + "/target.dds", std::string("1234"));
    TestFolder::Put(outside_ + "/textures/t.dds", std::string("tt"));
    // A relative link is read from the folder that holds it: two steps up from pkg/a, but one from
    // pkg.
    ASSERT_EQ(symlink("../../outside/target.dds", (root_ + "/a/linked.dds").c_str()), 0);
    ASSERT_EQ(symlink("../outside/textures", (root_ + "/texture.linked").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (root_ + "/a/dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((root_ + "/a/fifo").c_str(), 0600), 0);
    // The dates come after all the writing, since a write would move them, and go on the link
    // targets, whose dates the layout has to show.
    for (const std::string& file : {root_ + "/a/aircraft.cfg", root_ + "/a/zero.dds",
                                    outside_ + "/target.dds", outside_ + "/textures/t.dds"}) {
      SetDate(file);
    }
  }

  TestFolder folder_;
  std::string root_;
  std::string outside_;
};

TEST_F(RealPackage, ListsWhatTheLinksLeadToAndKeepsALinkedLayout) {
  const RefreshReport report = RefreshPackage(files::RealFileOps(), root_, RefreshOptions());
  ASSERT_TRUE(report.status.Ok()) << report.status.Message();
  // Entries are sorted by path, and a linked file has its target's size: 4 for "1234", not the 24
  // bytes of the link's own text. The empty folder, the dangling link, the fifo and the package's
  // two json files get no entry.
  const std::string expected = "{\n  \"content\": [\n" + Entry("a/aircraft.cfg", 11, false) +
                               Entry("a/linked.dds", 4, false) + Entry("a/zero.dds", 0, false) +
                               Entry("texture.linked/t.dds", 2, true) + "  ]\n}\n";
  EXPECT_EQ(TestFolder::Get(root_ + "/layout.json"), expected);
  struct stat link;
  // lstat looks at the link itself; stat would follow it and see a regular file in either case.
  ASSERT_EQ(lstat((root_ + "/layout.json").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link was replaced by a file";
  EXPECT_EQ(TestFolder::Get(outside_ + "/layout-real.json"), expected);
  // The list is 403 bytes and the manifest 46 once its total has 20 digits, so 17 + 403 + 46 =
  // 466, written as 17 zeros and 466.
  const uint64_t total = 11 + 4 + 0 + 2 + expected.size() + 46;  // the manifest as written
  EXPECT_EQ(TestFolder::Get(root_ + "/manifest.json"),
            "{\"total_package_size\": \"" + std::string(20 - std::to_string(total).size(), '0') +
                std::to_string(total) + "\"}");
  EXPECT_FALSE(TestFolder::Get(root_ + "/layout.json.lock"));
  EXPECT_FALSE(TestFolder::Get(outside_ + "/layout-real.json.tmp"));
}

TEST_F(RealPackage, RefusesALoopOfLinks) {
  // Read from pkg/a, ".." is pkg itself, so following it would lead through a/up/a/up without end.
  ASSERT_EQ(symlink("..", (root_ + "/a/up").c_str()), 0);
  Layout layout;
  const Status status = ListPackage(files::RealFileOps(), root_, &layout);
  EXPECT_EQ(status.Message(),
            root_ + "/a/up: is a link back to " + root_ + ", which holds it: a loop, refused");
  const RefreshReport report = RefreshPackage(files::RealFileOps(), root_, RefreshOptions());
  EXPECT_EQ(report.status.Message(), status.Message());
  EXPECT_EQ(TestFolder::Get(outside_ + "/layout-real.json"), "{\"content\": []}");
}

}  // namespace
}  // namespace package
