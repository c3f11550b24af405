// --add and --remove case by case, each with the exact bytes of the result,
// and an add undone by its remove; every file operation failing in turn;
// and what they refuse.
#include "livery/livery_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/file_ops_filter.h"
#include "files/testing/fault_file_ops.h"
#include "files/testing/memory_file_ops.h"
#include "files/testing/test_folder.h"
#include "merge/testing/failed_step.h"

namespace merge {
namespace {

using files::MemoryFileOps;
using files::TestFolder;
using Kind = LiveryChange::Kind;

// The folder ends in a slash because it is put straight before the file names: the refusals below
// expect messages that begin with "plane/aircraft.cfg", and the texture test puts its folder under
// "plane/". MemoryFileOps holds all of it, so nothing is read from disk.
const ConfigFileSet kFiles = ConfigFileSetIn("plane/");
const std::string kLiveryPath = "polar.cfg";

// The older generation: liveries ahead of [General], CR LF.
const std::string kOlder =
    "[fltsim.0]\r\ntitle=Factory\r\ntexture=factory\r\n\r\n"
    "[fltsim.1]\r\ntitle=Nordvik\r\n\r\n"
    "[fltsim.2]\r\ntitle=Coastwatch\r\n\r\n"
    "[General]\r\natc_type=HALVARD\r\n";
// The newer generation: liveries after [GENERAL], LF, no line end at the end.
const std::string kNewer =
    "\xEF\xBB\xBF[VERSION]\nmajor = 1\n\n[GENERAL]\natc_type = \"HALVARD\"\n\n"
    "[FLTSIM.0]\ntitle = \"Factory\" ; the name\n\n[FLTSIM.1]\ntitle = \"Nordvik\"";
// A livery as an author writes it: any number, LF.
const std::string kPolar = "[fltsim.7]\ntitle=Polar\ntexture=polar\n";
// The same livery as kPolar, spelled just as an add of kPolar to kOlder leaves it there: CR LF and
// number 3. As input to an add, its number and line ends must not matter: the case on kNewer below
// turns it into [fltsim.2] with LF.
const std::string kPolarCrLf = "[fltsim.3]\r\ntitle=Polar\r\ntexture=polar\r\n";

// One edit and what it must give. `title` counts only when `livery` is empty, and `result` is the
// text after the real run; the dry run must leave `aircraft` as it is, yet report the same
// `changes`.
struct EditCase {
  const char* name;
  std::string aircraft;
  std::string livery;  // --add this file's text; empty: --remove `title`
  std::string title;
  std::string result;
  std::vector<std::string> changes;  // "KIND LINE [SECTION] TITLE", in order
};

// GoogleTest finds this overload through the argument's type, so it has to stay in the namespace
// of EditCase. Without it a failing case would be printed as the raw bytes of the struct instead
// of by its name.
void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

// The switch has no default, so that a compiler that warns of unhandled enumerators points here
// when a Kind is added. The return after it serves only a value that is none of the enumerators.
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kAdded:
      return "added";
    case Kind::kReplaced:
      return "replaced";
    case Kind::kAlreadyThere:
      return "there";
    case Kind::kRemoved:
      return "removed";
    case Kind::kRenumbered:
      return "renumbered";
  }
  return "?";
}

// Keeps the order of the report, which for an add is that of the sections in the livery file and
// for a remove is the removed livery, then the renumbered ones in file order. `oldSection` and
// `sourceLine` are left out, so no case in the table checks them.
std::vector<std::string> Changes(const EditReport& report) {
  std::vector<std::string> changes;
  for (const LiveryChange& change : report.changes) {
    changes.push_back(std::string(KindName(change.kind)) + " " + std::to_string(change.line) +
                      " [" + change.section + "] " + change.title);
  }
  return changes;
}

// An empty `livery` means a remove, so this table cannot express an add of an empty livery file.
// The refusals further down use another rule to choose.
EditReport Edit(const EditCase& c, files::FileOps& ops, bool dryRun = false) {
  EditOptions options;
  options.dryRun = dryRun;
  return c.livery.empty() ? RemoveLivery(kFiles, c.title, ops, options)
                          : AddLiveries(kFiles, kLiveryPath, ops, options);
}

