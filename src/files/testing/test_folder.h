// A fresh folder under the system's temporary directory for one test,
// removed again with all it holds at the end of the test; and the plain
// reads and writes with which tests set up and look at real files.
#pragma once

#include <optional>
#include <string>

namespace files {

class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // The folder's path, without a separator at its end.
  const std::string& Root() const { return root_; }
  // The path of `name` in the folder; "" gives the folder's path with the
  // platform's separator at its end, as a folder is named before a file name.
  std::string Path(const std::string& name) const;

  // Writes `bytes` to `path`, or removes it when `bytes` is empty-optional.
  static void Put(const std::string& path, const std::optional<std::string>& bytes);
  // The bytes of `path`, or nothing when it is no regular file.
  static std::optional<std::string> Get(const std::string& path);
  static void SetReadOnly(const std::string& path, bool readOnly);

 private:
  std::string root_;
};

}  // namespace files
