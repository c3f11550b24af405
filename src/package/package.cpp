#include "package/package.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "files/safe_files.h"
#include "package/manifest.h"

namespace package {
namespace {

using files::Replacement;

const char kManifest[] = "manifest.json";
const char kLayout[] = "layout.json";

// All of a file's bytes; a failure names the file.
Status ReadFile(files::FileOps& ops, const std::string& path, std::string* text) {
  const Status status = files::ReadWhole(ops, path, text);
  return status.Ok() ? status : Status::IOError(path, "could not be read", status);
}

bool IsFile(files::FileOps& ops, const std::string& path) {
  files::FileInfo info;
  return ops.Inspect(path, &info).Ok() && info.kind == files::FileInfo::Kind::kRegular;
}

// The folder that holds `path` (a full path), or empty at the root.
std::string ParentOf(const std::string& path, char separator) {
  const size_t last = path.find_last_of(separator);
  if (last == std::string::npos || last + 1 == path.size()) return std::string();
  if (last == 0) return path.substr(0, 1);  // "/a": "/"
  // "C:\a": "C:\", the root of the drive; "\\server\share" has none above.
  if (path[last - 1] == ':') return path.substr(0, last + 1);
  if (path.rfind(std::string(2, separator), 0) == 0 &&
      std::count(path.begin(), path.end(), separator) <= 3) {
    return std::string();
  }
  return path.substr(0, last);
}

// `path`, inside `root`, as layout.json names it.
std::string RelativeName(const std::string& root, const std::string& path, char separator) {
  const size_t start = root.back() == separator ? root.size() : root.size() + 1;
  if (path.size() <= start || path.compare(0, root.size(), root) != 0) return std::string();
  std::string name = path.substr(start);
  std::replace(name.begin(), name.end(), separator, '/');
  return name;
}

// The refresh of one package, as RefreshPackage() says.
class Refresh {
 public:
  Refresh(files::FileOps& ops, const std::string& root, const RefreshOptions& options)
      : ops_(ops), root_(root), options_(options) {
    report_.layoutPath = PathIn(ops, root, kLayout);
    report_.manifestPath = PathIn(ops, root, kManifest);
  }

  RefreshReport Run() {
    try {
      report_.status = Steps();
    } catch (const std::bad_alloc&) {
      layoutTemp_.reset();  // the temps go, the lock after them
      manifestTemp_.reset();
      putBack_.reset();
      lock_.reset();
      report_.status = Status::IOError("out of memory");
    }
    return std::move(report_);
  }

 private:
  Status Steps() {
    if (!options_.dryRun) {
      const Status locked = Lock();
      if (!locked.Ok()) return locked;
    }
    Manifest manifest;
    std::string manifestText;
    Status status = ReadFile(ops_, report_.manifestPath, &manifestText);
    if (!status.Ok()) return status;
    status = manifest.Parse(report_.manifestPath, manifestText);
    if (!status.Ok()) return status;
    std::string oldLayoutText;
    const Status read = ReadFile(ops_, report_.layoutPath, &oldLayoutText);
    if (!read.Ok() && !read.NotFound()) return read;
    Layout before;
    // A layout.json that cannot be read as one lists nothing.
    if (read.Ok() && !ParseLayout(report_.layoutPath, oldLayoutText, &before).Ok()) before.clear();
    Layout now;
    status = ListPackage(ops_, root_, &now);
    if (!status.Ok()) return status;
    const std::string layoutText = LayoutText(now);
    report_.changes = CompareLayouts(before, now, false);
    AddRewritten(before, now);
    report_.layoutWritten = !read.Ok() || layoutText != oldLayoutText || HasRewritten();
    std::string newManifest = manifestText;
    report_.hasTotal = manifest.HasTotal();
    if (report_.hasTotal) {
      report_.total = manifest.SizeWithTotal() + layoutText.size();
      for (const LayoutEntry& entry : now) report_.total += entry.size;
      status = manifest.TextWithTotal(report_.total, &newManifest);
      if (!status.Ok()) return status;
      report_.manifestWritten = newManifest != manifestText;
    }
    if (options_.dryRun) return WouldWrite();
    return Write(layoutText, manifestText, newManifest);
  }

