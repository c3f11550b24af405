// The registry kept in one REGEDIT4 file: the current user's keys where the
// system has no registry. Nothing is cached: every call reads the file, and
// every change is read, made and written back under the store's lock, so
// that programs writing at once lose none of each other's changes. A file
// that cannot be parsed is never written: the calls that would change it
// fail, and so do the reads that would look into it.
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

  Load Read(const std::string& path, RegFile* file, std::string* text);
  bool Change(const std::function<bool(RegFile&)>& change);
  bool ChildPath(KeyHandle parent, const std::string& subkey, std::string* path) const;
  KeyHandle NewHandle(const std::string& path);

  std::function<std::string()> path_;
  StoreFiles& files_;
  std::map<KeyHandle, std::string> handles_;  // full paths, root included
  KeyHandle nextHandle_ = 0x100;
};

}  // namespace settings
