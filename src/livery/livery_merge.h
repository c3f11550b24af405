// The liveries through a merge. The merge keeps the head of aircraft.cfg and
// replaces everything from [General] on with core.cfg, so liveries that stand
// after [General] (files of the newer generation, AI aircraft that append
// theirs) are lost. LiveryMerge reads the whole of aircraft.cfg and core.cfg
// in a pass of its own, under the merge's lock once the head is written
// (the merge's addToHead), and tells which liveries of the old file the
// result lacks and what is wrong with the result's; with --keep-liveries it
// carries the ones it would lose into the head instead, renumbered to
// follow the head's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/file_ops.h"
#include "livery/livery_check.h"
#include "livery/livery_reader.h"
#include "merge/config_files.h"
#include "merge/text_stream.h"

namespace merge {

class LiveryMerge {
 public:
  LiveryMerge(const ConfigFileSet& files, files::FileOps& ops, bool keepLiveries)
      : files_(files), ops_(ops), keep_(keepLiveries) {}

  // Reads the liveries of both files and, with --keep-liveries, writes to
  // `out` those that the merge would lose: for MergeOptions::addToHead.
  Status AddToHead(TextWriter& out);

  // Once the merge is done: the result's liveries in its order (the head's,
  // those carried over, core.cfg's), and what is wrong with them, their
  // texture folders looked up through `ops`.
  const LiveryRefs& Result();
  std::vector<Finding> ResultFindings(files::FileOps& ops);
  // One warning for each livery of the old aircraft.cfg that the result
  // lacks: one whose title no livery of the result has (none with
  // --keep-liveries, which carries them over).
  std::vector<Finding> Dropped();
  // The liveries carried over into the head.
  size_t Carried() const { return carried_.size(); }

 private:
  bool InTail(const Livery& livery) const;
  std::vector<const Livery*> Lost() const;
  Status CarryOver(const std::vector<const Livery*>& lost, TextWriter& out);
  void Separate(TextWriter& out) const;
  void Finish();

  const ConfigFileSet& files_;
  files::FileOps& ops_;
  bool keep_;
  LiveryReader aircraft_;
  LiveryReader core_;
  HeadEnd head_;                     // where the merge ends aircraft.cfg's head
  std::vector<Livery> carried_;      // renumbered
  std::vector<const Livery*> lost_;  // without --keep-liveries
  LiveryRefs result_;
  bool finished_ = false;
};

}  // namespace merge
