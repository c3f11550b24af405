/*
 * Changes aircraft.cfg by copying it through splices into a temp file that then takes its place.
 * Read() remembers a fingerprint of the bytes it saw, and Finish() hands it to the copying, so a
 * Read() that succeeded has to come first. Finish() sorts the splices by offset for Write(), which
 * compares or copies. The lock is taken once and kept in the object beyond Finish().
 */
#include "livery/edit_transaction.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace merge {

Status EditTransaction::Read(const files::ReadFile& read) {
  // When the lock cannot be had, started_ stays false, so a later call tries for it again.
  if (!dryRun_ && !started_) {
    const MergeOutcome locked = LockAircraft(files_, ops_, lockWaitMs_, &lock_);
    lockWarning_ = locked.lockWarning;
    if (!locked.Succeeded()) return locked.status;
  }
  uint64_t fingerprint = 0;
  const Status status = files::ReadThrough(ops_, files_.AircraftCfgPath, read, &fingerprint);
  if (status.Ok() && started_ && fingerprint != fingerprint_) {
    return files::ChangedMeanwhile(files_.AircraftCfgPath);
  }
  started_ = true;
  fingerprint_ = fingerprint;
  return status;
}

MergeOutcome EditTransaction::Finish(std::vector<files::Splice>& splices, bool* written) {
  // Indices are sorted, not the splices, so that the results can go back to the caller's places:
  // offsets 50, 10, 30 give the order 1, 2, 0. Splices at one offset keep the order they came in.
  std::vector<size_t> order(splices.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return splices[a].from < splices[b].from; });
  std::vector<files::Splice> sorted;
  sorted.reserve(order.size());
  for (const size_t i : order) sorted.push_back(std::move(splices[i]));
  MergeOutcome outcome = Write(sorted, written);
  for (size_t i = 0; i < order.size(); ++i) splices[order[i]] = std::move(sorted[i]);
  outcome.lockWarning = lockWarning_;
  return outcome;
}

// A change that may turn out to be none (every splice puts in as many bytes
// as it takes out) is compared first, so that a file that needs no change
// is not written at all; so is a dry run's.
MergeOutcome EditTransaction::Write(std::vector<files::Splice>& splices, bool* written) {
  const files::Replacement::Plan plan{files_.AircraftCfgPath, files_.AircraftCfgPath + ".tmp", "",
                                      files::kDefaultMode};
  const std::string& path = files_.AircraftCfgPath;
  // An empty list passes too, and ends below as no change.
  const bool mayBeNone = std::all_of(splices.begin(), splices.end(), [](const files::Splice& s) {
    return s.text.size() == s.to - s.from;
  });
  *written = false;
  if (dryRun_ || mayBeNone) {
    const Status compared = files::CopySpliced(ops_, path, fingerprint_, splices, nullptr);
    const bool none =
        std::all_of(splices.begin(), splices.end(), [](const files::Splice& s) { return s.same; });
    if (!compared.Ok() || none) return MergeOutcome(compared);
    *written = true;
    if (dryRun_) return MergeOutcome(files::CheckReplacement(ops_, plan, true));
  }
  MergeOutcome outcome(files::Replacement::Begin(ops_, plan, &temp_));
  if (outcome.Succeeded()) {
    outcome.status = files::CopySpliced(ops_, path, fingerprint_, splices, temp_.get());
  }
  if (outcome.Succeeded()) outcome.status = temp_->Commit(true);
  *written = outcome.Succeeded();
  // temp_ is still null when Begin() failed before making one.
  if (outcome.Succeeded() || !temp_) return outcome;
  const Status removed = temp_->Abandon();
  // The status stays that of the first failure; a temp that could not be removed is only named
  // beside it.
  if (!removed.Ok()) outcome.leftover = temp_->TempPath() + " (" + removed.Message() + ")";
  return outcome;
}

}  // namespace merge
