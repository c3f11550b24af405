// Text mode, done by the merge itself over raw files, the same on every
// platform. Reading: the input ends at the first Ctrl-Z byte and every CR is
// dropped. Writing: each LF becomes CR LF. Both work in large blocks so that
// files of any size go through in constant memory at close to copy speed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "files/file_ops.h"

namespace merge {

constexpr size_t kDefaultBlockSize = 256 * 1024;
// The byte that ends a text read in text mode, wherever it stands.
constexpr char kCtrlZ = 0x1A;

// The input of one file: its bytes after the Ctrl-Z cut and the CR removal,
// seen through a window that Fill() widens and Consume() narrows.
class TextReader {
 public:
  // `blockSize` is the window's capacity (at least 16); small sizes are for
  // tests that cross block edges often.
  explicit TextReader(files::File& file, size_t blockSize = kDefaultBlockSize);

  // Reads until at least `want` input bytes are available or the input has
  // ended. False once a read has failed (the input then ends there too).
  bool Fill(size_t want);
  const char* Data() const { return buffer_.data() + begin_; }
  size_t Available() const { return end_ - begin_; }
  void Consume(size_t count) { begin_ += count; }
  bool Failed() const { return !error_.Ok(); }
  // Why the read failed.
  const Status& Error() const { return error_; }

 private:
  void ReadBlock();
  size_t CutAndStrip(char* bytes, size_t count);

  files::File& file_;
  std::vector<char> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool atEnd_ = false;
  Status error_;
};

// Writes text to a file (or, with no file, only counts it), LF as CR LF, in
// blocks.
class TextWriter {
 public:
  explicit TextWriter(files::File* file, size_t blockSize = kDefaultBlockSize);

  // Writes `count` bytes, each LF as CR LF.
  void Write(const char* bytes, size_t count);
  // Writes `count` bytes known to hold no LF, as they are.
  void WritePlain(const char* bytes, size_t count);
  void WriteLineEnd() { WritePlain("\r\n", 2); }
  // Writes out what is buffered. False when any write so far has failed.
  bool Flush();
  bool Failed() const { return !error_.Ok(); }
  // Why the write failed.
  const Status& Error() const { return error_; }
  // Bytes written so far, line ends counted as two.
  uint64_t BytesWritten() const { return written_; }

  // For callers that expand text straight into the buffer: makes room for
  // expanding up to `count` input bytes (2 * count + kScanGroup), flushing
  // first when little room is left, and returns how many input bytes fit (0
  // after a failed write). Bytes
  // are then written at Tail() and counted with Commit().
  size_t Prepare(size_t count);
  char* Tail() { return buffer_.data() + used_; }
  void Commit(size_t made) {
    used_ += made;
    written_ += made;
  }

 private:
  // Writes to the file unless a write has failed before.
  void Put(const char* bytes, size_t count);

  files::File* file_;
  std::vector<char> buffer_;
  size_t used_ = 0;
  uint64_t written_ = 0;
  Status error_;
};

}  // namespace merge