const EditCase kEditCases[] = {
    {"add after the last livery, ahead of [General]",
     kOlder,
     kPolar,
     "",
     "[fltsim.0]\r\ntitle=Factory\r\ntexture=factory\r\n\r\n"
     "[fltsim.1]\r\ntitle=Nordvik\r\n\r\n"
     "[fltsim.2]\r\ntitle=Coastwatch\r\n\r\n"
     "[fltsim.3]\r\ntitle=Polar\r\ntexture=polar\r\n\r\n"
     "[General]\r\natc_type=HALVARD\r\n",
     {"added 11 [fltsim.3] Polar"}},
    {"add after the liveries after [GENERAL], LF, no last line end",
     kNewer,
     kPolarCrLf,
     "",
     kNewer + "\n\n[fltsim.2]\ntitle=Polar\ntexture=polar",
     {"added 13 [fltsim.2] Polar"}},
    {"add to a file without liveries: ahead of [General]",
     "[VERSION]\r\nmajor=1\r\n\r\n[General]\r\natc_type=X\r\n",
     kPolar,
     "",
     "[VERSION]\r\nmajor=1\r\n\r\n[fltsim.0]\r\ntitle=Polar\r\ntexture=polar\r\n\r\n"
     "[General]\r\natc_type=X\r\n",
     {"added 4 [fltsim.0] Polar"}},
    {"add to a file that begins with [General], LF",
     "[General]\natc_type=X\n",
     kPolar,
     "",
     "[fltsim.0]\ntitle=Polar\ntexture=polar\n\n[General]\natc_type=X\n",
     {"added 1 [fltsim.0] Polar"}},
    // Where the head ends as the merge finds it, which keeps what is added.
    {"add to a file without liveries whose [General] follows a byte order mark, which the merge "
     "reads as text: after the last line",
     "\xEF\xBB\xBF[General]\r\natc_type=X\r\n",
     kPolar,
     "",
     "\xEF\xBB\xBF[General]\r\natc_type=X\r\n[fltsim.0]\r\ntitle=Polar\r\ntexture=polar\r\n",
     {"added 3 [fltsim.0] Polar"}},
    {"add to a file without liveries whose [General] begins the second piece of a long line: "
     "ahead of that line",
     "[VERSION]\r\n\r\n" + std::string(254, 'x') + "[General]\r\natc_type=X\r\n",
     kPolar,
     "",
     "[VERSION]\r\n\r\n[fltsim.0]\r\ntitle=Polar\r\ntexture=polar\r\n\r\n" + std::string(254, 'x') +
         "[General]\r\natc_type=X\r\n",
     {"added 3 [fltsim.0] Polar"}},
    {"add where sections stand without blank lines, numbers with a gap",
     "[fltsim.0]\r\ntitle=A\r\n[fltsim.2]\r\ntitle=C\r\n[General]\r\n",
     kPolar,
     "",
     "[fltsim.0]\r\ntitle=A\r\n[fltsim.2]\r\ntitle=C\r\n[fltsim.1]\r\ntitle=Polar\r\n"
     "texture=polar\r\n[General]\r\n",
     {"added 5 [fltsim.1] Polar"}},
    {"a title already there, in another case: replaced in place under its number",
     kOlder,
     "[FLTSIM.9]\ntitle = NORDVIK ; new\ntexture=nordvik\n",
     "",
     "[fltsim.0]\r\ntitle=Factory\r\ntexture=factory\r\n\r\n"
     "[FLTSIM.1]\r\ntitle = NORDVIK ; new\r\ntexture=nordvik\r\n\r\n"
     "[fltsim.2]\r\ntitle=Coastwatch\r\n\r\n"
     "[General]\r\natc_type=HALVARD\r\n",
     {"replaced 5 [FLTSIM.1] NORDVIK"}},
    {"several sections: one replaced, two added in their order",
     kNewer,
     "; the package's liveries\n[fltsim.0]\ntitle=Polar\n\n[fltsim.1]\r\ntitle=\"Factory\"\r\n"
     "texture=f\r\n\n[fltsim.5]\ntitle=Tern\n",
     "",
     "\xEF\xBB\xBF[VERSION]\nmajor = 1\n\n[GENERAL]\natc_type = \"HALVARD\"\n\n"
     "[fltsim.0]\ntitle=\"Factory\"\ntexture=f\n\n[FLTSIM.1]\ntitle = \"Nordvik\"\n\n"
     "[fltsim.2]\ntitle=Polar\n\n[fltsim.3]\ntitle=Tern",
     {"added 14 [fltsim.2] Polar", "replaced 7 [fltsim.0] Factory", "added 17 [fltsim.3] Tern"}},
    {"remove the first: the others move down",
     kOlder,
     "",
     "Factory",
     "[fltsim.0]\r\ntitle=Nordvik\r\n\r\n[fltsim.1]\r\ntitle=Coastwatch\r\n\r\n"
     "[General]\r\natc_type=HALVARD\r\n",
     {"removed 1 [fltsim.0] Factory", "renumbered 5 [fltsim.0] Nordvik",
      "renumbered 8 [fltsim.1] Coastwatch"}},
    {"remove a middle one, by its title in another case",
     kOlder,
     "",
     " nordVIK ",
     "[fltsim.0]\r\ntitle=Factory\r\ntexture=factory\r\n\r\n"
     "[fltsim.1]\r\ntitle=Coastwatch\r\n\r\n[General]\r\natc_type=HALVARD\r\n",
     {"removed 5 [fltsim.1] Nordvik", "renumbered 8 [fltsim.1] Coastwatch"}},
    {"remove the last",
     kOlder,
     "",
     "Coastwatch",
     "[fltsim.0]\r\ntitle=Factory\r\ntexture=factory\r\n\r\n"
     "[fltsim.1]\r\ntitle=Nordvik\r\n\r\n[General]\r\natc_type=HALVARD\r\n",
     {"removed 8 [fltsim.2] Coastwatch"}},
    {"remove the last, which has no line end",
     kNewer,
     "",
     "Nordvik",
     "\xEF\xBB\xBF[VERSION]\nmajor = 1\n\n[GENERAL]\natc_type = \"HALVARD\"\n\n"
     "[FLTSIM.0]\ntitle = \"Factory\" ; the name",
     {"removed 10 [FLTSIM.1] Nordvik"}},
    {"remove one of several blank lines apart: one blank line goes with it, the others stay",
     "[fltsim.0]\r\ntitle=A\r\n\r\n\r\n[fltsim.1]\r\ntitle=B\r\n\r\n\r\n\r\n[fltsim.2]\r\ntitle="
     "C\r\n",
     "",
     "B",
     "[fltsim.0]\r\ntitle=A\r\n\r\n\r\n\r\n\r\n[fltsim.1]\r\ntitle=C\r\n",
     {"removed 5 [fltsim.1] B", "renumbered 10 [fltsim.1] C"}},
    {"remove the first, blank lines after it: one goes with it",
     "[fltsim.0]\ntitle=A\n\n\n[fltsim.1]\ntitle=B\n",
     "",
     "A",
     "\n[fltsim.0]\ntitle=B\n",
     {"removed 1 [fltsim.0] A", "renumbered 5 [fltsim.0] B"}},
    {"remove the last, without a line end, blank lines before it: one goes with it",
     "[fltsim.0]\ntitle=A\n\n\n\n[fltsim.1]\ntitle=B",
     "",
     "B",
     "[fltsim.0]\ntitle=A\n\n",
     {"removed 6 [fltsim.1] B"}},
    {"remove one whose number another has too: nothing moves",
     "[fltsim.0]\ntitle=A\n[fltsim.1]\ntitle=B\n[fltsim.1]\ntitle=C\n[fltsim.2]\ntitle=D\n",
     "",
     "B",
     "[fltsim.0]\ntitle=A\n[fltsim.1]\ntitle=C\n[fltsim.2]\ntitle=D\n",
     {"removed 3 [fltsim.1] B"}},
};

