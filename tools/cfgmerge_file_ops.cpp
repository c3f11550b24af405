#include "tools/cfgmerge_file_ops.h"

namespace cfgmerge {

files::FileOps& SystemFileOps() { return files::RealFileOps(); }

}  // namespace cfgmerge
