// The liveries of aircraft.cfg (or core.cfg) as the simulators read them:
// every [fltsim.N] section, in any case and wherever it stands, with its
// title= and texture= values. One reader serves every livery feature: the
// check, the merge's warnings and --keep-liveries, and the changes that
// replace or remove one livery section by its extent.
//
// A file may be of any size and hold anything, so what is kept is bounded:
// the first kMostLiveries sections in detail (a few hundred bytes each),
// the rest only counted. The lines come from the line source (line_source.h),
// with their offsets in the file's own bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_ops.h"
#include "merge/line_source.h"

namespace merge {

// What a livery's section name begins with, in any case: "[fltsim.N]".
constexpr std::string_view kLiveryPrefix = "fltsim.";
// How many livery sections of one file are kept in detail.
constexpr size_t kMostLiveries = 1024;
// How much of a title is kept to be shown; titles are compared by their
// fingerprints, made of all of them.
constexpr size_t kTitleShown = 64;
// The longest texture= value kept: a folder's name has at most 255
// characters, of up to 3 bytes each in UTF-8.
constexpr size_t kTextureKept = 765;

// The file a livery's lines are in.
enum class Source { kAircraft, kCore };

struct Livery {
  uint64_t line = 0;      // the line of its section name
  uint64_t lastLine = 0;  // its last line that is not blank, before the next section
  uint64_t begin = 0;     // the offset of its first line in the file
  uint64_t end = 0;       // the offset just past its last line's line end
  std::string section;    // the name as written, e.g. "FLTSIM.1"
  bool readable = false;  // the simulator reads its number: decimal digits up to 2^31 - 1
  uint64_t number = 0;
  bool hasTitle = false;
  std::string title;        // its first kTitleShown bytes, for people
  std::string titleText;    // all of it as text (TextOf), to find a livery by
  uint64_t titleKey = 0;    // fingerprint of its text without regard to case
  uint64_t exactTitle = 0;  // fingerprint of its text as it is
  bool hasTexture = false;
  std::string texture;  // empty: the aircraft's base textures
  uint64_t textureLine = 0;
  Source source = Source::kAircraft;
  std::string renumberedFrom;  // its name before --keep-liveries renumbered it
};

// `livery`'s section name with `number` in place of its own, the prefix
// spelled as it is: "FLTSIM.3".
inline std::string SectionNumbered(const Livery& livery, const std::string& number) {
  return livery.section.substr(0, kLiveryPrefix.size()) + number;
}

// Liveries kept elsewhere, in an order of their own (that of a merge's
// result, say).
using LiveryRefs = std::vector<const Livery*>;
LiveryRefs RefsTo(const std::vector<Livery>& liveries);

// Reads liveries from the lines of a text, one line at a time. Section and
// key names compare as the simulators compare them: without regard to case,
// with blanks or tabs around the name and around '='. The first title= or
// texture= of a section is the one that counts; values are read by ValueOf().
class LiveryReader {
 public:
  // One line, without its line end. `begin` is the offset of its first byte
  // and `end` that just past its line end.
  void Line(uint64_t number, std::string_view text, uint64_t begin, uint64_t end);
  // The text has ended.
  void Close();

  const std::vector<Livery>& Liveries() const { return liveries_; }
  std::vector<Livery>& Liveries() { return liveries_; }
  // The livery sections after the first kMostLiveries: how many, and the
  // line of the first of them.
  uint64_t MoreLiveries() const { return more_; }
  uint64_t FirstMoreLine() const { return firstMoreLine_; }
  // Whether the lines that follow belong to a livery's section.
  bool InLivery() const { return inLivery_; }

 private:
  void Section(uint64_t number, std::string_view text, uint64_t begin, uint64_t end);
  void Key(uint64_t number, std::string_view key, std::string_view value);
  void EndLivery();

  std::vector<Livery> liveries_;
  uint64_t more_ = 0;
  uint64_t firstMoreLine_ = 0;
  bool inLivery_ = false;  // the last section name was a livery's
  bool keeping_ = false;   // ... and that livery is kept in detail
  uint64_t lastLine_ = 0;  // the livery's last line that is not blank so far
  uint64_t lastEnd_ = 0;   // and the offset past it
};

// Where the merge ends the head of a file, for what a merge keeps of its
// liveries: the first Liveries() of the reader stand in the head.
struct HeadEnd {
  bool stopped = false;    // a line ended the head
  uint64_t line = 0;       // that line
  size_t liveries = 0;     // the liveries kept in detail ahead of it
  uint64_t more = 0;       // and those only counted
  bool empty = true;       // nothing stands ahead of it
  bool inLine = false;     // it ends inside a line (254 bytes on, or more)
  bool blankLine = false;  // its last line is empty
};

// Reads the liveries of `source` to its end into `reader`. Only the lines
// that may begin a livery's section and the lines of a livery's section are
// looked at. With `head`, the head ends where the merge ends it: the section
// under way ends there, and `head` says where.
void ReadLiveries(LineSource& source, LiveryReader& reader, HeadEnd* head = nullptr);

// The same on the whole of `path`: success, or the failed step on `path`.
Status ReadLiveries(const std::string& path, files::FileOps& ops, LiveryReader& reader,
                    HeadEnd* head = nullptr);

}  // namespace merge
