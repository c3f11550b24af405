#include <gtest/gtest.h>

#include "app/program_layout.h"
#include "ui/layout_parser.h"

namespace {

// The program finds its form's layout under the form class's resource name,
// and nothing under any other.
TEST(EmbeddedLayout, IsFoundUnderTheFormsResourceNameOnly) {
  std::optional<std::string> layout = app::FindProgramLayout("TFORM1");
  ASSERT_TRUE(layout);
  ui::LayoutObject root = ui::ParseLayout(*layout);
  EXPECT_EQ(root.name, "Form1");
  EXPECT_EQ(root.className, "TForm1");
  EXPECT_FALSE(app::FindProgramLayout("TFORM2"));
  EXPECT_FALSE(app::FindProgramLayout("tform1"));
}

}  // namespace
