/*
 * Turns a list of liveries into findings sorted by file and line. CheckLiveries() reads
 * aircraft.cfg and passes its liveries to FindLiveryFaults(), which has TextureFolders look up the
 * folders and then runs a FaultFinder over the list. The finder remembers the numbers and titles
 * seen so far, so the order of the list decides which of two equal liveries is reported.
 * FirstUnread() needs all the numbers and so follows the last livery; Findings() comes last, as it
 * moves the result out. The finder points into the caller's liveries, which have to outlive it.
 */
#include "livery/livery_check.h"

#include <algorithm>
#include <map>
#include <utility>

#include "livery/cfg_text.h"
#include "merge/merge.h"

namespace merge {
namespace {

using Kind = Finding::Kind;

std::string Name(const Livery& livery) { return "[" + livery.section + "]"; }

// Where another livery stands, seen from a line of `here`.
std::string At(const Livery& other, Source here) {
  const std::string line = "line " + std::to_string(other.line);
  return other.source == here ? line : line + " of " + FileName(other.source);
}

// A texture= value that cannot be the end of a folder's name beside
// aircraft.cfg: it would lead elsewhere, or be cut short.
bool NamesNoFolder(const std::string& texture) {
  // The length 3 is given because the set holds a NUL byte, at which a plain literal would end.
  return texture.find_first_of(std::string("/\\\0", 3)) != std::string::npos ||
         texture.find("..") != std::string::npos;
}

// What the line that counts the unlisted findings of a kind calls them.
const char* KindInPlural(Kind kind) {
  switch (kind) {
    case Kind::kSameNumber:
      return "livery sections with a number used before";
    case Kind::kUnreadNumber:
      return "livery sections with a number the simulator cannot read";
    case Kind::kNoTitle:
      return "livery sections without a title= line";
    case Kind::kSameTitle:
      return "livery sections with a title used before";
    case Kind::kNoFolder:
      return "texture= values without their folder";
    case Kind::kNoFolderName:
      return "texture= values that name no folder";
    default:
      return "findings";
  }
}

// Goes through the liveries in their order, one rule after another.
class FaultFinder {
 public:
  explicit FaultFinder(const FolderExists& folderExists) : folderExists_(folderExists) {}

  // Findings on the same line keep the order of these calls, since the final sort is stable.
  void CheckLivery(const Livery& livery) {
    Number(livery);
    Title(livery);
    Texture(livery);
  }

  // Sections are read from number 0 up to the first number missing.
  void FirstUnread() {
    // The map is sorted by number and holds no number twice, so the first step that differs from
    // the count is the gap: with 0, 1 and 3, the count is 2 when 3 comes up, and [fltsim.2] is
    // named as missing. One finding is enough, as it covers the liveries after it.
    uint64_t expected = 0;
    for (const auto& [number, livery] : byNumber_) {
      if (number != expected) {
        return Add(*livery, livery->line, Kind::kOther,
                   Name(*livery) + " is never read, nor any livery numbered after it: " +
                       "there is no [fltsim." + std::to_string(expected) + "]");
      }
      ++expected;
    }
  }

  // The findings, with one line for each kind that had more than
  // kShownPerKind, in order of file and line.
  std::vector<Finding> Findings(std::vector<Finding> unchecked) {
    for (const auto& [kind, more] : unlisted_) {
      findings_.push_back({more.source, more.line,
                           std::to_string(more.count) + " more " + KindInPlural(kind) +
                               ", from this line on, are not listed",
                           Kind::kOther});
    }
    // These go in directly, so they do not count towards kShownPerKind.
    for (Finding& finding : unchecked) findings_.push_back(std::move(finding));
    std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
      return std::make_pair(a.source, a.line) < std::make_pair(b.source, b.line);
    });
    return std::move(findings_);
  }

 private:
  struct Unlisted {
    Source source;
    uint64_t line;  // of the first
    uint64_t count;
  };

