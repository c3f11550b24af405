// gui_linux_grab X Y W H FILE: writes that rectangle of the X screen as raw
// RGB bytes (W * H * 3, rows top to bottom) to FILE. The end-to-end tests poll
// the screen with it: a window that lasts two seconds needs a capture far
// quicker than a general image tool's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The shift that brings a TrueColor channel mask down to its low 8 bits.
int ShiftOf(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s X Y W H FILE\n", argv[0]);
    return 2;
  }
  int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  unsigned width = std::atoi(argv[3]), height = std::atoi(argv[4]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "%s: cannot open display\n", argv[0]);
    return 1;
  }
  XImage* image =
      XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
  if (!image) return 1;
  int red = ShiftOf(image->red_mask), green = ShiftOf(image->green_mask);
  int blue = ShiftOf(image->blue_mask);
  std::vector<unsigned char> rgb;
  rgb.reserve(width * height * 3);
  for (unsigned row = 0; row < height; ++row) {
    for (unsigned column = 0; column < width; ++column) {
      unsigned long pixel = XGetPixel(image, column, row);
      rgb.push_back(static_cast<unsigned char>((pixel & image->red_mask) >> red));
      rgb.push_back(static_cast<unsigned char>((pixel & image->green_mask) >> green));
      rgb.push_back(static_cast<unsigned char>((pixel & image->blue_mask) >> blue));
    }
  }
  XDestroyImage(image);
  XCloseDisplay(display);
  FILE* file = std::fopen(argv[5], "wb");
  if (!file || std::fwrite(rgb.data(), 1, rgb.size(), file) != rgb.size()) return 1;
  return std::fclose(file) == 0 ? 0 : 1;
}
