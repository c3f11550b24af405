#include "files/testing/test_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace files {

namespace fs = std::filesystem;

TestFolder::TestFolder() {
  std::random_device random;
  fs::path root;
  do {
    root = fs::temp_directory_path() / ("osterlin-test-" + std::to_string(random()));
  } while (!fs::create_directory(root));
  root_ = root.string();
}

TestFolder::~TestFolder() {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(root_, ignored)) {
    SetReadOnly(entry.path().string(), false);  // Windows will not remove read-only files
  }
  fs::remove_all(root_, ignored);
}

std::string TestFolder::Path(const std::string& name) const {
  return root_ + static_cast<char>(fs::path::preferred_separator) + name;
}

void TestFolder::Put(const std::string& path, const std::optional<std::string>& bytes) {
  if (!bytes) {
    std::error_code ignored;
    fs::remove(path, ignored);
    return;
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << *bytes;
}

std::optional<std::string> TestFolder::Get(const std::string& path) {
  // Only a regular file is read: opening a FIFO would wait for a writer.
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TestFolder::SetReadOnly(const std::string& path, bool readOnly) {
  const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  std::error_code ignored;
  fs::permissions(path, write, readOnly ? fs::perm_options::remove : fs::perm_options::add,
                  ignored);
}

}  // namespace files
