#include "ui/layout_parser.h"

#include <gtest/gtest.h>

#include "ui/errors.h"

namespace ui {
namespace {

TEST(LayoutParser, ReadsTheObjectTreeWithNamesClassesAndLines) {
  LayoutObject root = ParseLayout(
      "object Form1: TForm1\n"
      "  Caption = 'Halvane'\n"
      "  Font.Style = []\n"
      "  object Panel1: TPanel\n"
      "    object Label1: TLabel\n"
      "      Left = 28\n"
      "    end\n"
      "  end\n"
      "  object Timer1: TTimer\n"
      "  end\n"
      "end\n");
  EXPECT_EQ(root.name, "Form1");
  EXPECT_EQ(root.className, "TForm1");
  ASSERT_EQ(root.properties.size(), 2u);
  EXPECT_EQ(root.properties[1].name, "Font.Style");
  EXPECT_EQ(root.properties[1].line, 3);
  ASSERT_EQ(root.children.size(), 2u);
  const LayoutObject& panel = root.children[0];
  EXPECT_EQ(panel.className, "TPanel");
  EXPECT_EQ(panel.line, 4);
  ASSERT_EQ(panel.children.size(), 1u);
  EXPECT_EQ(panel.children[0].name, "Label1");
  EXPECT_EQ(panel.children[0].properties.at(0).line, 6);
  EXPECT_EQ(root.children[1].name, "Timer1");
}

TEST(LayoutParser, ReadsEveryKindOfValue) {
  using Kind = LayoutValue::Kind;
  struct Case {
    const char* text;
    Kind kind;
    long long integer;
    std::string string;
  };
  const Case cases[] = {
      {"28", Kind::Integer, 28, ""},
      {"-20", Kind::Integer, -20, ""},
      {"+7", Kind::Integer, 7, ""},
      {"$FF", Kind::Integer, 255, ""},
      {"-$10", Kind::Integer, -16, ""},
      {"9223372036854775807", Kind::Integer, 9223372036854775807LL, ""},
      {"-9223372036854775808", Kind::Integer, -9223372036854775807LL - 1, ""},
      {"'Installing Liveries ...........'", Kind::String, 0, "Installing Liveries ..........."},
      {"''", Kind::String, 0, ""},
      {"'it''s'", Kind::String, 0, "it's"},
      {"'a'#13#10'b'", Kind::String, 0, "a\r\nb"},
      {"#65", Kind::String, 0, "A"},
      {"'ab' +\n    'cd'", Kind::String, 0, "abcd"},
      {"bsNone", Kind::Identifier, 0, "bsNone"},
      {"True", Kind::Identifier, 0, "True"},
  };
  for (const Case& c : cases) {
    LayoutObject root = ParseLayout(std::string("object A: TA\n  P = ") + c.text + "\nend\n");
    ASSERT_EQ(root.properties.size(), 1u) << c.text;
    const LayoutValue& value = root.properties[0].value;
    EXPECT_EQ(value.kind, c.kind) << c.text;
    if (c.kind == Kind::Integer) {
      EXPECT_EQ(value.integer, c.integer) << c.text;
    } else {
      EXPECT_EQ(value.text, c.string) << c.text;
    }
  }
}

TEST(LayoutParser, ReadsSets) {
  LayoutObject root = ParseLayout("object A: TA\n  S = [fsBold, fsItalic]\n  E = [ ]\nend");
  EXPECT_EQ(root.properties[0].value.kind, LayoutValue::Kind::Set);
  EXPECT_EQ(root.properties[0].value.items, (std::vector<std::string>{"fsBold", "fsItalic"}));
  EXPECT_TRUE(root.properties[1].value.items.empty());
}

TEST(LayoutParser, AcceptsWindowsLineEndsAndKeywordsInAnyCase) {
  LayoutObject root = ParseLayout("OBJECT A: TA\r\n  P = 1\r\n  Object B: TB\r\n  END\r\nEnd\r\n");
  EXPECT_EQ(root.children.at(0).name, "B");
  EXPECT_EQ(root.children.at(0).line, 3);
}

// Each damaged layout fails with the number of the line where reading
// stopped, so the message points at the fault.
TEST(LayoutParser, DamagedLayoutsFailNamingTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "line 1: expected 'object'"},
      {"objekt A: TA\nend\n", "line 1: expected 'object'"},
      {"object A TA\nend\n", "line 1: expected ':' after the object name"},
      {"object A:\n\nend", "line 1: object A has no 'end'"},
      {"object A: TA\n  Left 1\nend\n", "line 2: expected '=' after Left"},
      {"object A: TA\n  Left =\nend\n", "line 2: expected a value for Left"},
      {"object A: TA\n  Left = 99999999999999999999\nend\n", "line 2: number out of range"},
      {"object A: TA\n  Left = 12ab\nend\n", "line 2: unexpected character in a number"},
      {"object A: TA\n  Left = -\nend\n", "line 2: expected digits"},
      {"object A: TA\n  Caption = 'open\nend\n", "line 2: unterminated string"},
      {"object A: TA\n  Caption = #300\nend\n", "line 2: character code out of range"},
      {"object A: TA\n  Caption = 'a' + 1\nend\n", "line 2: expected a string after '+'"},
      {"object A: TA\n  Style = [fsBold fsItalic]\nend\n", "line 2: expected ',' or ']' in a set"},
      {"object A: TA\n  Style = [fsBold,\n  ]\nend\n", "line 2: expected a set element"},
      {"object A: TA\n  Style = [fsBold\n]\nend\n", "line 2: expected ',' or ']' in a set"},
      {"object A: TA\n  Font. = 1\nend\n", "line 2: expected a name after '.' in Font"},
      {"object A: TA\n  object B: TB\n  end\n", "line 1: object A has no 'end'"},
      {"object A: TA\n  P = 1\n  object B: TB\n    Q = 2\nend\n", "line 1: object A has no 'end'"},
      {"object A: TA\n  object B: TB\n    Q = 2\n", "line 2: object B has no 'end'"},
      {"object A: TA\nend\nobject B: TB\nend\n", "line 3: unexpected text after the last 'end'"},
      {"object A: TA\n  = 1\nend\n", "line 2: expected a property, 'object' or 'end'"},
  };
  for (const Case& c : cases) {
    try {
      ParseLayout(c.text);
      ADD_FAILURE() << "parsed: " << c.text;
    } catch (const ELayoutError& e) {
      EXPECT_EQ(e.Message(), c.message) << c.text;
    }
  }
}

TEST(LayoutParser, BoundsTheNesting) {
  std::string deep;
  for (int i = 0; i <= kMaxLayoutDepth; ++i) deep += "object A: TA\n";
  for (int i = 0; i <= kMaxLayoutDepth; ++i) deep += "end\n";
  EXPECT_THROW(ParseLayout(deep), ELayoutError);
}

}  // namespace
}  // namespace ui