  // The liveries come in the order of their files and lines, so the first
  // findings of a kind are the ones listed; the rest are only counted.
  void Add(const Livery& livery, uint64_t line, Kind kind, std::string message) {
    // kOther is neither counted nor limited. Of 13 findings of another kind, 10 are listed; the
    // 11th makes the entry, whose line stays because emplace() keeps what is there, and the count
    // ends at 3.
    if (kind != Kind::kOther && ++listed_[kind] > kShownPerKind) {
      const auto [more, isFirst] = unlisted_.emplace(kind, Unlisted{livery.source, line, 0});
      ++more->second.count;
      return;
    }
    findings_.push_back({livery.source, line, std::move(message), kind});
  }

  void Number(const Livery& livery) {
    if (!livery.readable) {
      // substr() throws when its start is past the end, so a section shorter than the prefix gives
      // an empty number instead.
      const std::string number =
          livery.section.substr(std::min(kLiveryPrefix.size(), livery.section.size()));
      return Add(livery, livery.line, Kind::kUnreadNumber,
                 Name(livery) + " is never read: \"" + number +
                     "\" is not a livery number (0, 1, 2, ...)");
    }
    // The first livery stays in the map, so a third with the same number is compared with the
    // first, not the second. An unreadable number never gets here and cannot fill a gap for
    // FirstUnread().
    const auto [first, isFirst] = byNumber_.emplace(livery.number, &livery);
    if (isFirst) return;
    Add(livery, livery.line, Kind::kSameNumber,
        Name(livery) + " has the same number as " + Name(*first->second) + " at " +
            At(*first->second, livery.source) + "; the simulator reads only one of them");
  }

  // Titles that differ only in case are the same to the simulator's lists.
  void Title(const Livery& livery) {
    if (!livery.hasTitle) {
      return Add(livery, livery.line, Kind::kNoTitle, Name(livery) + " has no title= line");
    }
    // Titles are compared by titleKey, while the message quotes the title itself. Liveries without
    // a title have returned above, so two of them are not reported as equal.
    const auto [first, isFirst] = byTitle_.emplace(livery.titleKey, &livery);
    if (isFirst) return;
    Add(livery, livery.line, Kind::kSameTitle,
        Name(livery) + " \"" + livery.title + "\" has the same title as " + Name(*first->second) +
            " at " + At(*first->second, livery.source) +
            "; the simulator reaches only one of them");
  }

  void Texture(const Livery& livery) {
    if (livery.texture.empty()) return;
    const std::string folder = "texture." + livery.texture;
    // Asked before the folder is, because LookUp() skips such values and they would otherwise be
    // reported as a missing folder. Both findings stand at the texture= line, not at the
    // section's.
    if (NamesNoFolder(livery.texture)) {
      Add(livery, livery.textureLine, Kind::kNoFolderName,
          "texture=" + livery.texture + ": names no folder beside aircraft.cfg" +
              " (a folder's name holds no /, \\, .. or NUL byte)");
    } else if (!folderExists_(livery.texture)) {
      Add(livery, livery.textureLine, Kind::kNoFolder,
          "texture=" + livery.texture + ": there is no folder " + folder + " beside aircraft.cfg");
    }
  }

  // Held by reference, so the function has to outlive the finder.
  const FolderExists& folderExists_;
  // The first livery of each readable number, in rising order, which FirstUnread() relies on.
  std::map<uint64_t, const Livery*> byNumber_;
  std::map<uint64_t, const Livery*> byTitle_;
  std::vector<Finding> findings_;
  // Findings of each kind so far, those past the limit included.
  std::map<Kind, uint64_t> listed_;
  std::map<Kind, Unlisted> unlisted_;
};

}  // namespace

const char* FileName(Source source) {
  return source == Source::kCore ? "core.cfg" : "aircraft.cfg";
}

// A name that cannot be inspected counts as no folder, as does a file of that name. The name is
// appended as it is, so exeDir_ has to be empty or end in a separator.
bool TextureFolders::IsFolder(const std::string& name) {
  files::FileInfo info;
  const Status status = ops_.Inspect(exeDir_ + name, &info);
  return status.Ok() && info.kind == files::FileInfo::Kind::kFolder;
}

