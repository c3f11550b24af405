// An edit of a file of any size that changes a few places in it: a first
// read plans the change, fingerprinting the bytes; a second copies them
// through splices, a block at a time, into the temp that is to replace the
// file, and must find the same bytes. Only the splices are held, never the
// file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/fingerprint.h"
#include "files/file_ops.h"
#include "files/safe_files.h"

namespace files {

// The first read: all of `path` as it is, through `read` (a reader of its
// lines, say), which is handed the file open; every byte is fingerprinted
// into `*fingerprint` and with `kept` kept, up to one more than `most`
// (where reading stops). What `read` leaves unread is read all the same.
using ReadFile = std::function<void(File& file)>;
Status ReadThrough(FileOps& ops, const std::string& path, const ReadFile& read,
                   uint64_t* fingerprint, std::string* kept = nullptr, size_t most = 0);

// Bytes [from, to) of the file give way to `text`.
struct Splice {
  uint64_t from = 0;
  uint64_t to = 0;
  std::string text;
  // Found by the copy: the line of the new bytes where `text` begins, and
  // whether the bytes it takes out were `text` already.
  uint64_t line = 0;
  bool same = true;
};

// Reads `path` through `splices` (in the order of their places, none
// overlapping) and writes the new bytes into `out`, or only reads them when
// there is none. A splice past the end of the file comes at its end. The
// bytes must be those an earlier read found, whose fingerprint is
// `fingerprint`: else another program changed the file in between. Fails
// with the failed step on `path`, or on the temp when the writing fails.
Status CopySpliced(FileOps& ops, const std::string& path, uint64_t fingerprint,
                   std::vector<Splice>& splices, Replacement* out);

// How a read that did not find the bytes of an earlier one fails.
Status ChangedMeanwhile(const std::string& path);

}  // namespace files
