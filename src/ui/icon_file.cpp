#include "ui/icon_file.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace ui {

namespace {

// Little-endian fields at an offset; the caller has checked the bounds.
class Bytes {
 public:
  explicit Bytes(const std::string& bytes) : bytes_(bytes) {}

  bool Has(std::size_t offset, std::size_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  std::uint8_t U8(std::size_t at) const { return static_cast<std::uint8_t>(bytes_[at]); }
  std::uint16_t U16(std::size_t at) const {
    return static_cast<std::uint16_t>(U8(at) | U8(at + 1) << 8);
  }
  std::uint32_t U32(std::size_t at) const {
    return static_cast<std::uint32_t>(U16(at)) | static_cast<std::uint32_t>(U16(at + 2)) << 16;
  }

 private:
  const std::string& bytes_;
};

constexpr std::size_t kHeaderSize = 6;         // reserved, type (1: icon), count
constexpr std::size_t kEntrySize = 16;         // one per image
constexpr std::size_t kBitmapHeaderSize = 40;  // BITMAPINFOHEADER
constexpr std::uint32_t kBiRgb = 0;            // uncompressed

// Whether a BITMAPINFOHEADER at `at` describes the uncompressed 32-bit image
// of this size that an icon holds: its height counts the colour rows and the
// AND mask's rows.
bool IsPlainBitmap(const Bytes& file, std::size_t at, int width, int height) {
  return file.U32(at) == kBitmapHeaderSize &&
         file.U32(at + 4) == static_cast<std::uint32_t>(width) &&
         file.U32(at + 8) == static_cast<std::uint32_t>(2 * height) && file.U16(at + 14) == 32 &&
         file.U32(at + 16) == kBiRgb;
}

// One image from its directory entry: a BITMAPINFOHEADER, then the colour
// rows bottom-up as B, G, R, A (an AND mask follows; alpha makes it moot).
bool ReadImage(const Bytes& file, std::size_t entry, IconImage& image) {
  int width = file.U8(entry) == 0 ? 256 : file.U8(entry);
  int height = file.U8(entry + 1) == 0 ? 256 : file.U8(entry + 1);
  std::size_t size = file.U32(entry + 8), at = file.U32(entry + 12);
  std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  std::size_t pixelBytes = rowBytes * static_cast<std::size_t>(height);
  if (size < kBitmapHeaderSize + pixelBytes || !file.Has(at, size)) return false;
  if (!IsPlainBitmap(file, at, width, height)) return false;
  image.width = width;
  image.height = height;
  image.rgba.resize(pixelBytes);
  for (int y = 0; y < height; ++y) {
    std::size_t from = at + kBitmapHeaderSize + rowBytes * static_cast<std::size_t>(height - 1 - y);
    std::uint8_t* to = &image.rgba[rowBytes * static_cast<std::size_t>(y)];
    for (std::size_t x = 0; x < rowBytes; x += 4) {
      to[x] = file.U8(from + x + 2);
      to[x + 1] = file.U8(from + x + 1);
      to[x + 2] = file.U8(from + x);
      to[x + 3] = file.U8(from + x + 3);
    }
  }
  return true;
}

}  // namespace

std::vector<IconImage> ReadIconFile(const std::string& bytes) {
  Bytes file(bytes);
  std::vector<IconImage> images;
  if (!file.Has(0, kHeaderSize) || file.U16(0) != 0 || file.U16(2) != 1) return images;
  std::size_t count = file.U16(4);
  if (!file.Has(kHeaderSize, count * kEntrySize)) return images;
  for (std::size_t i = 0; i < count; ++i) {
    IconImage image;
    if (ReadImage(file, kHeaderSize + i * kEntrySize, image)) images.push_back(std::move(image));
  }
  return images;
}

}  // namespace ui
