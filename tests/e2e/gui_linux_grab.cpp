// A screen grabber for the end-to-end tests, quick enough to see each state of
// a window that lasts two seconds on a busy machine, and light enough not to
// slow it down. Shots are a rectangle X Y W H of the screen as raw RGB bytes,
// rows top to bottom.
//
//   gui_linux_grab shot X Y W H FILE      one shot
//   gui_linux_grab states X Y W H REF N PREFIX
//                                         the next N states of the rectangle,
//                                         each differing from the one before
//                                         (the first from REF), as PREFIX1 ..
//                                         PREFIXN; polled without a gap; fails
//                                         when 30 seconds pass without a change
//   gui_linux_grab box W A B              "LEFT TOP RIGHT BOTTOM" (right and
//                                         bottom outside) of the pixels that
//                                         differ between two shots W wide;
//                                         empty if none
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The shift that brings a TrueColor channel mask down to its low bits.
int ShiftOf(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

struct Desktop {
  Display* display = nullptr;
  int x = 0, y = 0, width = 0, height = 0;  // the rectangle grabbed
};

bool Grab(const Desktop& screen, Bytes& rgb) {
  XImage* image = XGetImage(screen.display, DefaultRootWindow(screen.display), screen.x, screen.y,
                            screen.width, screen.height, AllPlanes, ZPixmap);
  if (!image) return false;
  int red = ShiftOf(image->red_mask), green = ShiftOf(image->green_mask);
  int blue = ShiftOf(image->blue_mask);
  bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
  rgb.resize(static_cast<size_t>(screen.width) * screen.height * 3);
  unsigned char* out = rgb.data();
  for (int y = 0; y < screen.height; ++y) {
    const auto* row =
        reinterpret_cast<const unsigned char*>(image->data) + y * image->bytes_per_line;
    for (int x = 0; x < screen.width; ++x) {
      unsigned long pixel = direct ? static_cast<unsigned long>(row[4 * x]) | row[4 * x + 1] << 8 |
                                         row[4 * x + 2] << 16 |
                                         static_cast<unsigned long>(row[4 * x + 3]) << 24
                                   : XGetPixel(image, x, y);
      *out++ = static_cast<unsigned char>((pixel & image->red_mask) >> red);
      *out++ = static_cast<unsigned char>((pixel & image->green_mask) >> green);
      *out++ = static_cast<unsigned char>((pixel & image->blue_mask) >> blue);
    }
  }
  XDestroyImage(image);
  return true;
}

bool Read(const char* path, Bytes& bytes) {
  std::ifstream file(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return static_cast<bool>(file) || file.eof();
}

bool Write(const char* path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

bool OpenScreen(Desktop& screen) {
  screen.display = XOpenDisplay(nullptr);
  return screen.display != nullptr;
}

// Reads the rectangle X Y W H from four arguments.
bool ReadRectangle(Desktop& screen, char** args) {
  screen.x = std::atoi(args[0]), screen.y = std::atoi(args[1]);
  screen.width = std::atoi(args[2]), screen.height = std::atoi(args[3]);
  return screen.width > 0 && screen.height > 0;
}

int States(const Desktop& screen, const char* refPath, int count, const std::string& prefix) {
  Bytes last, rgb;
  if (!Read(refPath, last)) return 1;
  for (int state = 1; state <= count; ++state) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Grab(screen, rgb) && rgb == last) {
      if (std::chrono::steady_clock::now() > deadline) return 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (rgb.empty() || !Write((prefix + std::to_string(state)).c_str(), rgb)) return 1;
    last.swap(rgb);
  }
  return 0;
}

int Box(int width, const char* aPath, const char* bPath) {
  Bytes a, b;
  if (width <= 0 || !Read(aPath, a) || !Read(bPath, b) || a.size() != b.size()) return 1;
  int left = width, top = static_cast<int>(a.size()), right = 0, bottom = 0;
  for (size_t i = 0; i < a.size(); i += 3) {
    if (a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2]) continue;
    int x = static_cast<int>(i / 3 % width), y = static_cast<int>(i / 3 / width);
    left = std::min(left, x), top = std::min(top, y);
    right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
  }
  if (right > 0) std::printf("%d %d %d %d\n", left, top, right, bottom);
  return 0;
}

int Run(Desktop& screen, int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  Bytes rgb;
  if (command == "shot" && argc == 7 && ReadRectangle(screen, argv + 2)) {
    return Grab(screen, rgb) && Write(argv[6], rgb) ? 0 : 1;
  }
  if (command == "states" && argc == 9 && ReadRectangle(screen, argv + 2)) {
    return States(screen, argv[6], std::atoi(argv[7]), argv[8]);
  }
  std::fprintf(stderr, "usage: %s shot X Y W H FILE | states X Y W H REF N PREFIX | box W A B\n",
               argv[0]);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Comparing shots needs no display.
  if (argc == 5 && std::string(argv[1]) == "box") return Box(std::atoi(argv[2]), argv[3], argv[4]);
  Desktop screen;
  if (!OpenScreen(screen)) {
    std::fprintf(stderr, "%s: cannot open display\n", argv[0]);
    return 1;
  }
  int status = Run(screen, argc, argv);
  XCloseDisplay(screen.display);
  return status;
}
