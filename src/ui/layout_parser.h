// The layout text format: an object tree such as
//
//   object Form1: TForm1
//     Caption = 'Halvane'
//     Font.Style = [fsBold]
//     object Panel1: TPanel
//       Left = 0
//     end
//   end
//
// Values are integers (decimal, or $ hexadecimal), strings ('it''s', #13
// character codes, pieces joined with +), identifiers (bsNone, True) and
// sets ([fsBold, fsItalic]). The parser only reads the tree; what the names
// mean is the form's business.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

struct LayoutValue {
  enum class Kind { Integer, String, Identifier, Set };
  Kind kind = Kind::Integer;
  std::int64_t integer = 0;
  std::string text;                // String and Identifier
  std::vector<std::string> items;  // Set
};

struct LayoutProperty {
  std::string name;  // may be dotted: Font.Height
  LayoutValue value;
  int line = 0;
};

struct LayoutObject {
  std::string name;
  std::string className;
  int line = 0;
  std::vector<LayoutProperty> properties;
  std::vector<LayoutObject> children;
};

// Deepest nesting of objects a layout may have.
constexpr int kMaxLayoutDepth = 32;

// Parses `text`, which must hold exactly one object. Raises ELayoutError with
// a message that starts "line N: " for the line where reading failed.
LayoutObject ParseLayout(const std::string& text);

}  // namespace ui
