#include "merge/livery_check.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "merge/line_scan.h"
#include "merge/merge.h"
#include "merge/merge_engine.h"

namespace merge {
namespace {

constexpr std::string_view kBlanks = " \t";
// A line is looked at up to this many bytes: enough for any name, title or
// folder, and the head may be of any size.
constexpr size_t kLineKept = 1024;

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The number of a livery's section name, "fltsim." and decimal digits.
bool LiveryNumber(std::string_view name, uint64_t* number) {
  constexpr std::string_view kPrefix = "fltsim.";
  constexpr size_t kMostDigits = 9;
  const std::string_view digits = name.substr(std::min(name.size(), kPrefix.size()));
  if (!EqualsNoCase(name.substr(0, kPrefix.size()), kPrefix) || digits.empty() ||
      digits.size() > kMostDigits) {
    return false;
  }
  *number = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return false;
    *number = *number * 10 + static_cast<uint64_t>(digit - '0');
  }
  return true;
}

bool IsBlank(char byte) { return byte == ' ' || byte == '\t'; }

std::string Name(const Livery& livery) { return "[" + livery.section + "]"; }

// Sections are read from number 0 up to the first number missing.
std::vector<Finding> FirstUnread(const std::map<uint64_t, const Livery*>& byNumber) {
  uint64_t expected = 0;
  for (const auto& [number, livery] : byNumber) {
    if (number != expected) {
      return {{livery->line, Name(*livery) + " is never read, nor any livery numbered after it: " +
                                 "there is no [fltsim." + std::to_string(expected) + "]"}};
    }
    ++expected;
  }
  return {};
}

}  // namespace

void LiveryReader::Line(uint64_t number, std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    const std::string_view name =
        close == std::string_view::npos ? std::string_view() : Trim(text.substr(1, close - 1));
    uint64_t livery = 0;
    inLivery_ = LiveryNumber(name, &livery);
    if (inLivery_) {
      liveries_.emplace_back();
      liveries_.back().line = number;
      liveries_.back().section = name;
      liveries_.back().number = livery;
    }
    return;
  }
  const size_t equals = text.find('=');
  if (inLivery_ && equals != std::string_view::npos) {
    Key(number, Trim(text.substr(0, equals)), Trim(text.substr(equals + 1)));
  }
}

void LiveryReader::Key(uint64_t number, std::string_view key, std::string_view value) {
  Livery& livery = liveries_.back();
  if (EqualsNoCase(key, "title") && !livery.hasTitle) {
    livery.hasTitle = true;
    livery.title = value;
  } else if (EqualsNoCase(key, "texture") && !livery.hasTexture) {
    livery.hasTexture = true;
    livery.texture = value;
    livery.textureLine = number;
  }
}

files::Status LiveryScan::Read(char*, size_t, size_t*) {
  return files::Status::Failed("not readable");
}

files::Status LiveryScan::Write(const char* data, size_t size) {
  const char* const end = data + size;
  while (data < end) data = collecting_ ? Collect(data, end) : SkipToSection(data, end);
  return files::Status();
}

files::Status LiveryScan::Close() {
  if (collecting_) EndLine();
  collecting_ = false;
  return files::Status();
}

// Keeps the line's bytes up to its LF; returns where the scan goes on.
// Blanks ahead of the text are not kept, so any number of them leaves room.
const char* LiveryScan::Collect(const char* from, const char* end) {
  const char* lf = static_cast<const char*>(std::memchr(from, '\n', end - from));
  if (line_.empty()) from = std::find_if_not(from, lf != nullptr ? lf : end, IsBlank);
  const size_t count = static_cast<size_t>((lf != nullptr ? lf : end) - from);
  line_.append(from, std::min(count, kLineKept - std::min(kLineKept, line_.size())));
  if (lf == nullptr) return end;
  EndLine();
  return lf + 1;
}

// Whether only blanks stand between the line's start and `at`, looking back
// no further than `from` (where the line under way is as blanksOnly_ says).
bool LiveryScan::OnlyBlanksBefore(const char* from, const char* at) const {
  while (at > from && IsBlank(at[-1])) --at;
  return at > from ? at[-1] == '\n' : blanksOnly_;
}

