// The REGEDIT4 reader and writer: every value comes back byte for byte, what
// the store does not own comes back as it was, and text it cannot keep is
// refused rather than guessed at.
#include "settings/reg_file.h"

#include <gtest/gtest.h>

#include "settings/testing/reg_tree.h"

namespace settings {
namespace {

const char kKey[] = "HKEY_CURRENT_USER\\Software\\Tarnwick\\Osterlin";

// Data of type 1 carries its terminating zero. FormatValue uses the quoted form only when that
// zero is there, so a test that leaves it out gets hex(1): instead.
std::string Sz(const std::string& text) { return text + '\0'; }

// Reports a failed parse but still returns the file, with whatever sections were read before the
// bad line. It uses EXPECT because gtest's ASSERT macros cannot stand in a function that returns a
// value.
RegFile Parsed(const std::string& text) {
  RegFile file;
  const Status parsed = file.Parse(text);
  EXPECT_TRUE(parsed.Ok()) << parsed.Message() << "\n" << text;
  return file;
}

// Nothing is parsed here, so the line ends are the CR LF a new RegFile starts with. The first Set
// creates the section, with a blank line ahead of it; the second finds the section and puts its
// value after the last one there.
TEST(RegFile, NewFileIsPlainRegedit4) {
  RegFile file;
  file.Set(kKey, "Top", RegFile::Value{1, Sz("330")});
  file.Set(kKey, "Left", RegFile::Value{1, Sz("-8")});
  EXPECT_EQ(file.Write(),
            "REGEDIT4\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Tarnwick\\Osterlin]\r\n"
            "\"Top\"=\"330\"\r\n"
            "\"Left\"=\"-8\"\r\n");
}

// One value and the lines it should be written as. A case with an empty `lines` skips only that
// comparison; it is still written, parsed and compared.
struct FormCase {
  const char* what;
  std::uint32_t type;
  std::string data;
  std::vector<std::string> lines;  // as written, "" when not checked
};

// Each value is checked twice: against the exact text FormatValue gives, then through Set, Write,
// Parse and Find. The second check also shows that the parser undoes the writer's escapes and line
// breaks.
TEST(RegFile, ValuesOfEveryKindComeBackByteForByte) {
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
  // Data with a zero byte inside is given with its length, since a string built from a bare
  // literal ends at the first zero. The "inner zero" literal is split because "\02" would be read
  // as one octal escape. The dword bytes stand lowest first, so 78 56 34 12 is written as
  // 12345678.
  const FormCase cases[] = {
      {"plain", 1, Sz("330"), {"\"V\"=\"330\""}},
      {"quotes and backslashes",
       1,
       Sz("a\"b\\c\\\\\"\""),
       {"\"V\"=\"a\\\"b\\\\c\\\\\\\\\\\"\\\"\""}},
      {"= [ ] ; @ and #", 1, Sz("=[x]; @#"), {"\"V\"=\"=[x]; @#\""}},
      {"blanks at both ends", 1, Sz("  x  "), {"\"V\"=\"  x  \""}},
      {"high bytes", 1, Sz("C:\\Fl\xfcge\\\xe9\xff"), {"\"V\"=\"C:\\\\Fl\xfcge\\\\\xe9\xff\""}},
      {"empty text", 1, Sz(""), {"\"V\"=\"\""}},
      {"line feed", 1, Sz("a\nb"), {"\"V\"=hex(1):61,0a,62,00"}},
      {"carriage return", 1, Sz("a\r"), {"\"V\"=hex(1):61,0d,00"}},
      {"tab", 1, Sz("\t"), {"\"V\"=hex(1):09,00"}},
      {"delete byte", 1, Sz("\x7f"), {"\"V\"=hex(1):7f,00"}},
      {"no terminating zero", 1, "12", {"\"V\"=hex(1):31,32"}},
      {"inner zero",
       1,
       std::string("1\0"
                   "2\0",
                   4),
       {"\"V\"=hex(1):31,00,32,00"}},
      {"no data at all", 1, "", {"\"V\"=hex(1):"}},
      {"expand sz", 2, Sz("%PATH%"), {"\"V\"=hex(2):25,50,41,54,48,25,00"}},
      {"dword", 4, std::string("\x78\x56\x34\x12", 4), {"\"V\"=dword:12345678"}},
      {"short dword", 4, "\x01", {"\"V\"=hex(4):01"}},
      {"binary", 3, std::string("\0\xff", 2), {"\"V\"=hex:00,ff"}},
      {"empty binary", 3, "", {"\"V\"=hex:"}},
      {"multi sz", 7, std::string("a\0b\0\0", 5), {"\"V\"=hex(7):61,00,62,00,00"}},
      {"qword", 11, std::string(8, '\x01'), {"\"V\"=hex(b):01,01,01,01,01,01,01,01"}},
      {"none", 0, "x", {"\"V\"=hex(0):78"}},
      {"largest type", 0xffffffffu, "x", {"\"V\"=hex(ffffffff):78"}},
      {"every byte, continued over lines", 3, everyByte, {}},
  };
  for (const FormCase& c : cases) {
    RegFile::Value value{c.type, c.data};
    if (!c.lines.empty()) {
      EXPECT_EQ(RegFile::FormatValue("V", value), c.lines) << c.what;
    }
    RegFile file;
    file.Set(kKey, "V", value);
    RegFile back = Parsed(file.Write());
    const RegFile::Value* read = back.Find(kKey, "V");
    // Stops the test when the value is missing, as the next lines read through the pointer.
    ASSERT_NE(read, nullptr) << c.what;
    EXPECT_EQ(read->type, c.type) << c.what;
    EXPECT_EQ(read->data, c.data) << c.what;
  }
}

// The first line starts with 8 characters and each byte with its comma adds 3, so it passes 76
// after 23 bytes, at 77. Later lines start with two blanks and pass it after 25, which leaves 12
// bytes for a third line.
TEST(RegFile, LongHexDataIsContinuedAsRegeditDoes) {
  std::vector<std::string> lines =
      RegFile::FormatValue("V", RegFile::Value{3, std::string(60, 'A')});
  ASSERT_GT(lines.size(), 1u);
  for (size_t i = 0; i < lines.size(); ++i) {
    // A line is at most 76 long before its last byte and comma, which make 79, and the backslash
    // makes 80. This holds while the name is short, since the name itself is never broken.
    EXPECT_LE(lines[i].size(), 80u);
    if (i + 1 < lines.size()) {
      // The parser joins the next line straight onto this one, so the comma has to come before the
      // backslash to keep the two bytes apart.
      EXPECT_EQ(lines[i].substr(lines[i].size() - 2), ",\\");
    }
    if (i > 0) {
      EXPECT_EQ(lines[i].substr(0, 2), "  ");
    }
  }
}

// The empty name is the default value and is written as a bare @, while the name "@" is written in
// quotes; the two must not be mixed up. All names share one section and each value repeats its
// name, so a name read back as another shows in the data. The tab stays as it is in the quoted
// name but sends its value to the hex(1): form.
TEST(RegFile, HostileNamesComeBack) {
  const std::string names[] = {"",      "Top",    "a\"b", "back\\slash", "=",         "[x]",
                               " lead", "trail ", "@",    ";",           "\xe9t\xe9", "tab\there"};
  RegFile file;
  for (const std::string& name : names) file.Set(kKey, name, RegFile::Value{1, Sz("v" + name)});
  RegFile back = Parsed(file.Write());
  for (const std::string& name : names) {
    const RegFile::Value* read = back.Find(kKey, name);
    ASSERT_NE(read, nullptr) << name;
    EXPECT_EQ(read->data, Sz("v" + name)) << name;
  }
  // Values with such bytes can fall back on hex, but names have no other form, and these bytes
  // would break the line or make Parse refuse the file. Set does not check the name, so the caller
  // has to ask first.
  EXPECT_FALSE(RegFile::WritableName("a\nb"));
  EXPECT_FALSE(RegFile::WritableName("a\rb"));
  EXPECT_FALSE(RegFile::WritableName(std::string("a\0b", 3)));
}

// Ends every line with LF, the last one too, as Write does. As Parse takes the line end from the
// first line, the comparisons also show that LF files do not turn into CR LF.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(RegFile, KeepsWhatItDoesNotOwn) {
  // Several lines are spelled as FormatValue would never write them: blanks around "=", a
  // continuation indented by four, a dword of one digit. They can only come back like this if the
  // lines read are kept.
  std::vector<std::string> lines = {
      "REGEDIT4",
      "; written by hand",
      "",
      "[HKEY_CURRENT_USER\\Software\\Other]",
      "\"Top\" = \"1\"",
      "\"Data\"=hex:01,02,\\",
      "    03",
      "",
      "[HKEY_CURRENT_USER\\Software\\Tarnwick\\Osterlin]   ",
      "\"Program\"=\"old\"",
      "; mine",
      "\"Count\"=dword:7",
      "",
      "[HKEY_LOCAL_MACHINE\\Software\\X]",
      "@=\"default\"",
  };
  RegFile file = Parsed(Lines(lines));
  EXPECT_EQ(file.Write(), Lines(lines)) << "read and written back unchanged";

