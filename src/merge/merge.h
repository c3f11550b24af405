// The configuration merge: rebuilds aircraft.cfg from its own lines ahead of
// the first "[General]" line followed by the whole of core.cfg, through
// core_tmp.cfg. It raises nothing and shows nothing; it returns what happened.
#pragma once

#include <string>

#include "merge/config_files.h"
#include "merge/file_ops.h"

namespace merge {

enum class MergeStatus {
  Rebuilt,             // aircraft.cfg replaced with the merged text
  TempNotCreated,      // core_tmp.cfg could not be created
  AircraftNotOpened,   // aircraft.cfg missing or refused
  CoreNotOpened,       // core.cfg missing or refused
  ReadFailed,          // a read of aircraft.cfg or core.cfg failed
  WriteFailed,         // a write, flush or close of core_tmp.cfg failed
  AircraftReadOnly,    // aircraft.cfg may not be replaced
  ReplaceFailed,       // core_tmp.cfg could not replace aircraft.cfg
};

struct MergeOutcome {
  MergeStatus status = MergeStatus::Rebuilt;
  std::string path;  // the file the reason is about; empty when rebuilt

  bool Rebuilt() const { return status == MergeStatus::Rebuilt; }
  // One line for people: "aircraft.cfg rebuilt" or, e.g.,
  // "/x/core.cfg: could not be opened (missing or refused)".
  std::string Describe() const;
};

MergeOutcome MergeConfiguration(const ConfigFileSet& files, FileOps& ops);
// The same on the platform's real file operations.
MergeOutcome MergeConfiguration(const ConfigFileSet& files);

}  // namespace merge