class EditTable : public ::testing::TestWithParam<EditCase> {};

// Each pass starts from a fresh memory, so the real run cannot build on anything the dry run did.
// For a remove the livery file is put too, empty, and plays no part.
TEST_P(EditTable, ExactBytes) {
  const EditCase& c = GetParam();
  for (const bool dryRun : {true, false}) {
    SCOPED_TRACE(dryRun ? "dry run" : "run");
    MemoryFileOps memory;
    memory.Put(kFiles.AircraftCfgPath, c.aircraft);
    memory.Put(kLiveryPath, c.livery);
    memory.SetReadLimit(7);  // reads cut lines, marks and line ends apart
    const EditReport report = Edit(c, memory, dryRun);
    ASSERT_TRUE(report.outcome.Succeeded()) << report.outcome.Describe();
    // True for the dry run as well, where it means that the file would be written. Every row of
    // the table therefore has to change at least one byte.
    EXPECT_TRUE(report.written);
    EXPECT_EQ(memory.Get(kFiles.AircraftCfgPath), dryRun ? c.aircraft : c.result);
    EXPECT_EQ(Changes(report), c.changes);
    // Neither the temporary file nor the lock may outlive the edit, whether it wrote or only
    // looked.
    EXPECT_FALSE(memory.Exists(kFiles.AircraftCfgPath + ".tmp"));
    EXPECT_FALSE(memory.Exists(kFiles.AircraftCfgPath + ".lock"));
  }
}

