#include "settings/file_registry.h"

#include <utility>

#include "files/path.h"
#include "files/safe_files.h"

namespace settings {
namespace {

const char kRoot[] = "HKEY_CURRENT_USER";
// The folders made for the file, and a new file, are the user's own.
constexpr int kFolderMode = 0700;
constexpr int kFileMode = 0600;

// A subkey as the Win32 calls take it: parts separated by single
// backslashes, none of them holding a character the file cannot keep.
bool ValidSubkey(const std::string& subkey) {
  if (subkey.empty()) return true;
  if (subkey.front() == '\\' || subkey.back() == '\\') return false;
  return subkey.find("\\\\") == std::string::npos && RegFile::WritableName(subkey);
}

}  // namespace

FileRegistry::FileRegistry(std::function<std::string()> path, files::FileOps& files)
    : path_(std::move(path)), files_(files) {}

// The version of the file at `path` now (a missing file has one too),
// without reading it.
FileRegistry::FileVersion FileRegistry::VersionOf(const std::string& path) {
  files::FileInfo info;
  if (!files_.Inspect(path, &info).Ok()) return FileVersion();
  if (info.kind == files::FileInfo::Kind::kMissing) return FileVersion{"missing", nullptr};
  return FileVersion{info.version, nullptr};
}

// The whole file and the version read; NotFound when there is none.
// Anything but a regular file fails at once, as a damaged file does. A file
// changed while it was read gets a version that matches none.
Status FileRegistry::Read(const std::string& path, std::string* text, FileVersion* version) {
  *version = FileVersion();
  const FileVersion before = VersionOf(path);
  std::unique_ptr<files::File> held;
  const Status status = files::ReadWhole(files_, path, text, &held);
  if (!status.Ok() && !status.NotFound()) return Status::IOError(path, "could not be read", status);
  // Asked again with the file held: the same version means nothing changed
  // it between the two looks, so the bytes read are that version's.
  FileVersion after = VersionOf(path);
  if (after.Same(before)) {
    *version = std::move(after);
    version->held = std::move(held);
  }
  return status;
}

// Replaces the file with `text` so that a reader sees the old text or the
// new one, never a mix, and the new text is on disk when this returns. A
// link stays a link: the file it names is replaced. Called under the lock;
// `version` receives the new file's.
Status FileRegistry::Replace(const std::string& path, const std::string& text,
                             FileVersion* version) {
  *version = FileVersion();
  const files::Replacement::Plan plan{path, path + ".tmp", "", kFileMode};
  const Status replaced = files::ReplaceWith(files_, plan, text);
  if (!replaced.Ok()) return replaced;
  // Under the lock no other change can come between: the file there is the
  // one just written. Held, so that its version stays its own.
  std::unique_ptr<files::File> held;
  if (files_.OpenForReading(path, &held).Ok()) {
    *version = VersionOf(path);
    version->held = std::move(held);
  }
  return Status();
}

// The file at `path` as it is now: the snapshot while the file keeps its
// version, else the file read and parsed afresh. The old snapshot goes
// before the read, so that two copies of a large file are never held.
FileRegistry::Snapshot& FileRegistry::Current(const std::string& path) {
  if (snapshot_.path == path && snapshot_.version.Same(VersionOf(path))) return snapshot_;
  snapshot_ = Snapshot();
  snapshot_.path = path;
  FileVersion version;
  std::string text;
  snapshot_.load = Read(path, &text, &version);
  if (snapshot_.Failed()) return snapshot_;  // tried again at the next call
  if (snapshot_.load.Ok()) {
    const Status parsed = snapshot_.file.Parse(text);
    if (!parsed.Ok()) snapshot_.load = Status::IOError(path, "could not be parsed", parsed);
  }
  // Only a whole snapshot gets its version: one left half made by an
  // exception matches nothing.
  snapshot_.version = std::move(version);
  return snapshot_;
}

// Applies `change` to the file as it is now and writes the result back, all
// under the lock. Nothing is written when the file cannot be read or parsed
// or when `change` leaves it as it was.
Status FileRegistry::Change(const std::function<bool(RegFile&)>& change) {
  const std::string path = path_();
  if (path.empty()) return Status::NotFound("no home folder to keep the settings in");
  Status status = files::MakeDirs(files_, files::FolderOf(path), kFolderMode);
  if (!status.Ok()) return status;
  // Held until the change ends, also by an exception (a failed allocation
  // while the file is parsed or written). Where the file system cannot lock,
  // the change goes on without the lock: the file is still replaced in one
  // step.
  std::unique_ptr<files::FileLock> lock;
  status = files::LockWithin(files_, path + ".lock", files::kSettingsLockWaitMs, &lock);
  if (!status.Ok() && !status.Unsupported())
    return Status::IOError(path + ".lock", "could not be locked", status);
  Snapshot& current = Current(path);
  if (current.Failed()) return current.load;
  // From here until the file is written the snapshot may differ from it.
  FileVersion before = std::move(current.version);
  current.version = FileVersion();
  if (!change(current.file)) {
    current.version = std::move(before);
    return Status();
  }
  FileVersion written;
  status = Replace(path, current.file.Write(), &written);
  if (!status.Ok()) return status;
  current.load = Status();
  current.version = std::move(written);
  return Status();
}

Status FileRegistry::ChildPath(KeyHandle parent, const std::string& subkey,
                               std::string* path) const {
  std::string base = kRoot;
  if (parent != kCurrentUser) {
    auto handle = handles_.find(parent);
    if (handle == handles_.end()) return Status::InvalidArgument("not an open key");
    base = handle->second;
  }
  if (!ValidSubkey(subkey)) return Status::InvalidArgument("not a key name the file can keep");
  *path = subkey.empty() ? base : base + "\\" + subkey;
  return Status();
}

KeyHandle FileRegistry::NewHandle(const std::string& path) {
  KeyHandle handle = nextHandle_;
  nextHandle_ += 4;
  // In one step: a copy that fails for want of memory leaves no handle behind.
  handles_.emplace(handle, path);
  return handle;
}

Status FileRegistry::CreateKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) {
  std::string path;
  Status status = ChildPath(parent, subkey, &path);
  if (!status.Ok()) return status;
  status = Change([&](RegFile& file) {
    if (path == kRoot || file.HasKey(path)) return false;
    file.AddKey(path);
    return true;
  });
  if (status.Ok()) *key = NewHandle(path);
  return status;
}

