#include <gtest/gtest.h>

#include "app/program_icon.h"

namespace {

// The embedded icon is the whole .ico (it holds zero bytes, which must not end
// it): both images Windows uses, each a blue rounded square whose corners are
// clear.
TEST(ProgramIcon, HoldsTheIconFilesTwoSizes) {
  std::vector<ui::IconImage> icon = app::ProgramIcon();
  ASSERT_EQ(icon.size(), 2u);
  int sizes[] = {32, 16};
  for (int i = 0; i < 2; ++i) {
    const ui::IconImage& image = icon[i];
    ASSERT_EQ(image.width, sizes[i]);
    ASSERT_EQ(image.height, sizes[i]);
    auto pixel = [&](int x, int y) { return &image.rgba[(y * image.width + x) * 4]; };
    EXPECT_EQ(pixel(0, 0)[3], 0) << "top left corner of " << sizes[i];
    EXPECT_EQ(pixel(image.width - 1, image.height - 1)[3], 0) << "bottom right corner";
    const std::uint8_t* blue = pixel(image.width / 8 + 1, image.height / 2);  // left of the wing
    EXPECT_LT(blue[0], blue[2]) << sizes[i];
    EXPECT_EQ(blue[3], 255) << sizes[i];
  }
}

}  // namespace