INSTANTIATE_TEST_SUITE_P(Liveries, EditTable, ::testing::ValuesIn(kEditCases));

// The layouts real files come in, for the round trips below.
const std::string kLayouts[] = {
    kOlder,
    kNewer,
    "[VERSION]\r\nmajor=1\r\n\r\n[General]\r\natc_type=X\r\n",
    "[General]\natc_type=X\n",
    "[fltsim.0]\r\ntitle=A\r\n[fltsim.1]\r\ntitle=B\r\n[General]\r\n",
    // AI traffic: one livery ahead of [General], the others appended at the end.
    "[Fltsim.0]\r\ntitle=AI 0\r\n\r\n[General]\r\natc_type=X\r\n\r\n[fltsim.1]\r\ntitle=AI 1\r\n",
    "",
    "no sections at all, and no line end",
    "\r\n\r\n[fltsim.0]\ntitle=Mixed line ends\r\n\x1a[fltsim.9]\r\ntitle=after Ctrl-Z\r\n",
};

// Three lines with LF, the texture named like the title. The number hardly matters to an add,
// which gives the section a number of its own. Inside this unnamed namespace, `Livery` means this
// function and hides the struct merge::Livery, which has to be written with its namespace here.
std::string Livery(const std::string& title, const std::string& number = "0") {
  return "[fltsim." + number + "]\ntitle=" + title + "\ntexture=" + title + "\n";
}

// Overwrites the livery file of an earlier call, so several adds can follow one another on the
// same memory. Tests that watch or fail file operations call AddLiveries themselves, since this
// passes the memory directly.
EditReport AddFile(MemoryFileOps& memory, const std::string& text) {
  memory.Put(kLiveryPath, text);
  return AddLiveries(kFiles, kLiveryPath, memory, EditOptions());
}

EditReport Remove(MemoryFileOps& memory, const std::string& title) {
  return RemoveLivery(kFiles, title, memory, EditOptions());
}

// Packages A and B added in turn and removed in either order, or both in one
// livery file, give back the file's exact bytes. (In a file whose numbers
// have a gap, the first livery added fills it and the liveries after it
// become readable; they stay so, one number lower, when it goes again.)
TEST(RoundTrip, AddThenRemoveGivesBackTheBytes) {
  // Traced for the empty layout: Alpha goes in at offset 0 with no blank line, and Bravo after it
  // with one ahead. If Alpha is removed first, it stands at the text's start and takes the blank
  // line after it; Bravo moves to the start as number 0, and its removal leaves the empty text. If
  // Bravo goes first, it takes the blank line before it instead.
  for (const std::string& layout : kLayouts) {
    for (const bool inOneFile : {false, true}) {
      for (const bool aFirst : {true, false}) {
        SCOPED_TRACE(testing::Message()
                     << "layout \"" << layout << "\"" << (inOneFile ? ", one file" : "")
                     << (aFirst ? ", A removed first" : ", B removed first"));
        MemoryFileOps memory;
        memory.Put(kFiles.AircraftCfgPath, layout);
        if (inOneFile) {
          // Both sections carry number 4, which is allowed: a livery file must have distinct
          // titles, not distinct numbers. The blank line between them is not part of Alpha's
          // section and is not copied; the add puts in blank lines as aircraft.cfg has them.
          ASSERT_TRUE(AddFile(memory, Livery("Alpha", "4") + "\n" + Livery("Bravo", "4"))
                          .outcome.Succeeded());
        } else {
          ASSERT_TRUE(AddFile(memory, Livery("Alpha")).outcome.Succeeded());
          ASSERT_TRUE(AddFile(memory, Livery("Bravo")).outcome.Succeeded());
        }
        // Shows that both adds really changed the file. Without this, adds and removes that did
        // nothing at all would pass the comparison at the end.
        const std::string both = memory.Get(kFiles.AircraftCfgPath);
        EXPECT_NE(both.find("title=Alpha"), std::string::npos);
        EXPECT_NE(both.find("title=Bravo"), std::string::npos);
        // The first removal can renumber the livery that is left, so the second finds it by its
        // title and not by the number it was added under.
        const EditReport first = Remove(memory, aFirst ? "Alpha" : "Bravo");
        ASSERT_TRUE(first.outcome.Succeeded()) << first.outcome.Describe();
        const EditReport second = Remove(memory, aFirst ? "Bravo" : "Alpha");
        ASSERT_TRUE(second.outcome.Succeeded()) << second.outcome.Describe();
        EXPECT_EQ(memory.Get(kFiles.AircraftCfgPath), layout);
      }
    }
  }
}

