// Installing and uninstalling one livery: the one job a livery package has
// in aircraft.cfg. --add puts the [fltsim.N] sections of a livery file into
// aircraft.cfg, each in place of the livery with its title or after the last
// livery under the next number the simulator reads; --remove takes the
// livery with a title out again and moves those numbered above it down by
// one. Every other byte of aircraft.cfg stays as it was, so that an add and
// the remove of the same livery give back the file's exact bytes, whichever
// other packages came and went between them.
//
// Both run under the merge's lock and replace aircraft.cfg through the
// crash-safe files: aircraft.cfg holds its old bytes or the whole change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/file_ops.h"
#include "livery/livery_check.h"
#include "merge/config_files.h"
#include "merge/merge.h"

namespace merge {

// The most bytes a livery file may hold: its sections are held whole.
constexpr size_t kMostLiveryFileBytes = 1024 * 1024;

struct EditOptions {
  // Read everything and say what would change, and ask the system whether
  // aircraft.cfg could be replaced, but change nothing (and take no lock).
  bool dryRun = false;
  int lockWaitMs = 10000;
};

// One livery that the change adds, replaces, leaves, removes or renumbers.
struct LiveryChange {
  enum class Kind { kAdded, kReplaced, kAlreadyThere, kRemoved, kRenumbered };
  Kind kind = Kind::kAdded;
  // The line of its section name in aircraft.cfg: in the new text for what
  // is added, replaced or already there; in the old one for what is
  // removed or renumbered.
  uint64_t line = 0;
  std::string section;      // its name in the new text, e.g. "fltsim.3"; the old one when removed
  std::string title;        // as Livery::title
  std::string oldSection;   // renumbered: its name before
  uint64_t sourceLine = 0;  // added, replaced, already there: its line in the livery file
};

struct EditReport {
  MergeOutcome outcome;
  std::vector<LiveryChange> changes;
  // The livery file's sections where they now stand (with dryRun: would),
  // in aircraft.cfg's new lines; for TextureFindings().
  std::vector<Livery> placed;
  // Whether aircraft.cfg was (with dryRun: would be) written: not when it
  // holds every section already as the livery file has it.
  bool written = false;
};

// Adds or replaces the sections of the livery file `liveryPath`. A livery
// file is refused, changing nothing, when it holds no livery section, a
// section of another kind, a livery without a title or a title twice, or
// is larger than kMostLiveryFileBytes; so is an aircraft.cfg that holds
// more liveries than kMostLiveries, or two of the title of a section.
EditReport AddLiveries(const ConfigFileSet& files, const std::string& liveryPath,
                       files::FileOps& ops, const EditOptions& options);

// Removes the livery titled `title` (compared as the check compares titles:
// without regard to case); LiveryRefused when there is none, or more than
// one.
EditReport RemoveLivery(const ConfigFileSet& files, const std::string& title, files::FileOps& ops,
                        const EditOptions& options);

// The texture folders that the sections an add placed name and that are not
// beside aircraft.cfg, looked up through `ops`: as the check finds them, in
// aircraft.cfg's new lines.
std::vector<Finding> TextureFindings(const EditReport& report, const ConfigFileSet& files,
                                     files::FileOps& ops);

}  // namespace merge
