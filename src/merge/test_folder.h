// A fresh folder under the system's temporary directory for one test, with
// the merge's file set in it; removed again at the end of the test. And how
// the merge's tests tell which step of a run failed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "merge/config_files.h"
#include "merge/merge.h"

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

// Whether `line` (an outcome's Describe(), a status's message) tells of the
// failed step `failure`, "<path>: <step>": that, then nothing, the system's
// words in parentheses or a note after "; ".
::testing::AssertionResult TellsOf(const std::string& line, const std::string& failure);

// Whether `outcome` is what a table of cases expects: rebuilt when
// `failure` is null, else what TellsOf() finds of `folder` + `failure`
// ("core.cfg: could not be opened": a file of the folder, and the step).
::testing::AssertionResult EndedAs(const MergeOutcome& outcome, const std::string& folder,
                                   const char* failure);

// Whether `outcome` failed at a step that it names, on a file of `folder`:
// "<folder><file>: <step>...".
::testing::AssertionResult FailedInFolder(const MergeOutcome& outcome, const std::string& folder);

}  // namespace merge