// A livery file whose sections are there already, exactly, changes nothing
// and writes nothing; one that differs only in its line ends or number is
// the same livery.
TEST(RoundTrip, AddingWhatIsThereWritesNothing) {
  // kPolar has number 7 and LF, kPolarCrLf number 3 and CR LF. Both are rewritten under the number
  // and with the line ends of the livery already there, which gives the same bytes, so the planned
  // replacement is reported as already there.
  for (const std::string& again : {kPolar, kPolarCrLf}) {
    MemoryFileOps memory;
    memory.Put(kFiles.AircraftCfgPath, kOlder);
    ASSERT_TRUE(AddFile(memory, kPolar).written);
    // The version is compared before and after because equal bytes alone would not tell a file
    // left alone from one rewritten with the same text.
    files::FileInfo before;
    ASSERT_TRUE(memory.Inspect(kFiles.AircraftCfgPath, &before).Ok());
    files::FaultFileOps counting(memory);
    memory.Put(kLiveryPath, again);
    const EditReport report = AddLiveries(kFiles, kLiveryPath, counting, EditOptions());
    ASSERT_TRUE(report.outcome.Succeeded()) << report.outcome.Describe();
    EXPECT_FALSE(report.written);
    EXPECT_EQ(Changes(report), std::vector<std::string>{"there 11 [fltsim.3] Polar"});
    files::FileInfo after;
    ASSERT_TRUE(memory.Inspect(kFiles.AircraftCfgPath, &after).Ok());
    EXPECT_EQ(after.version, before.version);
  }
}

