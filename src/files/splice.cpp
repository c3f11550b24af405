#include "files/splice.h"

#include <algorithm>
#include <memory>

namespace files {
namespace {

constexpr size_t kBlock = 256 * 1024;

// Writes the new bytes, small pieces gathered into blocks, and counts their
// lines up to the last splice. A failed write is kept and told at the end,
// after the reading is known to be whole.
class SplicedOut {
 public:
  explicit SplicedOut(File* out) : out_(out) {}

  void Write(std::string_view bytes) {
    if (counting_) lines_ += static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    if (out_ == nullptr || !status_.Ok()) return;
    if (held_.size() + bytes.size() > kBlock) Flush();
    if (bytes.size() < kBlock) return held_.append(bytes), void();
    status_ = out_->Write(bytes.data(), bytes.size());
  }
  Status Flush() {
    if (out_ != nullptr && status_.Ok() && !held_.empty()) {
      status_ = out_->Write(held_.data(), held_.size());
    }
    held_.clear();
    return status_;
  }
  uint64_t Line() const { return lines_ + 1; }
  void StopCounting() { counting_ = false; }

 private:
  File* out_;
  std::string held_;
  uint64_t lines_ = 0;
  bool counting_ = true;
  Status status_;
};

// Where the copy stands: the file's bytes up to `offset` are done, and the
// splice `next` is the first not ended; `compared` of its text have been
// held against the bytes it takes out.
struct Cursor {
  uint64_t offset = 0;
  size_t next = 0;
  bool inside = false;
  size_t compared = 0;
};

void BeginSplice(Splice& splice, Cursor& at, SplicedOut& out, size_t count) {
  splice.line = out.Line();
  splice.same = true;
  if (at.next + 1 == count) out.StopCounting();
  out.Write(splice.text);
  at.inside = true;
  at.compared = 0;
}

void EndSplice(Splice& splice, Cursor& at) {
  splice.same = splice.same && at.compared == splice.text.size();
  at.inside = false;
  ++at.next;
}

void Take(std::string_view bytes, std::vector<Splice>& splices, Cursor& at, SplicedOut& out) {
  while (!bytes.empty()) {
    Splice* splice = at.next < splices.size() ? &splices[at.next] : nullptr;
    if (splice != nullptr && !at.inside && at.offset == splice->from) {
      BeginSplice(*splice, at, out, splices.size());
    }
    if (at.inside && at.offset == splice->to) {
      EndSplice(*splice, at);
      continue;
    }
    const uint64_t limit = splice == nullptr ? UINT64_MAX : at.inside ? splice->to : splice->from;
    const std::string_view piece =
        bytes.substr(0, std::min<uint64_t>(bytes.size(), limit - at.offset));
    if (at.inside) {
      splice->same = splice->same && at.compared + piece.size() <= splice->text.size() &&
                     splice->text.compare(at.compared, piece.size(), piece) == 0;
      at.compared += piece.size();
    } else {
      out.Write(piece);
    }
    bytes.remove_prefix(piece.size());
    at.offset += piece.size();
  }
}

void Finish(std::vector<Splice>& splices, Cursor& at, SplicedOut& out) {
  for (; at.next < splices.size();) {
    Splice& splice = splices[at.next];
    if (!at.inside) BeginSplice(splice, at, out, splices.size());
    splice.same = splice.same && splice.to == at.offset;
    EndSplice(splice, at);
  }
}

// A file read through, every byte fingerprinted and kept when asked.
class ReadThroughFile : public File {
 public:
  ReadThroughFile(File& file, std::string* kept, size_t most)
      : file_(file), kept_(kept), most_(most) {}

  Status Read(char* buffer, size_t size, size_t* count) override {
    *count = 0;
    if (kept_ != nullptr && kept_->size() > most_) return Status();
    status_ = file_.Read(buffer, size, count);
    if (!status_.Ok()) return status_;
    fingerprint_.Add(std::string_view(buffer, *count));
    if (kept_ != nullptr) kept_->append(buffer, std::min(*count, most_ + 1 - kept_->size()));
    return status_;
  }
  Status Write(const char* data, size_t size) override { return file_.Write(data, size); }
  Status Sync() override { return file_.Sync(); }
  Status Close() override { return file_.Close(); }

  const Status& ReadStatus() const { return status_; }
  uint64_t Fingerprint() const { return fingerprint_.Value(); }

 private:
  File& file_;
  std::string* kept_;
  size_t most_;
  base::Fingerprint fingerprint_;
  Status status_;
};

}  // namespace

Status ReadThrough(FileOps& ops, const std::string& path, const ReadFile& read,
                   uint64_t* fingerprint, std::string* kept, size_t most) {
  std::unique_ptr<File> file;
  const Status opened = ops.OpenForReading(path, &file);
  if (!opened.Ok()) return Status::IOError(path, "could not be opened", opened);
  ReadThroughFile through(*file, kept, most);
  read(through);
  const std::unique_ptr<char[]> block(new char[kBlock]);
  for (size_t count = 1; count > 0 && through.ReadStatus().Ok();) {
    through.Read(block.get(), kBlock, &count);
  }
  if (!through.ReadStatus().Ok()) {
    return Status::IOError(path, "could not be read", through.ReadStatus());
  }
  *fingerprint = through.Fingerprint();
  const Status closed = file->Close();
  return closed.Ok() ? Status() : Status::IOError(path, "could not be closed", closed);
}

Status ChangedMeanwhile(const std::string& path) {
  return Status::IOError(path, "was changed by another program while it was read; try again");
}

Status CopySpliced(FileOps& ops, const std::string& path, uint64_t fingerprint,
                   std::vector<Splice>& splices, Replacement* out) {
  std::unique_ptr<File> in;
  const Status opened = ops.OpenForReading(path, &in);
  if (!opened.Ok()) return Status::IOError(path, "could not be opened", opened);
  SplicedOut written(out != nullptr ? &out->Out() : nullptr);
  if (splices.empty()) written.StopCounting();
  Cursor at;
  base::Fingerprint read;
  const std::unique_ptr<char[]> block(new char[kBlock]);
  for (size_t count = 1; count > 0;) {
    const Status status = in->Read(block.get(), kBlock, &count);
    if (!status.Ok()) return Status::IOError(path, "could not be read", status);
    read.Add(std::string_view(block.get(), count));
    Take(std::string_view(block.get(), count), splices, at, written);
  }
  Finish(splices, at, written);
  const Status closed = in->Close();
  if (!closed.Ok()) return Status::IOError(path, "could not be closed", closed);
  if (read.Value() != fingerprint) {
    return ChangedMeanwhile(path);
  }
  const Status flushed = written.Flush();
  return flushed.Ok() ? Status()
                      : Status::IOError(out->TempPath(), "could not be written", flushed);
}

}  // namespace files
