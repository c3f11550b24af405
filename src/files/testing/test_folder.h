// A fresh folder under the system's temporary directory for one test, with
// the merge's file set in it; removed again at the end of the test.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "merge/config_files.h"

namespace merge {

class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const ConfigFileSet& Files() const { return files_; }
  std::string Path(const std::string& name) const;
  // Writes `bytes` to `path`, or removes it when `bytes` is empty-optional.
  static void Put(const std::string& path, const std::optional<std::string>& bytes);
  // The bytes of `path`, or nothing when it is no regular file.
  static std::optional<std::string> Get(const std::string& path);
  static void SetReadOnly(const std::string& path, bool readOnly);

 private:
  std::filesystem::path root_;
  ConfigFileSet files_;
};

}  // namespace merge
