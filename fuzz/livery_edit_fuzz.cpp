// libFuzzer target for --add and --remove. The input's first byte picks how
// many bytes a read hands out; the rest is aircraft.cfg, then a zero byte,
// then the livery file. Whatever they hold, nothing may crash, and an add
// that succeeded must be one that a second add leaves alone (without
// writing) and, in a file numbered from 0 without gaps, one whose removes
// give back the file's exact bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "files/testing/memory_file_ops.h"
#include "livery/livery_edit.h"

namespace {

const merge::ConfigFileSet kFiles = merge::ConfigFileSetIn("plane/");
const char kLiveryPath[] = "livery.cfg";

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "livery edit fuzz: %s\n", what);
    std::abort();
  }
}

// Whether the readable numbers of `aircraft` are 0 to some n, without gaps,
// and only the additions come after them; asked of --check's own reading.
bool NumberedWithoutGaps(files::MemoryFileOps& ops) {
  const merge::LiveryCheck check = merge::CheckLiveries(kFiles, ops);
  std::set<uint64_t> numbers;
  for (const merge::Livery& livery : check.liveries) {
    if (livery.readable) numbers.insert(livery.number);
  }
  return numbers.empty() || *numbers.rbegin() + 1 == numbers.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t zero = std::min(input.find('\0'), input.size());
  const std::string aircraft = input.substr(0, zero);
  const std::string livery = zero < input.size() ? input.substr(zero + 1) : std::string();

  files::MemoryFileOps ops;
  ops.SetReadLimit(data[0]);
  ops.Put(kFiles.AircraftCfgPath, aircraft);
  ops.Put(kLiveryPath, livery);
  const bool withoutGaps = NumberedWithoutGaps(ops);
  const merge::EditReport added =
      merge::AddLiveries(kFiles, kLiveryPath, ops, merge::EditOptions());
  if (!added.outcome.Succeeded()) {
    Check(ops.Get(kFiles.AircraftCfgPath) == aircraft, "a failed add changed aircraft.cfg");
    merge::RemoveLivery(kFiles, livery.substr(0, 40), ops, merge::EditOptions());
    return 0;
  }
  const std::string result = ops.Get(kFiles.AircraftCfgPath);
  const merge::EditReport again =
      merge::AddLiveries(kFiles, kLiveryPath, ops, merge::EditOptions());
  Check(again.outcome.Succeeded() && !again.written, "a second add changed what the first made");
  Check(ops.Get(kFiles.AircraftCfgPath) == result, "a second add wrote aircraft.cfg");

  const bool allAdded = std::all_of(added.changes.begin(), added.changes.end(), [](const auto& c) {
    return c.kind == merge::LiveryChange::Kind::kAdded;
  });
  if (!allAdded || !withoutGaps) return 0;
  for (const merge::Livery& placed : added.placed) {
    const merge::EditReport removed =
        merge::RemoveLivery(kFiles, placed.titleText, ops, merge::EditOptions());
    Check(removed.outcome.Succeeded(), "an added livery could not be removed");
  }
  Check(ops.Get(kFiles.AircraftCfgPath) == aircraft, "add and remove did not give back the bytes");
  return 0;
}