  Status Lock() {
    const std::string lockPath = report_.layoutPath + ".lock";
    const Status status = files::LockWithin(ops_, lockPath, options_.lockWaitMs, &lock_);
    if (status.Unsupported()) {
      report_.unlocked = Status::IOError(lockPath, "could not be locked", status).Message();
    } else if (!status.Ok()) {
      return Status::IOError(lockPath, "could not be locked", status);
    }
    // What a killed run left: it is ours, and no run is using it now.
    for (const std::string& temp : {LayoutPlan().tempPath, ManifestPlan().tempPath,
                                    PutBackPlan().tempPath}) {
      ops_.Delete(temp);
    }
    return Status();
  }

  // The files a dry run's write would change, which the walk still sees as
  // they are: each is listed anew (a new one is gained).
  void AddRewritten(const Layout& before, const Layout& now) {
    const char separator = ops_.Separator();
    for (const std::string& path : options_.rewritten) {
      const std::string name = RelativeName(root_, path, separator);
      if (name.empty()) continue;
      const auto listed = [&](const Layout& layout) {
        return std::any_of(layout.begin(), layout.end(),
                           [&](const LayoutEntry& entry) { return entry.path == name; });
      };
      const bool known = std::any_of(report_.changes.begin(), report_.changes.end(),
                                     [&](const LayoutChange& change) { return change.path == name; });
      if (known) continue;
      const LayoutChange::Kind kind =
          listed(before) ? LayoutChange::Kind::kChanged : LayoutChange::Kind::kGained;
      if (kind == LayoutChange::Kind::kChanged || !listed(now)) {
        report_.changes.push_back(LayoutChange{kind, name, 0, 0});
        rewrittenInPackage_ = true;
      }
    }
    std::sort(report_.changes.begin(), report_.changes.end(),
              [](const LayoutChange& a, const LayoutChange& b) { return a.path < b.path; });
  }

  bool HasRewritten() const { return rewrittenInPackage_; }

  Replacement::Plan LayoutPlan() const {
    return Replacement::Plan{report_.layoutPath, report_.layoutPath + ".tmp", "",
                             files::kDefaultMode};
  }
  Replacement::Plan ManifestPlan() const {
    return Replacement::Plan{report_.manifestPath, report_.manifestPath + ".tmp", "",
                             files::kDefaultMode};
  }
  // The manifest's earlier text, ready to go back should layout.json fail
  // to go in after it.
  Replacement::Plan PutBackPlan() const {
    return Replacement::Plan{report_.manifestPath, report_.manifestPath + ".old.tmp", "",
                             files::kDefaultMode};
  }

  Status WouldWrite() {
    Status status;
    if (report_.layoutWritten) status = files::CheckReplacement(ops_, LayoutPlan(), false);
    if (status.Ok() && report_.manifestWritten) {
      status = files::CheckReplacement(ops_, ManifestPlan(), true);
    }
    return status;
  }

  // A temp made, written and made durable.
  Status Prepare(const Replacement::Plan& plan, const std::string& text,
                 std::unique_ptr<Replacement>* temp) {
    Status status = Replacement::Begin(ops_, plan, temp);
    if (status.Ok()) status = (*temp)->Out().Write(text.data(), text.size());
    if (!status.Ok() && *temp) {
      status = Status::IOError((*temp)->TempPath(), "could not be written", status);
    }
    if (status.Ok()) status = (*temp)->Ready();
    return status;
  }

  // Every temp is ready before any file is replaced: manifest.json first,
  // then layout.json, and should that fail, manifest.json's earlier text
  // back in its place.
  Status Write(const std::string& layoutText, const std::string& oldManifest,
               const std::string& newManifest) {
    Status status;
    if (report_.layoutWritten) status = Prepare(LayoutPlan(), layoutText, &layoutTemp_);
    if (status.Ok() && report_.manifestWritten) {
      status = Prepare(ManifestPlan(), newManifest, &manifestTemp_);
      if (status.Ok() && report_.layoutWritten) {
        status = Prepare(PutBackPlan(), oldManifest, &putBack_);
      }
    }
    if (status.Ok() && manifestTemp_) status = manifestTemp_->Commit(true);
    if (status.Ok() && layoutTemp_) {
      status = layoutTemp_->Commit(false);
      if (!status.Ok() && manifestTemp_) PutBack();
    }
    for (auto* temp : {&layoutTemp_, &manifestTemp_, &putBack_}) Abandon(*temp);
    if (!status.Ok()) report_.layoutWritten = report_.manifestWritten = false;
    return status;
  }