// What a livery file or aircraft.cfg must not hold, and a title that picks no
// livery or two: refused with the reason, nothing changed, nothing left.
struct RefusalCase {
  const char* name;
  std::optional<std::string> aircraft;
  std::optional<std::string> livery;  // none: --remove `title`
  // ChangeNothing chooses by this field: empty runs an add, even with no livery file, as the case
  // "no livery file" needs; anything else runs a remove. The title of blanks is not empty in this
  // sense, so it reaches RemoveLivery and is refused there.
  std::string title;
  // The whole text of Describe(), so path, line numbers and wording are all fixed. The words
  // "could not be opened" in it also make the test expect kNotFound instead of kInvalidArgument.
  std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

// Titles and numbers are all distinct, so only the count can cause a refusal. With kMostLiveries +
// 1 sections the read of aircraft.cfg is refused; with exactly kMostLiveries the read passes, and
// the plan is refused because one more would make 1025 against a limit of 1024.
std::string ManyLiveries(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += Livery("L" + std::to_string(i), std::to_string(i));
  return text;
}

const RefusalCase kRefusalCases[] = {
    {"a livery file without a livery", kOlder, "title=Polar\n", "",
     "polar.cfg: holds no livery section ([fltsim.N])"},
    {"a livery file with another section", kOlder, kPolar + "[General]\natc_type=X\n", "",
     "polar.cfg:4: [General] is no livery section: a livery file holds [fltsim.N] sections only"},
    {"a section without a title", kOlder, "[fltsim.0]\ntexture=polar\n", "",
     "polar.cfg:1: [fltsim.0] has no title, by which the livery is known"},
    {"a section with an empty title", kOlder, "[fltsim.0]\ntitle = \"\"\n", "",
     "polar.cfg:1: [fltsim.0] has no title, by which the livery is known"},
    {"a title twice", kOlder, kPolar + "[fltsim.8]\ntitle=POLAR\n", "",
     "polar.cfg:4: [fltsim.8] \"POLAR\" has the title of a section before it"},
    {"a livery file too large", kOlder, kPolar + std::string(kMostLiveryFileBytes, ';'), "",
     "polar.cfg: is larger than a livery file can be (1024 KiB)"},
    {"no livery file", kOlder, std::nullopt, "", "polar.cfg: could not be opened (no such file)"},
    {"no aircraft.cfg", std::nullopt, kPolar, "",
     "plane/aircraft.cfg: could not be opened (no such file)"},
    {"two liveries of the title",
     kOlder + "[fltsim.3]\r\ntitle=polar\r\n[fltsim.4]\r\ntitle=Polar\r\n", kPolar, "",
     "plane/aircraft.cfg: holds 2 liveries titled \"Polar\" (lines 13, 15), and which one is meant "
     "cannot be told"},
    {"more liveries than are read", ManyLiveries(kMostLiveries + 1), kPolar, "",
     "plane/aircraft.cfg: holds more livery sections than --add and --remove read (1024)"},
    {"an add past the most liveries read", ManyLiveries(kMostLiveries), kPolar, "",
     "plane/aircraft.cfg: would hold more livery sections than --add and --remove read (1024)"},
    {"a title of blanks", kOlder, std::nullopt, " \t ",
     "plane/aircraft.cfg: no title was given to remove"},
    {"no livery of the title", kOlder, std::nullopt, "Polar",
     "plane/aircraft.cfg: holds no livery titled \"Polar\""},
    {"a title that is no livery's but a part of one", kOlder, std::nullopt, "Nord",
     "plane/aircraft.cfg: holds no livery titled \"Nord\""},
    {"two liveries of the title to remove", kOlder + "[fltsim.3]\r\ntitle=NORDVIK\r\n",
     std::nullopt, "Nordvik",
     "plane/aircraft.cfg: holds 2 liveries titled \"Nordvik\" (lines 5, 13), and which one is "
     "meant cannot be told"},
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, ChangeNothing) {
  const RefusalCase& c = GetParam();
  for (const bool dryRun : {false, true}) {
    MemoryFileOps memory;
    if (c.aircraft) memory.Put(kFiles.AircraftCfgPath, *c.aircraft);
    if (c.livery) memory.Put(kLiveryPath, *c.livery);
    EditOptions options;
    options.dryRun = dryRun;
    const EditReport report = c.title.empty() ? AddLiveries(kFiles, kLiveryPath, memory, options)
                                              : RemoveLivery(kFiles, c.title, memory, options);
    EXPECT_FALSE(report.outcome.Succeeded());
    EXPECT_EQ(report.outcome.Describe(), c.message);
    // A file that is not there is not found; anything else is refused.
    const bool missing = c.message.find("could not be opened") != std::string::npos;
    EXPECT_EQ(report.outcome.status.code(),
              missing ? Status::Code::kNotFound : Status::Code::kInvalidArgument);
    // A case without an aircraft.cfg expects the empty text here, so a refused edit must not have
    // created one with content.
    EXPECT_EQ(memory.Get(kFiles.AircraftCfgPath), c.aircraft.value_or(""));
    EXPECT_FALSE(memory.Exists(kFiles.AircraftCfgPath + ".tmp"));
    EXPECT_FALSE(memory.Exists(kFiles.AircraftCfgPath + ".lock"));
  }
}

INSTANTIATE_TEST_SUITE_P(Liveries, Refusals, ::testing::ValuesIn(kRefusalCases));

// Another program that changes aircraft.cfg between the two reads: the
// second finds it, nothing is written, and the run says to try again.
class EditsAircraftOnOpen : public files::FileOpsFilter {
 public:
  // `open` counts from 1. The memory is kept here as well as in the base class so that the edit
  // goes straight to it and is not itself seen by Check.
  EditsAircraftOnOpen(MemoryFileOps& memory, int open)
      : FileOpsFilter(memory), memory_(memory), open_(open) {}
  // The count goes up only for OpenForReading, as the comparison of the name comes first, and it
  // equals `open_` just once, so the file is edited once. The OK status lets every call go on:
  // this class changes the file but fails nothing.
  Status Check(const char* call) override {
    if (std::string(call) == "OpenForReading" && ++opens_ == open_) {
      memory_.Put(kFiles.AircraftCfgPath, kOlder + "; edited\r\n");
    }
    return Status();
  }

