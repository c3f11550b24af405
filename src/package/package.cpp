/*
 * Brings a package's layout.json and the total in its manifest.json up to date, and finds and
 * checks packages. RefreshPackage() runs one Refresh: Steps() takes the lock, reads the manifest,
 * walks the folder, compares the result with layout.json and works out the total; then it tests
 * the replacements for a dry run or has Write() make them. What is learned gathers in report_,
 * which Run() completes and gives away. New texts are first written to temps, and the lock has to
 * outlast these. FindPackage() and CheckPackage() use none of this and take no lock.
 */
#include "package/package.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "files/safe_files.h"
#include "package/manifest.h"

namespace package {
namespace {

using files::Replacement;

const char kManifest[] = "manifest.json";
const char kLayout[] = "layout.json";

// All of a file's bytes; a failure names the file. Room for them is made
// first: growing a text of megabytes step by step costs more than reading it.
Status ReadFile(files::FileOps& ops, const std::string& path, std::string* text) {
  files::FileInfo info;
  if (ops.Inspect(path, &info).Ok() && info.kind == files::FileInfo::Kind::kRegular) {
    text->reserve(static_cast<size_t>(info.size) + 1);
  }
  const Status status = files::ReadWhole(ops, path, text);
  // CompareWithLayout() asks the wrapped status whether the file was not found, so `status` has to
  // be passed on as the cause.
  return status.Ok() ? status : Status::IOError(path, "could not be read", status);
}

uint64_t SizeOf(files::FileOps& ops, const std::string& path) {
  files::FileInfo info;
  return ops.Inspect(path, &info).Ok() ? info.size : 0;
}

// Whether the file at `path` holds the text of `layout` and nothing else,
// compared piece by piece as it is made and read, neither held whole.
Status HoldsExactly(files::FileOps& ops, const std::string& path, const Layout& layout,
                    bool* same) {
  *same = false;
  std::unique_ptr<files::File> file;
  Status status = ops.OpenForReading(path, &file);
  if (!status.Ok()) return Status::IOError(path, "could not be opened", status);
  std::vector<char> block;
  bool differs = false;
  // Reads `size` bytes, or fewer at the end of the file.
  const auto read = [&](size_t size) {
    block.resize(size);
    size_t got = 0;
    // One Read() may give less than asked, so this goes on until the block is full or a read gives
    // 0 bytes. After a failure `count` is set to 0, so that `got` counts only bytes that were
    // read.
    for (size_t count = 1; got < size && count > 0 && status.Ok(); got += count) {
      status = file->Read(block.data() + got, size - got, &count);
      if (!status.Ok()) count = 0;
    }
    return got;
  };
  WriteLayoutText(layout, [&](const char* data, size_t size) {
    // The callback has no way to stop the writer, so once the answer is known the remaining pieces
    // pass without a read.
    if (differs || !status.Ok()) return;
    differs = read(size) != size || std::memcmp(block.data(), data, size) != 0;
  });
  if (!differs && status.Ok()) differs = read(1) != 0;  // more than the text
  if (!status.Ok()) return Status::IOError(path, "could not be read", status);
  status = file->Close();
  if (!status.Ok()) return Status::IOError(path, "could not be closed", status);
  *same = !differs;
  return Status();
}

bool IsFile(files::FileOps& ops, const std::string& path) {
  files::FileInfo info;
  return ops.Inspect(path, &info).Ok() && info.kind == files::FileInfo::Kind::kRegular;
}

// The folder that holds `path` (a full path), or empty at the root.
std::string ParentOf(const std::string& path, char separator) {
  const size_t last = path.find_last_of(separator);
  // A path that ends in its separator, such as "/" or "C:\", has nothing above it. The empty
  // result ends the climb in FindPackage().
  if (last == std::string::npos || last + 1 == path.size()) return std::string();
  if (last == 0) return path.substr(0, 1);  // "/a": "/"
  // "C:\a": "C:\", the root of the drive; "\\server\share" has none above.
  if (path[last - 1] == ':') return path.substr(0, last + 1);
  // \\server\share has three separators and stops here; \\server\share\a has four and gives
  // \\server\share.
  if (path.rfind(std::string(2, separator), 0) == 0 &&
      std::count(path.begin(), path.end(), separator) <= 3) {
    return std::string();
  }
  return path.substr(0, last);
}

// `path`, inside `root`, as layout.json names it.
std::string RelativeName(const std::string& root, const std::string& path, char separator) {
  // `root` must not be empty, since back() is read. With "/p" the name starts at 3, so
  // "/p/a/b.cfg" gives "a/b.cfg"; "C:\" already ends in the separator, so nothing more is skipped.
  const size_t start = root.back() == separator ? root.size() : root.size() + 1;
  if (path.size() <= start || path.compare(0, root.size(), root) != 0) return std::string();
  std::string name = path.substr(start);
  std::replace(name.begin(), name.end(), separator, '/');
  return name;
}

// The refresh of one package, as RefreshPackage() says.
class Refresh {
 public:
  // `ops` and `options` are kept as references, so both have to outlive the object; `root` is
  // copied.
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
    // A failure's notes are part of what it says.
    if (!report_.status.Ok() && (!putBackNote_.empty() || !report_.leftover.empty())) {
      std::string message = report_.status.Message();
      if (!putBackNote_.empty()) message += "; " + putBackNote_;
      if (!report_.leftover.empty()) message += "; could not remove " + report_.leftover;
      report_.status = Status::IOError(message);
      report_.leftover.clear();
    }
    // This moves report_ out, so Run() is good for one call per object.
    return std::move(report_);
  }