// found_ takes the texture values as the file spells them, not the folders' names, because
// Exists() is asked with those values.
void TextureFolders::LookUp(const LiveryRefs& liveries) {
  std::map<std::string, std::vector<std::string>> unfound;  // by folded name
  std::set<std::string> asked;
  for (const Livery* livery : liveries) {
    const std::string& texture = livery->texture;
    // Each different value is looked up once, however many liveries share it.
    if (texture.empty() || NamesNoFolder(texture) || !asked.insert(texture).second) continue;
    const std::string name = "texture." + TextOf(texture);
    if (IsFolder(name)) {
      found_.insert(texture);
    } else if (!FileSystemIgnoresCase()) {
      // Several spellings can wait under one key: "Red" and "RED" both go to "TEXTURE.RED", and a
      // folder texture.red then finds both.
      unfound[FoldCase(name)].push_back(texture);
    }
  }
  if (unfound.empty()) return;
  ops_.ListFolder(exeDir_, [&](const std::string& name) {
    const auto match = unfound.find(FoldCase(name));
    // The listing may name a plain file too; the entry then stays for a folder whose name differs
    // only in case.
    if (match == unfound.end() || !IsFolder(name)) return;
    found_.insert(match->second.begin(), match->second.end());
    // Done last, since it ends the life of `match`; further folders with this folded name are then
    // passed over.
    unfound.erase(match);
  });
}

std::vector<Finding> FindLiveryFaults(const LiveryRefs& liveries, const FolderExists& folderExists,
                                      std::vector<Finding> unchecked) {
  FaultFinder finder(folderExists);
  for (const Livery* livery : liveries) finder.CheckLivery(*livery);
  finder.FirstUnread();
  return finder.Findings(std::move(unchecked));
}

std::vector<Finding> NotChecked(Source source, uint64_t line, uint64_t count) {
  if (count == 0) return {};
  return {{source, line,
           std::to_string(count) + " more livery sections, from this line on, were not checked: " +
               "only the first " + std::to_string(kMostLiveries) + " of a file are",
           Kind::kOther}};
}

std::string DescribeLivery(const Livery& livery) {
  std::string line = Name(livery) + (livery.hasTitle ? " \"" + livery.title + "\"" : " (no title)");
  line += livery.texture.empty() ? " with the base textures" : " with texture." + livery.texture;
  if (!livery.renumberedFrom.empty()) {
    line += ", carried over";
    // A livery that kept its number says only "carried over"; one moved from fltsim.0 to fltsim.3
    // adds "from [fltsim.0]".
    if (livery.renumberedFrom != livery.section) line += " from [" + livery.renumberedFrom + "]";
  }
  return line;
}

std::vector<Finding> FindLiveryFaults(const LiveryRefs& liveries, const ConfigFileSet& files,
                                      files::FileOps& ops, std::vector<Finding> unchecked) {
  TextureFolders folders(ops, files.ExeDir);
  // Has to run before the check, as Exists() only consults what was found here.
  folders.LookUp(liveries);
  return FindLiveryFaults(
      liveries, [&](const std::string& texture) { return folders.Exists(texture); },
      std::move(unchecked));
}

LiveryCheck CheckLiveries(const ConfigFileSet& files, files::FileOps& ops) {
  LiveryCheck check;
  check.status = CheckPathRoom(files);
  if (!check.status.Ok()) return check;
  LiveryReader reader;
  check.status = ReadLiveries(files.AircraftCfgPath, ops, reader);
  if (!check.status.Ok()) return check;
  // RefsTo() points into the reader's liveries, so the findings are made before those are moved
  // out below.
  check.findings = FindLiveryFaults(
      RefsTo(reader.Liveries()), files, ops,
      NotChecked(Source::kAircraft, reader.FirstMoreLine(), reader.MoreLiveries()));
  check.liveries = std::move(reader.Liveries());
  return check;
}

}  // namespace merge
