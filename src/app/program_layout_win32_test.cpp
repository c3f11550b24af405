// The lookup of layouts among the program's resources, on a test resource
// (program_layout_win32_test.rc) built into this test.
#include <gtest/gtest.h>

#include "app/program_layout.h"

namespace {

TEST(Win32LayoutResource, ComesBackByteForByteByNameAndIsMissingOtherwise) {
  EXPECT_EQ(app::FindProgramLayout("TESTFORM"),
            std::string("object Test: TTest\r\n\r\n  Left = 1\r\nend\r\n"));
  EXPECT_EQ(app::FindProgramLayout("TFORM1"), std::nullopt);
  EXPECT_EQ(app::FindProgramLayout(""), std::nullopt);
}

}  // namespace
