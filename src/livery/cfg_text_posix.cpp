// Text in aircraft.cfg on POSIX systems: the older simulators' files are read
// in Windows-1252, the code page of Western Windows systems, and a folder
// name is found in another case only by listing the folder.
#include "livery/cfg_text.h"

namespace merge {

std::string FromSystemCodePage(std::string_view bytes) { return Windows1252ToUtf8(bytes); }

bool FileSystemIgnoresCase() { return false; }

}  // namespace merge