 private:
  Status Steps() {
    // The lock comes before the first read, so that another run that honours it cannot change the
    // files between the comparison and the write. A dry run skips Lock() and with it the deletion
    // of old temps.
    if (!options_.dryRun) {
      const Status locked = Lock();
      if (!locked.Ok()) return locked;
    }
    Manifest manifest;
    std::string manifestText;
    Status status = ReadFile(ops_, report_.manifestPath, &manifestText);
    if (status.Ok()) status = manifest.Parse(report_.manifestPath, manifestText);
    if (!status.Ok()) return status;
    Layout now;
    now.reserve(SizeOf(ops_, report_.layoutPath) / 90);  // about the entries it holds
    status = ListPackage(ops_, root_, &now);
    if (status.Ok()) status = CompareWithLayout(now);
    if (!status.Ok()) return status;
    std::string newManifest = manifestText;
    report_.hasTotal = manifest.HasTotal();
    if (report_.hasTotal) {
      uint64_t layoutSize = 0;
      WriteLayoutText(now, [&](const char* /*data*/, size_t size) { layoutSize += size; });
      // The manifest counts its own size, yet there is no circle: the total takes 20 digits
      // whatever its value. A manifest of 24 bytes that holds the bare number 5 grows to 45; with
      // a layout text of 200 bytes and files of 1000 and 500 bytes the total is 1745.
      report_.total = manifest.SizeWithTotal() + layoutSize;
      for (const LayoutEntry& entry : now) report_.total += entry.size;
      status = manifest.TextWithTotal(report_.total, &newManifest);
      if (!status.Ok()) return status;
      // A total that was already right gives the same bytes, and the manifest is then not written.
      report_.manifestWritten = newManifest != manifestText;
    }
    if (options_.dryRun) return WouldWrite();
    return Write(now, manifestText, newManifest);
  }

  // Whether layout.json must be written for `now`, and with listChanges or
  // dryRun what changes: only then is the layout.json there read whole.
  Status CompareWithLayout(const Layout& now) {
    bool sameText = false;
    if (options_.dryRun || options_.listChanges) {
      const std::string layoutText = LayoutText(now);
      std::string oldLayoutText;
      const Status read = ReadFile(ops_, report_.layoutPath, &oldLayoutText);
      // A missing layout.json is no failure: sameText stays false, so one is written.
      if (!read.Ok() && !read.NotFound()) return read;
      sameText = read.Ok() && layoutText == oldLayoutText;
      Layout before;
      // A layout.json that cannot be read as one lists nothing.
      if (read.Ok() && !sameText && !ParseLayout(report_.layoutPath, oldLayoutText, &before).Ok()) {
        before.clear();
      }
      report_.changes = sameText ? std::vector<LayoutChange>() : CompareLayouts(before, now, false);
      // When the texts match, the old one was not parsed and `before` is empty. `now` stands in
      // for it, or each rewritten file would look new.
      AddRewritten(sameText ? now : before, now);
    } else {
      const Status read = HoldsExactly(ops_, report_.layoutPath, now, &sameText);
      if (!read.Ok() && !read.NotFound()) return read;
    }
    report_.layoutWritten = !sameText || HasRewritten();
    return Status();
  }