 private:
  MemoryFileOps& memory_;
  int open_;
  int opens_ = 0;
};

TEST(ChangedBetweenReads, NothingIsWritten) {
  for (const bool add : {true, false}) {
    MemoryFileOps memory;
    memory.Put(kFiles.AircraftCfgPath, kOlder);
    memory.Put(kLiveryPath, kPolar);
    // An add opens the livery file, then aircraft.cfg for the first read, then again for the
    // second, hence 3; a remove has no livery file, hence 2. This holds because kOlder has
    // liveries: an aircraft.cfg without liveries or a stop line is read once more while planning,
    // which would shift the count.
    EditsAircraftOnOpen ops(memory, add ? 3 : 2);  // the livery file is opened first
    const EditReport report = add ? AddLiveries(kFiles, kLiveryPath, ops, EditOptions())
                                  : RemoveLivery(kFiles, "Nordvik", ops, EditOptions());
    EXPECT_EQ(report.outcome.Describe(),
              "plane/aircraft.cfg: was changed by another program while it was read; try again");
    EXPECT_FALSE(report.written);
    // The other program's text must survive whole: the edit gives up and does not put its own
    // result over it.
    EXPECT_EQ(memory.Get(kFiles.AircraftCfgPath), kOlder + "; edited\r\n");
    EXPECT_FALSE(memory.Exists(kFiles.AircraftCfgPath + ".tmp"));
  }
}

// A read-only aircraft.cfg is left alone, as the merge leaves it; a dry run
// says it would fail.
TEST(ReadOnly, AircraftIsLeftAlone) {
  for (const bool dryRun : {false, true}) {
    MemoryFileOps memory;
    // The last argument makes the file read-only, and the dry run has to find that out without
    // trying to write.
    memory.Put(kFiles.AircraftCfgPath, kOlder, true);
    memory.Put(kLiveryPath, kPolar);
    EditOptions options;
    options.dryRun = dryRun;
    const EditReport report = AddLiveries(kFiles, kLiveryPath, memory, options);
    EXPECT_EQ(report.outcome.Describe(), "plane/aircraft.cfg: is read-only");
    EXPECT_EQ(memory.Get(kFiles.AircraftCfgPath), kOlder);
    EXPECT_FALSE(memory.Exists(kFiles.AircraftCfgPath + ".tmp"));
  }
}

// Both wait for a run that holds aircraft.cfg's lock, and give up as the
// merge does.
TEST(Lock, IsTheMergesLock) {
  MemoryFileOps memory;
  memory.Put(kFiles.AircraftCfgPath, kOlder);
  memory.Put(kLiveryPath, kPolar);
  // Has to live until the end of the test, since it holds the lock that both edits run into.
  std::unique_ptr<files::FileLock> held;
  ASSERT_TRUE(memory.TryLock(kFiles.AircraftCfgPath + ".lock", &held).Ok());
  EditOptions options;
  // With no wait the edits give up at once; the default would allow each of them ten seconds.
  options.lockWaitMs = 0;
  for (const bool add : {true, false}) {
    const EditReport report = add ? AddLiveries(kFiles, kLiveryPath, memory, options)
                                  : RemoveLivery(kFiles, "Nordvik", memory, options);
    EXPECT_TRUE(
        TellsOf(report.outcome.Describe(), kFiles.AircraftCfgPath + ".lock: could not be locked"));
    EXPECT_EQ(memory.Get(kFiles.AircraftCfgPath), kOlder);
  }
}

// Where the file system cannot lock, both go on without the lock and say
// so, also when they then refuse.
TEST(Lock, WithoutLocksSaysSo) {
  MemoryFileOps memory;
  memory.Put(kFiles.AircraftCfgPath, kOlder);
  memory.Put(kLiveryPath, kPolar);
  files::FaultFileOps ops(memory);
  ops.AnswerEvery("TryLock", Status::Unsupported("No locks available"));
  // kOlder has Nordvik but no Polar, so the first remove succeeds and the second is refused after
  // the lock was tried. The add of Polar has to come after this loop, or the second remove would
  // find it.
  for (const std::string title : {"Nordvik", "Polar"}) {
    const EditReport report = RemoveLivery(kFiles, title, ops, EditOptions());
    EXPECT_EQ(report.outcome.Succeeded(), title == "Nordvik") << report.outcome.Describe();
    EXPECT_EQ(report.outcome.lockWarning,
              "plane/aircraft.cfg.lock: could not be locked (No locks available)");
  }
  EXPECT_EQ(AddLiveries(kFiles, kLiveryPath, ops, EditOptions()).outcome.lockWarning,
            "plane/aircraft.cfg.lock: could not be locked (No locks available)");
}

// The texture folders of what an add placed, found as the check finds them,
// in aircraft.cfg's new lines.
TEST(TextureFindings, NameTheNewLines) {
  MemoryFileOps memory;
  memory.Put(kFiles.AircraftCfgPath, kOlder);
  // Gives Polar its texture folder, so that it yields no finding.
  memory.Put("plane/texture.polar/texture.cfg", "");
  const EditReport report = AddFile(
      memory,
      kPolar + "[fltsim.1]\ntitle=Tern\nsim=x\ntexture=tern\n[fltsim.2]\ntitle=Base\ntexture=\n");
  ASSERT_TRUE(report.outcome.Succeeded());
  const std::vector<Finding> findings = TextureFindings(report, kFiles, memory);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].line, 18u);
  EXPECT_EQ(findings[0].message,
            "texture=tern: there is no folder texture.tern beside aircraft.cfg");
}

