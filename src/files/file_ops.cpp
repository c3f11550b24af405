#include "files/file_ops.h"

#include <vector>

namespace files {

Status FileOps::ListFolderInfo(
    const std::string& folder,
    const std::function<void(const std::string& name, const FileInfo& info)>& visit) {
  std::vector<std::string> names;
  const Status listed = ListFolder(folder, [&](const std::string& name) { names.push_back(name); });
  if (!listed.Ok()) return listed;
  const bool separated = !folder.empty() && folder.back() == Separator();
  for (const std::string& name : names) {
    std::string path = folder;
    if (!separated) path += Separator();
    path += name;
    FileInfo info;
    const Status inspected = Inspect(path, &info);
    if (!inspected.Ok()) return Status::IOError(path, "could not be inspected", inspected);
    visit(name, info);
  }
  return Status();
}

}  // namespace files