  Status Lock() {
    const std::string lockPath = report_.layoutPath + ".lock";
    const Status status = files::LockWithin(ops_, lockPath, options_.lockWaitMs, &lock_);
    // Where locks are not supported the run goes on without one and says so in the report; another
    // failure stops it before the manifest is read.
    if (status.Unsupported()) {
      report_.lockWarning = Status::IOError(lockPath, "could not be locked", status).Message();
    } else if (!status.Ok()) {
      return Status::IOError(lockPath, "could not be locked", status);
    }
    // What a killed run left: it is ours, and no run is using it now.
    for (const std::string& temp :
         {LayoutPlan().tempPath, ManifestPlan().tempPath, PutBackPlan().tempPath}) {
      // The result is dropped, since usually there is nothing to delete. The paths come from the
      // plans, so a changed temp name is followed here.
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
      const bool known =
          std::any_of(report_.changes.begin(), report_.changes.end(),
                      [&](const LayoutChange& change) { return change.path == name; });
      // This also catches a path that stands twice in `rewritten`: the second time, its own entry
      // is found.
      if (known) continue;
      const LayoutChange::Kind kind =
          listed(before) ? LayoutChange::Kind::kChanged : LayoutChange::Kind::kGained;
      // A file that the old layout lists counts as changed, though the walk saw no difference; one
      // that neither layout lists is gained. Both sizes are given as 0, as the new content is
      // still to be written.
      if (kind == LayoutChange::Kind::kChanged || !listed(now)) {
        report_.changes.push_back(LayoutChange{kind, name, 0, 0});
        rewrittenInPackage_ = true;
      }
    }
    std::stable_sort(report_.changes.begin(), report_.changes.end(),
                     [](const LayoutChange& a, const LayoutChange& b) { return a.path < b.path; });
  }

  bool HasRewritten() const { return rewrittenInPackage_; }

  // Lock() deletes, WouldWrite() tests and Write() fills the same temp path. CheckRefreshable()
  // spells out equal plans for both files, so these have to be changed together.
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
    // This aims at the same file as ManifestPlan(), but the two temps exist at once, so their
    // names must differ.
    return Replacement::Plan{report_.manifestPath, report_.manifestPath + ".old.tmp", "",
                             files::kDefaultMode};
  }

  Status WouldWrite() {
    Status status;
    // The flags, false for layout.json and true for manifest.json, match the ones that Write()
    // hands to Commit().
    if (report_.layoutWritten) status = files::CheckReplacement(ops_, LayoutPlan(), false);
    if (status.Ok() && report_.manifestWritten) {
      status = files::CheckReplacement(ops_, ManifestPlan(), true);
    }
    return status;
  }

  // A temp made, written by `write` (which hands its pieces to the sink it
  // is given) and made durable.
  using Writing =
      std::function<void(const std::function<void(const char* data, size_t size)>& sink)>;
  Status Prepare(const Replacement::Plan& plan, const Writing& write,
                 std::unique_ptr<Replacement>* temp) {
    Status status = Replacement::Begin(ops_, plan, temp);
    if (!status.Ok()) return status;
    write([&](const char* data, size_t size) {
      // `write` returns nothing, so the first failure is kept in `status` and later pieces are
      // dropped. The temp stays in `*temp` for Write() to abandon.
      if (status.Ok()) status = (*temp)->Out().Write(data, size);
    });
    if (!status.Ok()) return Status::IOError((*temp)->TempPath(), "could not be written", status);
    return (*temp)->Ready();
  }

  static Writing TextWriting(const std::string& text) {
    // Holds a reference to `text`, which must live until the writing has been called.
    return [&text](const std::function<void(const char* data, size_t size)>& sink) {
      sink(text.data(), text.size());
    };
  }

