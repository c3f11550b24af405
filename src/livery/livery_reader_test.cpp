// Liveries as the simulators read them, case by case, on real folders: each
// shape of a real aircraft.cfg, read and checked as cfgmerge --check does,
// with the exact lines it gives (the liveries, then what is wrong).
#include "livery/livery_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/fingerprint.h"
#include "files/file_ops.h"
#include "files/testing/test_folder.h"
#include "livery/cfg_text.h"
#include "livery/livery_check.h"

namespace merge {
namespace {

using files::TestFolder;
using namespace std::string_literals;

// One aircraft.cfg, the folders put beside it, and everything the check should say about them.
struct ReadCase {
  const char* name;
  std::string aircraft;
  std::vector<std::string> folders;  // beside aircraft.cfg
  std::string expected;              // LINE: text, liveries first, then findings
};

// Names the case in GoogleTest's messages; the file texts would be long and hard to read there.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

std::string Checked(const LiveryCheck& check) {
  // The status message comes first, so a check that could not read the file fails the comparison
  // instead of passing for a file without liveries.
  std::string out = check.status.Message();
  for (const Livery& livery : check.liveries) {
    out += std::to_string(livery.line) + ": " + DescribeLivery(livery) + "\n";
  }
  for (const Finding& finding : check.findings) {
    // Only findings in core.cfg name their file; a bare line number means aircraft.cfg.
    out += std::string(finding.source == Source::kCore ? "core.cfg:" : "") +
           std::to_string(finding.line) + ": " + finding.message + "\n";
  }
  return out;
}

// Sections of a file with one title each, "[fltsim.N]\ntitle=T<N>\n".
std::string Numbered(std::initializer_list<const char*> numbers) {
  std::string text;
  for (const char* number : numbers) {
    // The s suffix makes the first piece a std::string; two plain literals or pointers could not
    // be joined with +.
    text += "[fltsim."s + number + "]\r\ntitle=T" + number + "\r\n";
  }
  return text;
}

// Where a case is less plain: numbers compare by value, so 0000000003 follows 2 without a gap.
// Only the first gap is reported, because nothing after it is read: with 1, 1 and 3 the missing 0
// is named and the missing 2 is not. Titles compare as text, so one in Windows-1252 equals its
// UTF-8 spelling. The case with a NUL byte needs the s suffix on its strings, or they would end at
// that byte. "[fltsim]" lacks the dot and "[fltsim.0" the bracket, so neither begins a livery.
const ReadCase kReadCases[] = {
    {"quoted values with ; comments",
     "[FLTSIM.0]\r\ntitle = \"Example Air 737 Nordic\" ; Variation name\r\n"
     "texture = \"NORDIC\" ; texture folder\r\n"
     "[FLTSIM.1]\r\ntitle = \"Semi ; colon\"\r\ntexture = \"\" ; base\r\n",
     {"texture.NORDIC"},
     "1: [FLTSIM.0] \"Example Air 737 Nordic\" with texture.NORDIC\n"
     "4: [FLTSIM.1] \"Semi ; colon\" with the base textures\n"},
    {"// comments",
     "[fltsim.0]\ntitle=Red   // red paint\ntexture=RED   // red paint\n",
     {"texture.RED"},
     "1: [fltsim.0] \"Red\" with texture.RED\n"},
    {"tabs and odd case",
     " \t[ FltSim.0 ]\t\n\tTITLE\t=\tA b\t\nTexture =  c \n",
     {"texture.c"},
     "1: [FltSim.0] \"A b\" with texture.c\n"},
    {"a byte order mark",
     "\xEF\xBB\xBF[fltsim.0]\r\ntitle=A\r\n[fltsim.1]\r\ntitle=B\r\n",
     {},
     "1: [fltsim.0] \"A\" with the base textures\n3: [fltsim.1] \"B\" with the base textures\n"},
    {"texture folders in another case",
     "[FLTSIM.0]\ntitle=A\ntexture=\"NORDIC\"\n[fltsim.1]\ntitle=B\ntexture=red\n",
     {"texture.nordic", "TEXTURE.Red"},
     "1: [FLTSIM.0] \"A\" with texture.NORDIC\n4: [fltsim.1] \"B\" with texture.red\n"},
    {"the newer generation: [VERSION], [GENERAL], then the liveries",
     "[VERSION]\r\nmajor = 1\r\nminor = 0\r\n\r\n[GENERAL]\r\natc_type = \"HALVARD\"\r\n\r\n"
     "[FLTSIM.0]\r\ntitle = \"HV-30 Nordic\" ; name\r\ntexture = \"NORDIC\"\r\n\r\n"
     "[FLTSIM.1]\r\ntitle = \"HV-30 Polar\"\r\ntexture = \"POLAR\"\r\n",
     {"texture.NORDIC", "texture.POLAR"},
     "8: [FLTSIM.0] \"HV-30 Nordic\" with texture.NORDIC\n"
     "12: [FLTSIM.1] \"HV-30 Polar\" with texture.POLAR\n"},
    {"AI traffic: one livery ahead of [General], the rest at the end",
     "[Fltsim.0]\ntitle=AI 0\n\n[General]\natc_type=X\n\n[fltsim.1]\ntitle=AI 1\n"
     "[fltsim.2]\ntitle=AI 2\n[fltsim.4]\ntitle=AI 4\n",
     {},
     "1: [Fltsim.0] \"AI 0\" with the base textures\n7: [fltsim.1] \"AI 1\" with the base "
     "textures\n"
     "9: [fltsim.2] \"AI 2\" with the base textures\n11: [fltsim.4] \"AI 4\" with the base "
     "textures\n"
     "11: [fltsim.4] is never read, nor any livery numbered after it: there is no [fltsim.3]\n"},
    {"a title used twice, in another case",
     "[fltsim.0]\ntitle=Nordic\n[fltsim.1]\ntitle=Polar\n[fltsim.2]\ntitle = \"NORDIC\"\n",
     {},
     "1: [fltsim.0] \"Nordic\" with the base textures\n"
     "3: [fltsim.1] \"Polar\" with the base textures\n"
     "5: [fltsim.2] \"NORDIC\" with the base textures\n"
     "5: [fltsim.2] \"NORDIC\" has the same title as [fltsim.0] at line 1; "
     "the simulator reaches only one of them\n"},
    {"numbers the simulator cannot read",
     Numbered({"0", "1", "2", "0000000003", "99999999999999999999", "-1", ""}),
     {},
     "1: [fltsim.0] \"T0\" with the base textures\n3: [fltsim.1] \"T1\" with the base textures\n"
     "5: [fltsim.2] \"T2\" with the base textures\n"
     "7: [fltsim.0000000003] \"T0000000003\" with the base textures\n"
     "9: [fltsim.99999999999999999999] \"T99999999999999999999\" with the base textures\n"
     "11: [fltsim.-1] \"T-1\" with the base textures\n13: [fltsim.] \"T\" with the base textures\n"
     "9: [fltsim.99999999999999999999] is never read: \"99999999999999999999\" is not a livery "
     "number (0, 1, 2, ...)\n"
     "11: [fltsim.-1] is never read: \"-1\" is not a livery number (0, 1, 2, ...)\n"
     "13: [fltsim.] is never read: \"\" is not a livery number (0, 1, 2, ...)\n"},
    {"texture values that name no folder",
     "[fltsim.0]\ntitle=A\ntexture=x/../../../../root/.ssh\n[fltsim.1]\ntitle=B\ntexture=n\0ul\n"
     "[fltsim.2]\ntitle=C\ntexture=..\\x\n"s,
     {"texture.x", "texture.n"},
     "1: [fltsim.0] \"A\" with texture.x/../../../../root/.ssh\n"
     "4: [fltsim.1] \"B\" with texture.n\0ul\n"
     "7: [fltsim.2] \"C\" with texture...\\x\n"
     "3: texture=x/../../../../root/.ssh: names no folder beside aircraft.cfg "
     "(a folder's name holds no /, \\, .. or NUL byte)\n"
     "6: texture=n\0ul: names no folder beside aircraft.cfg "
     "(a folder's name holds no /, \\, .. or NUL byte)\n"
     "9: texture=..\\x: names no folder beside aircraft.cfg "
     "(a folder's name holds no /, \\, .. or NUL byte)\n"s},
    {"a value in Windows-1252",
     "[fltsim.0]\ntitle=M\xFCller Flug\ntexture=M\xFCller\n[fltsim.1]\ntitle=M\xC3\xBCller Flug\n",
     {"texture.M\xC3\xBCller"},
     "1: [fltsim.0] \"M\xFCller Flug\" with texture.M\xFCller\n"
     "4: [fltsim.1] \"M\xC3\xBCller Flug\" with the base textures\n"
     "4: [fltsim.1] \"M\xC3\xBCller Flug\" has the same title as [fltsim.0] at line 1; "
     "the simulator reaches only one of them\n"},
    {"the faults of the list",
     "[fltsim.1]\ntitle=A\ntexture=gone\n[Fltsim.1]\n[fltsim.3]\ntitle=C\n",
     {},
     "1: [fltsim.1] \"A\" with texture.gone\n4: [Fltsim.1] (no title) with the base textures\n"
     "5: [fltsim.3] \"C\" with the base textures\n"
     "1: [fltsim.1] is never read, nor any livery numbered after it: there is no [fltsim.0]\n"
     "3: texture=gone: there is no folder texture.gone beside aircraft.cfg\n"
     "4: [Fltsim.1] has the same number as [fltsim.1] at line 1; the simulator reads only one "
     "of them\n"
     "4: [Fltsim.1] has no title= line\n"},
    {"a long title, cut between characters to be shown",
     "[fltsim.0]\ntitle=" + std::string(63, 'a') + "\xC3\xBC tail\n",
     {},
     "1: [fltsim.0] \"" + std::string(63, 'a') + "...\" with the base textures\n"},
    {"sections that are no livery's",
     "[fltsim]\ntitle=A\n[fltsim.0\ntitle=B\n[Other]\ntitle=C\n",
     {},
     ""},
};

class ReadTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTable, ReadsAndChecksAsTheSimulatorReads) {
  const ReadCase& c = GetParam();
  // A folder of its own for each case, so that a texture folder made for one cannot satisfy
  // another.
  TestFolder folder;
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  // No core.cfg is written here, and the expected texts show that the check does not complain
  // about that.
  TestFolder::Put(files.AircraftCfgPath, c.aircraft);
  for (const std::string& name : c.folders) {
    // The folders stay empty: the check asks whether a folder of that name is there, in any case
    // of letters, not what it holds.
    std::filesystem::create_directory(folder.Path(name));
  }
  // One comparison covers the status, the liveries and the findings, in their order.
  EXPECT_EQ(Checked(CheckLiveries(files, files::RealFileOps())), c.expected);
}

// GoogleTest numbers these tests by their place in the table, so a case put in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Liveries, ReadTable, ::testing::ValuesIn(kReadCases));

// Past kShownPerKind findings of a kind, one line counts the rest; past
// kMostLiveries sections, one line says how many more were not checked.
TEST(LiveryCheck, StaysBoundedWhateverTheFileHolds) {
  TestFolder folder;
  std::string text;
  for (size_t i = 0; i < kMostLiveries + 5; ++i)
    text += "[fltsim.0]\ntitle=T" + std::to_string(i) + "\n";
  const ConfigFileSet files = ConfigFileSetIn(folder.Path(""));
  TestFolder::Put(files.AircraftCfgPath, text);
  const LiveryCheck check = CheckLiveries(files, files::RealFileOps());
  ASSERT_EQ(check.liveries.size(), kMostLiveries);
  // The duplicates listed one by one, the line that counts the other duplicates, and the line
  // about sections not checked. An ASSERT, because the lines below index into the findings.
  ASSERT_EQ(check.findings.size(), kShownPerKind + 2);
  EXPECT_EQ(check.findings[0].line, 3u);
  EXPECT_EQ(check.findings[kShownPerKind].line, 2 * kShownPerKind + 3);
  // Of the kMostLiveries sections kept, all but the first are duplicates; those already listed are
  // taken off. The five sections beyond are not part of this count.
  EXPECT_EQ(check.findings[kShownPerKind].message,
            std::to_string(kMostLiveries - 1 - kShownPerKind) +
                " more livery sections with a number used before, from this line on, are not "
                "listed");
  // The first section past the limit has index kMostLiveries, and the five from there on were only
  // counted.
  EXPECT_EQ(check.findings.back().line, 2 * kMostLiveries + 1);
  EXPECT_EQ(check.findings.back().message,
            "5 more livery sections, from this line on, were not checked: only the first " +
                std::to_string(kMostLiveries) + " of a file are");
}

// The text rules beneath the reader.
TEST(CfgText, ValuesCodePagesAndCase) {
  // A semicolon inside quotes belongs to the value; the one after the closing quote begins a
  // comment.
  EXPECT_EQ(ValueOf(" \"a ; b\" ; c"), "a ; b");
  // Without a closing quote the value runs to the end of the text.
  EXPECT_EQ(ValueOf("\"open"), "open");
  EXPECT_EQ(ValueOf(" x y ; z"), "x y");
  // Two slashes begin a comment even with no blank ahead of them.
  EXPECT_EQ(ValueOf("x//y"), "x");
  // For texture= such an empty value means the base textures.
  EXPECT_EQ(ValueOf(" \t"), "");
  EXPECT_TRUE(IsUtf8("M\xC3\xBCller"));
  // 0xFC begins no UTF-8 character, which is how a Windows-1252 value is told apart.
  EXPECT_FALSE(IsUtf8("M\xFCller"));
  EXPECT_FALSE(IsUtf8("\xC0\x80"));      // over-long
  EXPECT_FALSE(IsUtf8("\xED\xA0\x80"));  // a surrogate
  EXPECT_FALSE(IsUtf8("\xE2\x82"));      // cut short
  // Windows-1252 puts characters such as the euro sign at 0x80 to 0x9F, where Latin-1 has control
  // codes. The byte 0x81 has no character there and becomes U+0081, so it is not lost.
  EXPECT_EQ(Windows1252ToUtf8("\x80\x8A\xFC\x81"), "\xE2\x82\xAC\xC5\xA0\xC3\xBC\xC2\x81");
  // Letters fold to upper case in Latin, Greek, Cyrillic, Armenian and full-width forms, some of
  // them into another block, as y with diaeresis does. The final sigma folds to the common
  // capital. The sharp s stays, as its usual capital form is two letters.
  EXPECT_EQ(
      FoldCase("nordic \xC3\xBC\xC3\xBF \xC5\x82 \xCF\x82 \xD0\xB6 \xD1\x91 \xD5\xA1 \xEF\xBD\x81 "
               "\xC3\x9F"),
      "NORDIC \xC3\x9C\xC5\xB8 \xC5\x81 \xCE\xA3 \xD0\x96 \xD0\x81 \xD4\xB1 \xEF\xBC\xA1 \xC3\x9F");
  EXPECT_EQ(FoldCase("\xFF"), "\xFF");  // not text: as it is
  // Fingerprints tell case apart, so a comparison without regard to case has to fold the text
  // first, as the reader does for titleKey.
  EXPECT_NE(base::Fingerprint::Of("a"), base::Fingerprint::Of("A"));
}

}  // namespace
}  // namespace merge
