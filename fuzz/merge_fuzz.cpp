// libFuzzer target for the merge engine. The input picks a block size, a
// read size, where aircraft.cfg ends and core.cfg begins, and whether the
// livery features listen (and carry liveries over); the merge runs on files
// in memory. The result must never crash, must hold CR only before LF and no
// Ctrl-Z, and must equal the plain model of the byte rules; liveries carried
// over stand between the head and core.cfg's text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/testing/memory_file_ops.h"
#include "livery/livery_merge.h"
#include "merge/merge.h"
#include "merge/testing/text_model.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "merge fuzz: %s\n", what);
    std::abort();
  }
}

bool CrOnlyBeforeLf(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t blockSize = 16 + data[0] * 4;
  const size_t readLimit = data[1] % 8 == 0 ? 0 : data[1];
  const size_t split = (data[2] | data[3] << 8) % (size - 3);
  const std::string bytes(reinterpret_cast<const char*>(data) + 4, size - 4);
  const std::string aircraft = bytes.substr(0, split);
  const std::string core = bytes.substr(split);

  const merge::ConfigFileSet files = merge::ConfigFileSetIn("fuzz/");
  files::MemoryFileOps ops;
  ops.SetReadLimit(readLimit);
  ops.Put(files.AircraftCfgPath, aircraft);
  ops.Put(files.CoreCfgPath, core);
  const int listening = (data[3] >> 6) % 3;  // none, warnings, --keep-liveries
  merge::LiveryMerge liveries(files, ops, listening == 2);
  merge::MergeOptions options;
  options.blockSize = blockSize;
  if (listening > 0) {
    options.addToHead = [&](merge::TextWriter& out) { return liveries.AddToHead(out); };
  }
  const merge::MergeReport report = merge::RunMerge(files, ops, options);
  Check(report.outcome.Succeeded(), "not rebuilt");
  Check(!ops.Exists(files.TempCfgPath), "core_tmp.cfg left");

  const std::string result = ops.Get(files.AircraftCfgPath);
  Check(result.find('\x1a') == std::string::npos, "Ctrl-Z in the result");
  Check(CrOnlyBeforeLf(result), "a CR not before an LF, or an LF without CR");
  Check(report.headBytes + report.addedBytes + report.coreBytes == result.size(),
        "figures do not add up");
  if (listening == 2 && liveries.Carried() > 0) {
    const std::string head = merge::model::WithCrLf(merge::model::Head(aircraft));
    const std::string coreText = merge::model::WithCrLf(merge::model::Input(core));
    Check(result.compare(0, head.size(), head) == 0, "the head is not first");
    Check(result.size() >= coreText.size() &&
              result.compare(result.size() - coreText.size(), coreText.size(), coreText) == 0,
          "core.cfg's text is not last");
  } else {
    Check(result == merge::model::Merge(aircraft, core), "differs from the model");
  }
  return 0;
}