// Passes over lines that cannot start a section, to the next '[' that
// begins a line after blanks; returns where the scan goes on.
const char* LiveryScan::SkipToSection(const char* from, const char* end) {
  for (const char* next = from; next < end; ++next) {
    next = static_cast<const char*>(std::memchr(next, '[', end - next));
    if (next == nullptr) break;
    if (OnlyBlanksBefore(from, next)) {
      number_ += CountLineEnds(from, static_cast<size_t>(next - from));
      collecting_ = true;
      return next;
    }
  }
  blanksOnly_ = OnlyBlanksBefore(from, end);
  number_ += CountLineEnds(from, static_cast<size_t>(end - from));
  return end;
}

// The input's own CRs are gone, so a CR at the end is the one the merge
// writes before each LF.
void LiveryScan::EndLine() {
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  reader_.Line(number_++, line_);
  line_.clear();
  collecting_ = reader_.InLivery();
  blanksOnly_ = true;
}

std::vector<Finding> FindLiveryFaults(
    const std::vector<Livery>& liveries,
    const std::function<bool(const std::string& folder)>& textureFolderExists) {
  std::vector<Finding> findings;
  std::map<uint64_t, const Livery*> byNumber;
  for (const Livery& livery : liveries) {
    const auto [first, isFirst] = byNumber.emplace(livery.number, &livery);
    if (!isFirst) {
      findings.push_back({livery.line, Name(livery) + " has the same number as " +
                                           Name(*first->second) + " at line " +
                                           std::to_string(first->second->line) +
                                           "; the simulator reads only one of them"});
    }
    if (!livery.hasTitle) findings.push_back({livery.line, Name(livery) + " has no title= line"});
    const std::string folder = "texture." + livery.texture;
    if (!livery.texture.empty() && !textureFolderExists(folder)) {
      findings.push_back({livery.textureLine, "texture=" + livery.texture +
                                                  ": there is no folder " + folder +
                                                  " beside aircraft.cfg"});
    }
  }
  for (Finding& unread : FirstUnread(byNumber)) findings.push_back(std::move(unread));
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return findings;
}

std::string DescribeLivery(const Livery& livery) {
  std::string line = Name(livery) + (livery.hasTitle ? " \"" + livery.title + "\"" : " (no title)");
  return line +
         (livery.texture.empty() ? " with the base textures" : " with texture." + livery.texture);
}

std::vector<Finding> FindLiveryFaults(const std::vector<Livery>& liveries,
                                      const ConfigFileSet& files, files::FileOps& ops) {
  return FindLiveryFaults(liveries, [&](const std::string& folder) {
    files::FileInfo info;
    const files::Status status = ops.Inspect(files.ExeDir + folder, &info);
    return status.Ok() && info.kind == files::FileInfo::Kind::kFolder;
  });
}

LiveryCheck CheckLiveries(const ConfigFileSet& files, files::FileOps& ops) {
  LiveryCheck check;
  const auto problem = [&](const char* action, const files::Status& status) {
    check.error =
        MergeOutcome{MergeStatus::ReadFailed, files.AircraftCfgPath, action, status.Cause(), ""}
            .Describe();
    return check;
  };
  const MergeOutcome room = CheckPathRoom(files);
  if (!room.Rebuilt()) {
    check.error = room.Describe();
    return check;
  }
  std::unique_ptr<files::File> aircraft;
  const files::Status opened = ops.OpenForReading(files.AircraftCfgPath, &aircraft);
  if (!opened.Ok()) return problem("could not be opened", opened);
  LiveryScan scan;
  TextReader in(*aircraft);
  TextWriter out(&scan);
  CopyHead(in, out);
  out.Flush();
  scan.Close();
  if (in.Failed()) return problem("could not be read", in.Error());
  const files::Status closed = aircraft->Close();
  if (!closed.Ok()) return problem("could not be closed", closed);
  check.liveries = scan.Liveries();
  check.findings = FindLiveryFaults(check.liveries, files, ops);
  return check;
}

}  // namespace merge