  // Every temp is ready before any file is replaced: manifest.json first,
  // then layout.json, and should that fail, manifest.json's earlier text
  // back in its place.
  Status Write(const Layout& layout, const std::string& oldManifest,
               const std::string& newManifest) {
    Status status;
    if (report_.layoutWritten) {
      const Writing layoutText = [&layout](const auto& sink) { WriteLayoutText(layout, sink); };
      status = Prepare(LayoutPlan(), layoutText, &layoutTemp_);
    }
    if (status.Ok() && report_.manifestWritten) {
      status = Prepare(ManifestPlan(), TextWriting(newManifest), &manifestTemp_);
      // The earlier text is needed only when layout.json goes in after the manifest; a manifest
      // replaced alone has no later commit that can fail.
      if (status.Ok() && report_.layoutWritten) {
        status = Prepare(PutBackPlan(), TextWriting(oldManifest), &putBack_);
      }
    }
    if (status.Ok() && manifestTemp_) status = manifestTemp_->Commit(true);
    if (status.Ok() && layoutTemp_) {
      status = layoutTemp_->Commit(false);
      // putBack_ is set here: both files were to be written and `status` was good, so Prepare()
      // has made it too.
      if (!status.Ok() && manifestTemp_) PutBack();
    }
    // After a success this clears away the temp with the earlier text, which was not committed;
    // after a failure, whatever had been prepared.
    for (auto* temp : {&layoutTemp_, &manifestTemp_, &putBack_}) Abandon(*temp);
    if (!status.Ok()) report_.layoutWritten = report_.manifestWritten = false;
    return status;
  }

  void PutBack() {
    const Status back = putBack_->Commit(true);
    if (back.Ok()) return;
    const Status kept = putBack_->Keep();
    putBackNote_ = report_.manifestPath + " holds the new total: its earlier text " +
                   (kept.Ok() ? "is kept as " + putBack_->TempPath() : "could not be put back") +
                   " (" + back.Message() + ")";
    // The temp's name is read before this. The empty pointer then makes Abandon() pass over the
    // temp that was to be kept.
    putBack_.reset();
  }

  void Abandon(std::unique_ptr<Replacement>& temp) {
    if (!temp) return;
    const Status removed = temp->Abandon();
    // Only the first temp that stays behind is named, even when several do.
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
  std::string putBackNote_;  // manifest.json's earlier text could not go back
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
  // From "/a/b" this tries "/a/b", "/a" and "/". Finding none is a success with `root` empty, so a
  // caller has to look at both.
  for (; !at.empty(); at = ParentOf(at, ops.Separator())) {
    if (IsFile(ops, PathIn(ops, at, kManifest)) &&
        (!withLayout || IsFile(ops, PathIn(ops, at, kLayout)))) {
      *root = at;
      return Status();
    }
  }
  return Status();
}

Status CheckRefreshable(files::FileOps& ops, const std::string& root) {
  const std::string path = PathIn(ops, root, kManifest);
  std::string text;
  Status status = ReadFile(ops, path, &text);
  if (!status.Ok()) return status;
  Manifest manifest;
  status = manifest.Parse(path, text);
  if (!status.Ok()) return status;
  const std::string layout = PathIn(ops, root, kLayout);
  status = files::CheckReplacement(
      ops, Replacement::Plan{layout, layout + ".tmp", "", files::kDefaultMode}, false);
  // Without a total a refresh does not write the manifest, so whether it could be replaced does
  // not matter.
  if (!status.Ok() || !manifest.HasTotal()) return status;
  return files::CheckReplacement(
      ops, Replacement::Plan{path, path + ".tmp", "", files::kDefaultMode}, true);
}

RefreshReport RefreshPackage(files::FileOps& ops, const std::string& root,
                             const RefreshOptions& options) {
  // The lock is held until the temporary object goes, at the end of this statement, when Run() has
  // already made its report.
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
    // A text that is no layout is itself the finding, so the status is good and the folder is not
    // walked. A layout.json that cannot be read has already ended in a failure above.
    findings->push_back(status.Message());
    return Status();
  }
  Layout now;
  status = ListPackage(ops, root, &now);
  if (!status.Ok()) return status;
  // `listed` goes first, as the older side, so kLost is a file that layout.json names and the
  // folder lacks. A listed size of 10 against 12 on disk ends as: lists "a.cfg" with 10 bytes; it
  // has 12.
  for (const LayoutChange& change : CompareLayouts(listed, now, true)) {
    std::string finding = path + ": ";
    const std::string name = Quote(change.path);
    switch (change.kind) {
      case LayoutChange::Kind::kGained:
        finding += "does not list " + name;
        break;
      case LayoutChange::Kind::kLost:
        finding += "lists " + name + ", which is missing";
        break;
      default:
        finding += "lists " + name + " with " + std::to_string(change.oldSize);
        finding += " bytes; it has " + std::to_string(change.newSize);
    }
    findings->push_back(std::move(finding));
  }
  return Status();
}

}  // namespace package