// A file that cannot be read cannot tell that the key is absent: the key
// opens, and the query that follows reports the failure.
Status FileRegistry::OpenKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) {
  std::string path;
  const Status status = ChildPath(parent, subkey, &path);
  if (!status.Ok()) return status;
  const Snapshot& current = Current(path_());
  if (path != kRoot && !current.Failed() && !current.file.HasKey(path))
    return Status::NotFound("no such key");
  *key = NewHandle(path);
  return Status();
}

Status FileRegistry::SetValue(KeyHandle key, const std::string& name, std::uint32_t type,
                              const std::string& data) {
  auto handle = handles_.find(key);
  if (handle == handles_.end()) return Status::InvalidArgument("not an open key");
  if (!RegFile::WritableName(name))
    return Status::InvalidArgument("not a value name the file can keep");
  const std::string path = handle->second;
  return Change([&](RegFile& file) {
    const RegFile::Value value{type, data};
    const RegFile::Value* old = file.Find(path, name);
    if (old != nullptr && *old == value) return false;
    file.Set(path, name, value);
    return true;
  });
}

Status FileRegistry::QueryValue(KeyHandle key, const std::string& name, std::uint32_t* type,
                                std::uint32_t* size, std::string* data) {
  auto handle = handles_.find(key);
  if (handle == handles_.end()) return Status::InvalidArgument("not an open key");
  const Snapshot& current = Current(path_());
  if (current.Failed()) return current.load;
  const RegFile::Value* value = current.file.Find(handle->second, name);
  if (value == nullptr) return Status::NotFound("no such value");
  // As Win32: data that does not fit the caller's room fails the read.
  if (data && size && value->data.size() > *size) return Status::IOError("more data is available");
  if (type) *type = value->type;
  if (size) *size = static_cast<std::uint32_t>(value->data.size());
  if (data) *data = value->data;
  return Status();
}

void FileRegistry::CloseKey(KeyHandle key) { handles_.erase(key); }

}  // namespace settings
