// How the merge's tests tell which step of a run failed: by the message the
// run gives, "<path>: <step> (<the system's words>)".
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "merge/merge.h"

namespace merge {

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
