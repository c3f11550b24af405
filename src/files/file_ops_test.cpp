// Listing a folder, on the platform's real files and on files in memory: each
// entry once, and a folder that is not there is a failure.
#include "files/file_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/testing/memory_file_ops.h"
#include "files/testing/test_folder.h"

namespace files {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Listed(FileOps& ops, const std::string& folder, Status* status) {
  std::vector<std::string> names;
  *status = ops.ListFolder(folder, [&](const std::string& name) { names.push_back(name); });
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ListFolder, NamesEachEntryOnce) {
  TestFolder disk;
  const fs::path root = disk.Root();
  fs::create_directories(root / "texture.A" / "inner");
  std::ofstream(root / "aircraft.cfg") << "x";
  std::ofstream(root / "texture.A" / "texture.cfg") << "x";
  MemoryFileOps memory;
  memory.Put("plane/aircraft.cfg", "x");
  memory.Put("plane/texture.A/texture.cfg", "x");
  memory.Put("plane/texture.A/inner/x", "x");
  memory.Put("planes/other.cfg", "x");
  const std::vector<std::string> expected = {"aircraft.cfg", "texture.A"};
  for (const bool real : {true, false}) {
    SCOPED_TRACE(real ? "real files" : "files in memory");
    FileOps& ops = real ? RealFileOps() : memory;
    const std::string folder = real ? root.string() : "plane";
    Status status;
    EXPECT_EQ(Listed(ops, folder, &status), expected);
    EXPECT_TRUE(status.Ok()) << status.Message();
    EXPECT_EQ(Listed(ops, folder + "/", &status), expected);
    Listed(ops, folder + "/missing", &status);
    EXPECT_FALSE(status.Ok());
    FileInfo info;
    ASSERT_TRUE(ops.Inspect(folder + "/texture.A", &info).Ok());
    EXPECT_EQ(info.kind, FileInfo::Kind::kFolder);
  }
}

}  // namespace
}  // namespace files