  file.Set(kKey, "Program", RegFile::Value{1, Sz("new")});
  file.Set(kKey, "Top", RegFile::Value{1, Sz("330")});
  // Set returns early on an equal value; otherwise this line would come out as dword:00000007.
  file.Set(kKey, "Count", RegFile::Value{4, std::string("\x07\0\0\0", 4)});  // the same value
  file.Set("HKEY_CURRENT_USER\\Software\\New", "A", RegFile::Value{1, Sz("a")});
  // The changed value in its place, the new one after the section's last
  // value, the new section at the end after a blank line; nothing else moves.
  lines[9] = "\"Program\"=\"new\"";
  lines.insert(lines.begin() + 12, "\"Top\"=\"330\"");
  lines.insert(lines.end(), {"", "[HKEY_CURRENT_USER\\Software\\New]", "\"A\"=\"a\""});
  EXPECT_EQ(file.Write(), Lines(lines));
}

// "Bin" mixes digit cases, blanks, a continued line and a trailing comma, and still gives three
// bytes. The last section names the first one's key in another case; both are kept, and Find takes
// the last match over all of them.
TEST(RegFile, ReadsWhatRegeditWritesAndAccepts) {
  RegFile file = Parsed(
      "REGEDIT4\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Tarnwick\\Osterlin]\r\n"
      "\"Top\"=\"1\"\r\n"
      "@=\"default\"\r\n"
      "\"Bin\"=hex:0A, 0b ,\\\r\n"
      "  0C,\r\n"
      "\"Short\"=dword:ff\r\n"
      "\t\"Indented\"\t=\t\"x\"\t\r\n"
      "\r\n"
      "[hkey_current_user\\software\\tarnwick\\OSTERLIN]\r\n"
      "\"TOP\"=\"2\"\r\n");
  EXPECT_EQ(file.Find(kKey, "top")->data, Sz("2")) << "later lines win, names without case";
  EXPECT_EQ(file.Find(kKey, "")->data, Sz("default"));
  EXPECT_EQ(file.Find(kKey, "Bin")->data, "\x0a\x0b\x0c");
  EXPECT_EQ(file.Find(kKey, "Short")->data, std::string("\xff\0\0\0", 4));
  EXPECT_EQ(file.Find(kKey, "Indented")->data, Sz("x"));
  // No section names this key itself; it exists because a section lies below it. HasKey compares
  // with a backslash added, which is why "Soft" below does not match "Software".
  EXPECT_TRUE(file.HasKey("HKEY_CURRENT_USER\\Software"));
  EXPECT_TRUE(file.HasKey("hkey_current_user\\SOFTWARE\\tarnwick"));
  EXPECT_FALSE(file.HasKey("HKEY_CURRENT_USER\\Soft"));
  EXPECT_FALSE(file.HasKey("HKEY_CURRENT_USER\\Software\\Tarnwick\\Osterlin\\Child"));
  // A header without a line end is a whole file, and empty text is accepted without any header;
  // neither holds a key.
  EXPECT_EQ(TreeOf(Parsed("REGEDIT4")), RegTree());
  EXPECT_EQ(TreeOf(Parsed("")), RegTree());
}

// Each case pairs a text with a part of the message it must give, mostly the number of the bad
// line. The zero byte is found before the text is split into lines, so that message has no number.
// Data continued past the end is noticed only after the last line, so that case looks for the
// reason.
TEST(RegFile, RefusesTextItCannotKeep) {
  const std::pair<const char*, std::string> cases[] = {
      {"line 1", "REGEDIT5\n"},
      {"line 1", "Windows Registry Editor Version 5.00\r\n"},
      {"line 1", "\nREGEDIT4\n"},
      {"line 2", "REGEDIT4\n\"Top\"=\"1\"\n"},
      {"line 2", "REGEDIT4\n[-HKEY_CURRENT_USER\\Software]\n"},
      {"line 2", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\n"},
      {"line 2", "REGEDIT4\n[HKEY_CURRENT_USER\\\\Software]\n"},
      {"line 2", "REGEDIT4\n[HKEY_CURRENT_USER\\]\n"},
      {"line 2", "REGEDIT4\n[]\n"},
      {"line 3", "REGEDIT4\n[A]\n\"Top\"=-\n"},
      {"line 3", "REGEDIT4\n[A]\n\"Top\"=\"1\n"},
      {"line 3", "REGEDIT4\n[A]\n\"Top\"=\"1\" x\n"},
      {"line 3", "REGEDIT4\n[A]\n\"Top\"=\"a\\nb\"\n"},
      {"line 3", "REGEDIT4\n[A]\n\"Top\"=dword:123456789\n"},
      {"line 3", "REGEDIT4\n[A]\n\"Top\"=dword:\n"},
      {"line 3", "REGEDIT4\n[A]\n\"Top\"=dword:1g\n"},
      {"line 3", "REGEDIT4\n[A]\n\"Top\"=hex:123\n"},
      {"line 3", "REGEDIT4\n[A]\n\"Top\"=hex:1,,2\n"},
      {"line 3", "REGEDIT4\n[A]\n\"Top\"=hex()\n"},
      {"line 3", "REGEDIT4\n[A]\n\"Top\"=hex(x):\n"},
      {"line 3", "REGEDIT4\n[A]\n\"Top\"=hex(123456789):\n"},
      {"continued past the end", "REGEDIT4\n[A]\n\"Top\"=hex:01,\\\n"},
      {"line 3", "REGEDIT4\n[A]\n\"Top\"\n"},
      {"line 3", "REGEDIT4\n[A]\n\"To\\p\"=\"1\"\n"},
      {"line 3", "REGEDIT4\n[A]\n\"Top\"=str(2):\"1\"\n"},
      {"line 3", "REGEDIT4\n[A]\nTop=1\n"},
      {"line 3", "REGEDIT4\n[A]\n\"Top\"=\"a\rb\"\n"},
      {"zero byte", std::string("REGEDIT4\n[A]\n\"Top\"=\"\0\"\n", 21)},
  };
  for (const auto& c : cases) {
    RegFile file;
    const Status parsed = file.Parse(c.second);
    EXPECT_EQ(parsed.code(), Status::Code::kCorruption) << c.second;
    EXPECT_NE(parsed.Message().find(c.first), std::string::npos) << parsed.Message() << " for\n"
                                                                 << c.second;
  }
}

TEST(RegFile, TreeWrittenAfreshParsesToTheSameTree) {
  RegFile file =
      Parsed("REGEDIT4\n[A\\B]\n\"x\"=\"1\"\n\"X\"=hex(2):00\n[Empty]\n[a\\b]\n@=dword:1\n");
  RegTree tree = TreeOf(file);
  // Three sections make two keys, as [A\B] and [a\b] differ only in case; [Empty] counts although
  // it has no values. In the merged key "x" and "X" are one name, which leaves two values with the
  // default one.
  EXPECT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree["a\\b"].size(), 2u);
  EXPECT_EQ(TreeOf(Parsed(FileOf(tree).Write())), tree);
}

}  // namespace
}  // namespace settings
