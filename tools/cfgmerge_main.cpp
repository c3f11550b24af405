// cfgmerge's process: the command on the system's own file operations.
#include "files/file_ops.h"
#include "tools/cfgmerge.h"

int main(int argc, char** argv) { return cfgmerge::Main(argc, argv, files::RealFileOps()); }
