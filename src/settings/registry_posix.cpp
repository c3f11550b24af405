// Without a system registry the current user's keys live in the program's
// own REGEDIT4 file.
#include "base/no_destructor.h"
#include "settings/file_registry.h"
#include "settings/registry_backend.h"
#include "settings/store_files.h"

namespace settings {

// Never destroyed: a form destroyed at process exit may still close a key
// through a store it holds, after the destructors of statics have run.
Registry& SystemRegistry() {
  static base::NoDestructor<FileRegistry> registry(StoreFilePath, SystemStoreFiles());
  return *registry;
}

}  // namespace settings
