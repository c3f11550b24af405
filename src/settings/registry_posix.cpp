// Without a system registry the current user's keys live in the program's
// own REGEDIT4 file.
#include "settings/file_registry.h"
#include "settings/registry_backend.h"
#include "settings/store_files.h"

namespace settings {

Registry& SystemRegistry() {
  static FileRegistry registry(StoreFilePath, SystemStoreFiles());
  return registry;
}

}  // namespace settings
