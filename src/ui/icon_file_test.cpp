#include "ui/icon_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ui {
namespace {

std::string Le16(unsigned value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
}
std::string Le32(std::uint32_t value) { return Le16(value & 0xFFFF) + Le16(value >> 16); }

// The file's header: reserved, type (1: icon, 2: cursor), image count.
std::string Header(unsigned type, unsigned count) { return Le16(0) + Le16(type) + Le16(count); }

// A directory entry: width, height, colour count, reserved, planes, bits per
// pixel, the image's size in bytes and its offset in the file.
std::string Entry(unsigned width, unsigned height, std::uint32_t size, std::uint32_t offset) {
  return std::string{static_cast<char>(width), static_cast<char>(height), 0, 0} + Le16(1) +
         Le16(32) + Le32(size) + Le32(offset);
}

// BITMAPINFOHEADER: size 40, width, height (colour rows plus mask rows),
// planes, bits per pixel, compression, then five fields nobody reads.
std::string BitmapHeader(std::uint32_t width, std::uint32_t height, unsigned bits,
                         std::uint32_t compression = 0) {
  return Le32(40) + Le32(width) + Le32(height) + Le16(1) + Le16(bits) + Le32(compression) +
         std::string(20, '\0');
}

// A 2x2 image as icon files store it: rows bottom-up, each pixel B, G, R, A,
// then the AND mask (one bit a pixel, rows padded to four bytes).
const std::string kPixels = std::string(
                                "\xFF\x00\x00\xFF"   // bottom left: blue
                                "\xFF\xFF\xFF\x80"   // bottom right: white, half clear
                                "\x00\x00\xFF\xFF"   // top left: red
                                "\x00\xFF\x00\x00",  // top right: green, clear
                                16) +
                            std::string(8, '\0');
const std::string kImage = BitmapHeader(2, 4, 32) + kPixels;
// What it reads as: top row first, R, G, B, A.
const std::vector<std::uint8_t> kRgba = {255, 0, 0,   255, 0,   255, 0,   0,
                                         0,   0, 255, 255, 255, 255, 255, 128};

const std::uint32_t kOneEntry = 6 + 16;  // where the image of a one-entry file starts
const std::uint32_t kTwoEntries = 6 + 2 * 16;

std::string OneImageFile(const std::string& image) {
  return Header(1, 1) + Entry(2, 2, static_cast<std::uint32_t>(image.size()), kOneEntry) + image;
}

TEST(IconFile, ReadsThirtyTwoBitImagesTopRowFirst) {
  const std::string png = "\x89PNG\r\n\x1a\n" + std::string(64, 'p');
  const std::uint32_t imageSize = static_cast<std::uint32_t>(kImage.size());
  struct Case {
    const char* name;
    std::string file;
    int images;  // each of them the 2x2 image
  } cases[] = {
      {"one image", OneImageFile(kImage), 1},
      {"two images",
       Header(1, 2) + Entry(2, 2, imageSize, kTwoEntries) +
           Entry(2, 2, imageSize, kTwoEntries + imageSize) + kImage + kImage,
       2},
      {"a PNG image is left out",
       Header(1, 2) + Entry(2, 2, static_cast<std::uint32_t>(png.size()), kTwoEntries) +
           Entry(2, 2, imageSize, kTwoEntries + static_cast<std::uint32_t>(png.size())) + png +
           kImage,
       1},
      {"24 bits a pixel", OneImageFile(BitmapHeader(2, 4, 24) + kPixels), 0},
      {"compressed (bit fields)", OneImageFile(BitmapHeader(2, 4, 32, 3) + kPixels), 0},
      {"height without the mask rows", OneImageFile(BitmapHeader(2, 2, 32) + kPixels), 0},
      {"width unlike the entry's", OneImageFile(BitmapHeader(3, 4, 32) + kPixels), 0},
      {"image cut short", OneImageFile(kImage).substr(0, kOneEntry + kImage.size() - 1), 0},
      {"size too small for the pixels", Header(1, 1) + Entry(2, 2, 40 + 15, kOneEntry) + kImage, 0},
      {"offset past the end", Header(1, 1) + Entry(2, 2, imageSize, 4000) + kImage, 0},
      {"a cursor file", Header(2, 1) + Entry(2, 2, imageSize, kOneEntry) + kImage, 0},
      {"more entries than the file holds", Header(1, 9) + Entry(2, 2, imageSize, kOneEntry), 0},
      {"not an icon file", "REGEDIT4\r\n", 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    std::vector<IconImage> images = ReadIconFile(c.file);
    ASSERT_EQ(images.size(), static_cast<size_t>(c.images)) << c.name;
    for (const IconImage& image : images) {
      EXPECT_EQ(image.width, 2) << c.name;
      EXPECT_EQ(image.height, 2) << c.name;
      EXPECT_EQ(image.rgba, kRgba) << c.name;
    }
  }
}

}  // namespace
}  // namespace ui
