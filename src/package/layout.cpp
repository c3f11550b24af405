#include "package/layout.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <utility>

#include "base/ascii.h"

namespace package {
namespace {

// Files this program makes beside aircraft.cfg and removes again: its temps,
// its lock, an earlier backup set aside, the lock's name on its way out.
const char* const kOwnFiles[] = {"core_tmp.cfg",         "aircraft.cfg.tmp",
                                 "aircraft.cfg.bak.tmp", "aircraft.cfg.bak.old",
                                 "aircraft.cfg.lock",    "aircraft.cfg.lock.released"};
// The same at a package's root, and the two files that describe it.
const char* const kOwnRootFiles[] = {"layout.json",          "manifest.json",
                                     "layout.json.tmp",      "manifest.json.tmp",
                                     "layout.json.lock",     "layout.json.lock.released",
                                     "manifest.json.old.tmp"};

// Deeper than this, a walk is taken to be going round in links that the
// system gives no identity for.
constexpr int kMostDepth = 512;

bool OneOf(const std::string& name, const char* const* first, const char* const* last) {
  return std::any_of(first, last,
                     [&](const char* own) { return base::EqualsIgnoringCase(name, own); });
}

bool LeftOut(const std::string& name, bool atRoot) {
  if (OneOf(name, std::begin(kOwnFiles), std::end(kOwnFiles))) return true;
  if (!atRoot) return false;
  return OneOf(name, std::begin(kOwnRootFiles), std::end(kOwnRootFiles)) ||
         base::EqualsIgnoringCase(name.substr(0, 5), "_CVT_");
}

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates, up
// to U+10FFFF), which is all a JSON text may hold.
bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t more = lead < 0x80                    ? 0
                        : lead >= 0xC2 && lead <= 0xDF ? 1
                        : lead >= 0xE0 && lead <= 0xEF ? 2
                        : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                       : 4;
    if (more == 4 || text.size() - i <= more) return false;
    uint32_t code = lead & (0x7Fu >> more);
    for (size_t k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    const bool overlong = (more == 2 && code < 0x800) || (more == 3 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
    i += more + 1;
  }
  return true;
}

class Walk {
 public:
  Walk(files::FileOps& ops, Layout* layout) : ops_(ops), layout_(*layout) {}

  Status Root(const std::string& root) {
    files::FileInfo info;
    const Status inspected = ops_.Inspect(root, &info);
    if (!inspected.Ok()) return Status::IOError(root, "could not be inspected", inspected);
    if (info.kind != files::FileInfo::Kind::kFolder) {
      return Status::NotFound(root, "is not a folder");
    }
    return Folder(root, "", info.id);
  }

 private:
  // The folder `path`, `relative` (with its '/' at the end) from the root.
  Status Folder(const std::string& path, const std::string& relative, const std::string& id) {
    if (ancestors_.size() >= kMostDepth) {
      return Status::InvalidArgument(path, "lies more than " + std::to_string(kMostDepth) +
                                               " folders deep: refused as a loop of links");
    }
    for (const auto& ancestor : ancestors_) {
      if (!id.empty() && ancestor.first == id) {
        return Status::InvalidArgument(
            path, "is a link back to " + ancestor.second + ", which holds it: a loop, refused");
      }
    }
    // Files are listed as they come; folders are walked once this one's
    // listing is done, so that one folder at a time is open.
    std::vector<std::pair<std::string, std::string>> folders;  // name, id
    Status status;
    const std::string base = path + ops_.Separator();
    const Status listed =
        ops_.ListFolderInfo(path, [&](const std::string& name, const files::FileInfo& info) {
          if (!status.Ok() || LeftOut(name, relative.empty())) return;
          if (info.kind == files::FileInfo::Kind::kFolder) {
            folders.emplace_back(name, info.id);
          } else if (info.kind == files::FileInfo::Kind::kRegular) {
            status = File(base, name, relative + name, info);
          }
        });
    if (!listed.Ok()) return Status::IOError(path, "could not be listed", listed);
    if (!status.Ok()) return status;
    ancestors_.emplace_back(id, path);
    for (const auto& folder : folders) {
      status = Folder(base + folder.first, relative + folder.first + "/", folder.second);
      if (!status.Ok()) return status;
    }
    ancestors_.pop_back();
    return Status();
  }

  // A link that leads nowhere, a FIFO or a device is no file of the package
  // (ListFolderInfo gives no regular file for them).
  Status File(const std::string& base, const std::string& name, const std::string& relative,
              const files::FileInfo& info) {
    if (!IsUtf8(relative)) {
      return Status::InvalidArgument(base + name,
                                     "has a name that is not UTF-8, which layout.json "
                                     "cannot hold");
    }
    layout_.push_back(LayoutEntry{relative, info.size, info.writeTime});
    return Status();
  }

