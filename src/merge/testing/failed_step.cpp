/*
 * Judges a run by the message it gives and quotes that message in each failure, so a failed check
 * shows what the run said.
 */
#include "merge/testing/failed_step.h"

namespace merge {

::testing::AssertionResult TellsOf(const std::string& line, const std::string& failure) {
  const bool starts = line.compare(0, failure.size(), failure) == 0;
  const std::string rest = starts ? line.substr(failure.size()) : std::string();
  // Without the test of the rest, "core.cfg: could not be opened twice" would pass for "core.cfg:
  // could not be opened".
  if (starts && (rest.empty() || rest.compare(0, 2, " (") == 0 || rest.compare(0, 2, "; ") == 0)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "\"" << line << "\" tells not of \"" << failure << "\"";
}

::testing::AssertionResult EndedAs(const MergeOutcome& outcome, const std::string& folder,
                                   const char* failure) {
  // The two are joined with nothing between, so `folder` must end in its separator.
  if (failure != nullptr) return TellsOf(outcome.Describe(), folder + failure);
  if (outcome.Succeeded()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not rebuilt: " << outcome.Describe();
}

::testing::AssertionResult FailedInFolder(const MergeOutcome& outcome, const std::string& folder) {
  const std::string line = outcome.Describe();
  // The search starts past the folder, so a ": " within the folder's own path does not count.
  const bool named =
      line.rfind(folder, 0) == 0 && line.find(": ", folder.size()) != std::string::npos;
  if (!outcome.Succeeded() && named) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << line << "\" names no failed step in " << folder;
}

}  // namespace merge
