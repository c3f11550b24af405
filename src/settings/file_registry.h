// The registry kept in one REGEDIT4 file: the current user's keys where the
// system has no registry. The file is read once and kept, parsed, while it
// stays as it was: every call first asks for the file's version (no read)
// and reads it again only when another program has changed it since. Every
// change is made under the store's lock on the file as it is then, and
// written back only when it changes the file, so that programs writing at
// once lose none of each other's changes. A file that cannot be parsed is
// never written: the calls that would change it fail, and so do the reads
// that would look into it.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "settings/reg_file.h"
#include "settings/registry.h"
#include "settings/store_files.h"

namespace settings {

class FileRegistry : public Registry {
 public:
  // `path` gives the file's path at each call ("" when there is none).
  FileRegistry(std::function<std::string()> path, StoreFiles& files);

  bool CreateKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) override;
  bool OpenKey(KeyHandle parent, const std::string& subkey, KeyHandle* key) override;
  bool SetValue(KeyHandle key, const std::string& name, std::uint32_t type,
                const std::string& data) override;
  QueryResult QueryValue(KeyHandle key, const std::string& name, std::uint32_t* type,
                         std::uint32_t* size, std::string* data) override;
  void CloseKey(KeyHandle key) override;

  int OpenHandles() const { return static_cast<int>(handles_.size()); }

 private:
  enum class Load { Ok, Missing, Unreadable };
  // The file as last read or written here, and of which version.
  struct Snapshot {
    std::string path;
    FileVersion version;  // matches none while the snapshot may differ from the file
    Load load = Load::Missing;
    RegFile file;
  };

  Snapshot& Current(const std::string& path);
  // `change` says whether it changed the file.
  bool Change(const std::function<bool(RegFile&)>& change);
  bool ChildPath(KeyHandle parent, const std::string& subkey, std::string* path) const;
  KeyHandle NewHandle(const std::string& path);

  std::function<std::string()> path_;
  StoreFiles& files_;
  Snapshot snapshot_;
  std::map<KeyHandle, std::string> handles_;  // full paths, root included
  KeyHandle nextHandle_ = 0x100;
};

}  // namespace settings