  files::FileOps& ops_;
  Layout& layout_;
  std::vector<std::pair<std::string, std::string>> ancestors_;  // id, path
};

bool ByPath(const LayoutEntry& a, const LayoutEntry& b) { return a.path < b.path; }

void AppendNumber(uint64_t value, std::string* out) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out->append(digits, end);
}

// Whether JSON writes `text` as it is between its quotes: nothing in it to
// escape (the library escapes the rest).
bool NeedsNoEscapes(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
  });
}

// A string as JSON writes it: quoted, with only what must be escaped.
void AppendQuoted(const std::string& text, std::string* out) {
  if (!NeedsNoEscapes(text)) {
    *out += nlohmann::json(text).dump();
    return;
  }
  *out += '"';
  *out += text;
  *out += '"';
}

// nlohmann's message without its "[json.exception.parse_error.101] " tag.
std::string ParseProblem(const nlohmann::json::exception& error) {
  const std::string what = error.what();
  const size_t end = what.find("] ");
  return end == std::string::npos ? what : what.substr(end + 2);
}

}  // namespace

Status ListPackage(files::FileOps& ops, const std::string& root, Layout* layout) {
  layout->clear();  // keeping the room it has
  Walk walk(ops, layout);
  const Status status = walk.Root(root);
  if (!status.Ok()) return status;
  // Bytes as unsigned, which std::string compares them as.
  std::sort(layout->begin(), layout->end(), ByPath);
  return Status();
}

void WriteLayoutText(const Layout& layout,
                     const std::function<void(const char* data, size_t size)>& sink) {
  constexpr size_t kPiece = 64 * 1024;
  std::string text;
  text.reserve(kPiece + 4096);
  if (layout.empty()) text += "{\n  \"content\": []\n}\n";
  if (!layout.empty()) text += "{\n  \"content\": [\n";
  for (size_t i = 0; i < layout.size(); ++i) {
    const LayoutEntry& entry = layout[i];
    text += "    {\n      \"path\": ";
    AppendQuoted(entry.path, &text);
    text += ",\n      \"size\": ";
    AppendNumber(entry.size, &text);
    text += ",\n      \"date\": ";
    AppendNumber(entry.date, &text);
    text += i + 1 < layout.size() ? "\n    },\n" : "\n    }\n  ]\n}\n";
    if (text.size() >= kPiece) {
      sink(text.data(), text.size());
      text.clear();
    }
  }
  if (!text.empty()) sink(text.data(), text.size());
}

std::string LayoutText(const Layout& layout) {
  std::string text;
  WriteLayoutText(layout, [&](const char* data, size_t size) { text.append(data, size); });
  return text;
}

Status ParseLayout(const std::string& path, const std::string& text, Layout* layout) {
  layout->clear();
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    return Status::Corruption(path + ": is not valid JSON (" + ParseProblem(error) + ")");
  }
  const auto content = document.is_object() ? document.find("content") : document.end();
  if (!document.is_object() || content == document.end() || !content->is_array()) {
    return Status::Corruption(path + ": has no \"content\" list");
  }
  for (const nlohmann::json& item : *content) {
    const auto name = item.is_object() ? item.find("path") : item.end();
    const auto size = item.is_object() ? item.find("size") : item.end();
    const auto date = item.is_object() ? item.find("date") : item.end();
    if (!item.is_object() || name == item.end() || !name->is_string() || size == item.end() ||
        !size->is_number_unsigned()) {
      return Status::Corruption(path + ": entry " + std::to_string(layout->size() + 1) +
                                " of \"content\" has no \"path\" and \"size\"");
    }
    const uint64_t when =
        date != item.end() && date->is_number_unsigned() ? date->get<uint64_t>() : 0;
    layout->push_back(LayoutEntry{name->get<std::string>(), size->get<uint64_t>(), when});
  }
  return Status();
}

std::vector<LayoutChange> CompareLayouts(const Layout& before, const Layout& now, bool sizesOnly) {
  Layout old = before;
  std::stable_sort(old.begin(), old.end(), ByPath);
  std::vector<LayoutChange> changes;
  auto a = old.begin();
  auto b = now.begin();
  while (a != old.end() || b != now.end()) {
    if (b == now.end() || (a != old.end() && a->path < b->path)) {
      changes.push_back({LayoutChange::Kind::kLost, a->path, a->size, 0});
      ++a;
    } else if (a == old.end() || b->path < a->path) {
      changes.push_back({LayoutChange::Kind::kGained, b->path, 0, b->size});
      ++b;
    } else {
      if (a->size != b->size || (!sizesOnly && a->date != b->date)) {
        changes.push_back({LayoutChange::Kind::kChanged, b->path, a->size, b->size});
      }
      ++a;
      ++b;
    }
  }
  return changes;
}

}  // namespace package
