// The registry kept in one REGEDIT4 file: the current user's keys where the
// system has no registry. The file is read once and kept, parsed, while it
// stays as it was: every call first asks for the file's version (no read)
// and reads it again only when another program has changed it since. Every
// change is made under the store's lock on the file as it is then, and
// written back only when it changes the file, so that programs writing at
// once lose none of each other's changes. A file that cannot be parsed is
// never written: the calls that would change it fail, and so do the reads
// that would look into it.
//
// The file is only read when it is a regular one, changed under a lock file
// that a stuck holder cannot keep forever, and replaced through a temp that
// is synced and renamed over it (through a link, to the file it names), in
// folders of the user's own (0700), all through the program's crash-safe
// files on any FileOps.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/status.h"
#include "files/file_ops.h"
#include "settings/reg_file.h"
#include "settings/registry.h"

namespace settings {

class FileRegistry : public Registry {
 public:
  // `path` gives the file's path at each call ("" when there is none).
  FileRegistry(std::function<std::string()> path, files::FileOps& files);

  Status CreateKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) override;
  Status OpenKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) override;
  Status SetValue(KeyHandle key, const std::string& name, std::uint32_t type,
                  const std::string& data) override;
  Status QueryValue(KeyHandle key, const std::string& name, std::uint32_t* type,
                    std::uint32_t* size, std::string* data) override;
  void CloseKey(KeyHandle key) override;

 private:
  // One version of the file: what tells its content apart (another id once
  // the file is replaced or written; "" where the system cannot tell, which
  // matches no version, not even itself) and, for a version read or written
  // here, the file held open: while it is held, no other file can be given
  // its identity (the system gives an inode number out again only once its
  // file is gone), so an equal id means the same content.
  struct FileVersion {
    std::string id;
    std::unique_ptr<files::File> held;

    bool Same(const FileVersion& other) const { return !id.empty() && id == other.id; }
  };
  // The file as last read or written here, and of which version.
  struct Snapshot {
    std::string path;
    FileVersion version;  // matches none while the snapshot may differ from the file
    Status load;          // NotFound: no file, an empty one
    RegFile file;

    // The file could not be read or parsed: it tells nothing.
    bool Failed() const { return !load.Ok() && !load.NotFound(); }
  };

  FileVersion VersionOf(const std::string& path);
  Status Read(const std::string& path, std::string* text, FileVersion* version);
  Status Replace(const std::string& path, const std::string& text, FileVersion* version);
  Snapshot& Current(const std::string& path);
  // `change` says whether it changed the file.
  Status Change(const std::function<bool(RegFile&)>& change);
  Status ChildPath(KeyHandle parent, const std::string& subkey, std::string* path) const;
  KeyHandle NewHandle(const std::string& path);

  std::function<std::string()> path_;
  files::FileOps& files_;
  Snapshot snapshot_;
  std::map<KeyHandle, std::string> handles_;  // full paths, root included
  KeyHandle nextHandle_ = 0x100;
};

}  // namespace settings
