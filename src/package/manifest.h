// manifest.json: a package's name and version and, in many, its total size
// ("total_package_size": "00000000000000012345"), which the simulator shows.
// Read with the JSON library; the one value is set by splicing its bytes, so
// that every other byte of the file stays as its maker wrote it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/status.h"

namespace package {

class Manifest {
 public:
  // Reads the text of the manifest.json at `path` (named in the status):
  // Corruption when it is not JSON or not a JSON object.
  Status Parse(const std::string& path, const std::string& text);

  // Whether it holds total_package_size at its top level.
  bool HasTotal() const { return !values_.empty(); }
  // Its size in bytes once its total is set (any total: it is written with
  // 20 digits).
  uint64_t SizeWithTotal() const;
  // Its text with `total` as total_package_size; the text as it was without
  // the key.
  Status TextWithTotal(uint64_t total, std::string* text) const;

 private:
  std::string path_;
  std::string text_;
  // Where each value of total_package_size at the top level stands: from,
  // to (past its last byte).
  std::vector<std::pair<size_t, size_t>> values_;
};

// `total` as total_package_size holds it: 20 decimal digits, zero-padded.
std::string TotalText(uint64_t total);

}  // namespace package