// Every file operation of an add and of a remove fails in turn, once and
// from then on, on real files: aircraft.cfg holds exactly its old bytes or
// the whole change, as the outcome says, and neither the temp nor the lock
// is left unless removing it was among the failures.
TEST(EditFaultLoop, EveryOperationFailsInTurn) {
  std::string aircraft;
  // Larger than a block of reading, so that reads and writes fail midway.
  for (int i = 0; i < 1000; ++i) {
    aircraft += Livery("Livery " + std::to_string(i), std::to_string(i)) +
                "description=" + std::string(300, 'd') + "\n";
  }
  aircraft += "[General]\r\natc_type=OLD\r\n";
  TestFolder folder;
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  const std::string livery = folder.Path("polar.cfg");
  TestFolder::Put(livery, kPolar);
  for (const bool add : {true, false}) {
    std::string changed;
    {
      TestFolder::Put(files.AircraftCfgPath, aircraft);
      // A run without faults gives the bytes of the whole change to compare with. The remove
      // matches whole titles, so "Livery 7" does not pick "Livery 70", and it renumbers the 992
      // liveries from 8 to 999, which makes for many small splices in one copy.
      const EditReport clean =
          add ? AddLiveries(files, livery, files::RealFileOps(), EditOptions())
              : RemoveLivery(files, "Livery 7", files::RealFileOps(), EditOptions());
      ASSERT_TRUE(clean.outcome.Succeeded()) << clean.outcome.Describe();
      changed = *TestFolder::Get(files.AircraftCfgPath);
      // Old and new bytes must differ, or the checks below could not tell a change made from one
      // not made.
      ASSERT_NE(changed, aircraft);
    }
    files::FaultFileOps ops(files::RealFileOps());
    files::ForEachFault(
        ops, [&] { TestFolder::Put(files.AircraftCfgPath, aircraft); },
        [&](const std::string& fault) {
          SCOPED_TRACE((add ? "--add, " : "--remove, ") + fault);
          const EditReport report = add ? AddLiveries(files, livery, ops, EditOptions())
                                        : RemoveLivery(files, "Livery 7", ops, EditOptions());
          // Read through TestFolder and not through `ops`, so that the injected faults cannot
          // reach the check itself.
          const std::optional<std::string> after = TestFolder::Get(files.AircraftCfgPath);
          // A failed ASSERT leaves only this lambda, so the loop goes on with the next fault.
          ASSERT_TRUE(after == aircraft || after == changed) << report.outcome.Describe();
          // Holds in both directions: success with the old bytes is wrong, and so is a failure
          // reported after the new bytes are in place.
          EXPECT_EQ(report.outcome.Succeeded(), after == changed) << report.outcome.Describe();
          // A temporary file may stay only if a Delete was among the failed calls. The lock file
          // gets no such exception below: it must be gone after every fault.
          const bool deleteFailed =
              std::count(ops.Failed().begin(), ops.Failed().end(), "Delete") > 0;
          EXPECT_TRUE(!TestFolder::Get(files.AircraftCfgPath + ".tmp") || deleteFailed);
          EXPECT_FALSE(TestFolder::Get(files.AircraftCfgPath + ".lock"));
          EXPECT_EQ(TestFolder::Get(livery), kPolar);
        });
  }
}

}  // namespace
}  // namespace merge
