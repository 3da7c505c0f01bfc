// Watches a rectangle of an X window's picture, for bench/window.sh: it tells when the window
// has drawn a given picture there, so that a timing can end when a text is on the screen.
//
//   screen_watch save WINDOW X Y WIDTH HEIGHT FILE
//       writes the rectangle's pixels, as the X server holds them now, to FILE
//   screen_watch wait WINDOW X Y WIDTH HEIGHT FILE TIMEOUT_SECONDS
//       reads the rectangle every two milliseconds until its pixels equal FILE's; prints the moment
//       of the first equal reading as seconds since the epoch (bash's $EPOCHREALTIME clock)
//       and exits 0, or exits 1 after TIMEOUT_SECONDS
//
// WINDOW is an X window id in decimal or 0x hexadecimal (xdotool prints decimal); X and Y are
// relative to the window's inside.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageDestroyer {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

struct Rectangle {
  Window window;
  int x, y;
  unsigned width, height;
};

// The rectangle's pixels as the server sends them, row after row; empty when it sends none.
std::string Grab(Display* display, const Rectangle& r) {
  std::unique_ptr<XImage, ImageDestroyer> image(
      XGetImage(display, r.window, r.x, r.y, r.width, r.height, AllPlanes, ZPixmap));
  if (!image) return {};
  return std::string(image->data, static_cast<std::size_t>(image->bytes_per_line) * r.height);
}

int Usage() {
  std::fprintf(stderr,
               "usage: screen_watch save WINDOW X Y WIDTH HEIGHT FILE\n"
               "       screen_watch wait WINDOW X Y WIDTH HEIGHT FILE TIMEOUT_SECONDS [AFTER]\n");
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 8) return Usage();
  const std::string mode = argv[1];
  if ((mode == "save" && argc != 8) || (mode == "wait" && argc != 9 && argc != 10) ||
      (mode != "save" && mode != "wait")) {
    return Usage();
  }
  const Rectangle rect{static_cast<Window>(std::strtoul(argv[2], nullptr, 0)), std::atoi(argv[3]),
                       std::atoi(argv[4]), static_cast<unsigned>(std::atoi(argv[5])),
                       static_cast<unsigned>(std::atoi(argv[6]))};
  const char* file = argv[7];

  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) {
    std::fprintf(stderr, "screen_watch: cannot open the display\n");
    return 1;
  }
  // A window that is not mapped yet or gone gives no image, not an end of the program.
  XSetErrorHandler(IgnoreXErrors);

  if (mode == "save") {
    const std::string pixels = Grab(display.get(), rect);
    std::ofstream out(file, std::ios::binary);
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    if (pixels.empty() || !out.flush()) {
      std::fprintf(stderr, "screen_watch: no picture of window %s saved\n", argv[2]);
      return 1;
    }
    return 0;
  }

  std::ifstream in(file, std::ios::binary);
  const std::string wanted((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (wanted.empty()) {
    std::fprintf(stderr, "screen_watch: %s holds no picture\n", file);
    return 1;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(argv[8]));
  if (argc == 10) {
    while (!std::filesystem::exists(argv[9])) {
      if (std::chrono::steady_clock::now() >= deadline) return 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  while (std::chrono::steady_clock::now() < deadline) {
    if (Grab(display.get(), rect) == wanted) {
      const auto now = std::chrono::system_clock::now().time_since_epoch();
      std::printf("%.6f\n", std::chrono::duration<double>(now).count());
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return 1;
}
