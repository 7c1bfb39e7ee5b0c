#include "tests/display/x_screen.h"

#include <dlfcn.h>

#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test {

void KeepDisplayLibrariesLoaded() {
  for (const char* name : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6",
                           "libXrandr.so.2", "libXss.so.1", "libXfixes.so.3", "libX11-xcb.so.1",
                           "libxkbcommon.so.0", "libGL.so.1", "libGLX.so.0", "libEGL.so.1",
                           "libudev.so.1", "libdbus-1.so.3", "libXinerama.so.1",
                           "libXxf86vm.so.1", "libwayland-client.so.0", "libwayland-egl.so.1",
                           "libwayland-cursor.so.0", "libdecor-0.so.0", "libdrm.so.2",
                           "libgbm.so.1", "libGLX_mesa.so.0",
                           "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                           "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so"})
    dlopen(name, RTLD_NOW | RTLD_NODELETE);
}

std::vector<uint32_t> ReadXScreen(int width, int height) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return {};
  std::vector<uint32_t> out;
  XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, unsigned(width),
                            unsigned(height), AllPlanes, ZPixmap);
  if (image) {
    out.reserve(size_t(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) out.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return out;
}

bool AWindowIsPainted(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return false;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  bool painted = false;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !painted; ++i) {
      XWindowAttributes a{};
      if (!XGetWindowAttributes(x, children[i], &a) || a.map_state != IsViewable) continue;
      XImage* image = XGetImage(x, children[i], 0, 0, unsigned(a.width), unsigned(a.height),
                                AllPlanes, ZPixmap);
      if (!image) continue;
      for (int py = 0; py < a.height && !painted; ++py)
        for (int px = 0; px < a.width && !painted; ++px)
          painted = (XGetPixel(image, px, py) & 0xFFFFFF) != 0;
      XDestroyImage(image);
    }
    XFree(children);
  }
  XCloseDisplay(x);
  return painted;
}

bool MoveXPointer(int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

bool ParkXPointer() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const int width = DisplayWidth(display, DefaultScreen(display));
  const int height = DisplayHeight(display, DefaultScreen(display));
  XCloseDisplay(display);
  return MoveXPointer(width - 1, height - 1);
}

int DestroyChildXWindows(unsigned long parent) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  int destroyed = 0;
  if (XQueryTree(display, Window(parent), &root, &up, &children, &count)) {
    for (unsigned i = 0; i < count; ++i, ++destroyed) XDestroyWindow(display, children[i]);
    if (children) XFree(children);
  }
  XSync(display, False);
  XCloseDisplay(display);
  return destroyed;
}

}  // namespace test