  void PutBack() {
    const Status back = putBack_->Commit(true);
    if (back.Ok()) return;
    const Status kept = putBack_->Keep();
    report_.leftover = report_.manifestPath + " holds the new total: its earlier text " +
                       (kept.Ok() ? "is kept as " + putBack_->TempPath()
                                  : "could not be put back") +
                       " (" + back.Message() + ")";
    putBack_.reset();
  }

  void Abandon(std::unique_ptr<Replacement>& temp) {
    if (!temp) return;
    const Status removed = temp->Abandon();
    if (!removed.Ok() && report_.leftover.empty()) {
      report_.leftover = temp->TempPath() + " (" + removed.Message() + ")";
    }
    temp.reset();
  }

  files::FileOps& ops_;
  const std::string root_;
  const RefreshOptions& options_;
  RefreshReport report_;
  bool rewrittenInPackage_ = false;
  // Declared before the temps, so that the temps go before the lock does.
  std::unique_ptr<files::FileLock> lock_;
  std::unique_ptr<Replacement> layoutTemp_;
  std::unique_ptr<Replacement> manifestTemp_;
  std::unique_ptr<Replacement> putBack_;
};

std::string Quote(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

std::string PathIn(files::FileOps& ops, const std::string& folder, const std::string& name) {
  const char separator = ops.Separator();
  return !folder.empty() && folder.back() == separator ? folder + name : folder + separator + name;
}

Status FindPackage(files::FileOps& ops, const std::string& folder, bool withLayout,
                   std::string* root) {
  root->clear();
  std::string at;
  const Status status = ops.FullPath(folder, &at);
  if (!status.Ok()) return Status::IOError(folder, "could not be found", status);
  for (; !at.empty(); at = ParentOf(at, ops.Separator())) {
    if (IsFile(ops, PathIn(ops, at, kManifest)) &&
        (!withLayout || IsFile(ops, PathIn(ops, at, kLayout)))) {
      *root = at;
      return Status();
    }
  }
  return Status();
}

Status CheckManifest(files::FileOps& ops, const std::string& root) {
  const std::string path = PathIn(ops, root, kManifest);
  std::string text;
  const Status read = ReadFile(ops, path, &text);
  if (!read.Ok()) return read;
  Manifest manifest;
  return manifest.Parse(path, text);
}

RefreshReport RefreshPackage(files::FileOps& ops, const std::string& root,
                             const RefreshOptions& options) {
  return Refresh(ops, root, options).Run();
}

Status CheckPackage(files::FileOps& ops, const std::string& root,
                    std::vector<std::string>* findings) {
  findings->clear();
  const std::string path = PathIn(ops, root, kLayout);
  std::string text;
  Status status = ReadFile(ops, path, &text);
  if (!status.Ok()) return status;
  Layout listed;
  status = ParseLayout(path, text, &listed);
  if (!status.Ok()) {
    findings->push_back(status.Message());
    return Status();
  }
  Layout now;
  status = ListPackage(ops, root, &now);
  if (!status.Ok()) return status;
  for (const LayoutChange& change : CompareLayouts(listed, now, true)) {
    const std::string name = Quote(change.path);
    switch (change.kind) {
      case LayoutChange::Kind::kGained:
        findings->push_back(path + ": does not list " + name);
        break;
      case LayoutChange::Kind::kLost:
        findings->push_back(path + ": lists " + name + ", which is missing");
        break;
      default:
        findings->push_back(path + ": lists " + name + " with " + std::to_string(change.oldSize) +
                            " bytes; it has " + std::to_string(change.newSize));
    }
  }
  return Status();
}

}  // namespace package
