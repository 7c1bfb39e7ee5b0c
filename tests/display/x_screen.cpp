/*
 * Asks the X server what is on its screen, and changes its focus, pointer, keys and windows, by
 * Xlib connections apart from the program's own. Each call that needs the server opens a
 * connection and closes it before returning, while a ChildXWindow keeps one for its lifetime.
 * Focus and window-manager queries go through Connection, which ignores X errors; the rest leave
 * them to whatever handler is installed. Xlib buffers requests, so calls that change something
 * sync, or let Connection do so, before closing.
 */
#include "tests/display/x_screen.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test {
namespace {

// A window may go between two requests: the errors that makes are ignored
// (Xlib's own handler would end the process) while the connection is open.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The error handler belongs to the process, not to one display: while a Connection lives, X errors
// of every other connection are ignored too. Nested ones must end in reverse order to put the
// right handler back.
struct Connection {
  Display* x = XOpenDisplay(nullptr);
  XErrorHandler before = x ? XSetErrorHandler(&IgnoreXError) : nullptr;
  ~Connection() {
    if (!x) return;
    // Errors of requests still under way arrive during this sync, while they are still ignored;
    // restoring the handler first would hand them to it. It also sends what a caller left
    // buffered, as DropXFocus does.
    XSync(x, False);
    XSetErrorHandler(before);
    XCloseDisplay(x);
  }
};

// The first 32-bit value of a window's property of `type`; 0 without one.
unsigned long PropertyValue(Display* x, Window w, const char* name, Atom type) {
  const Atom property = XInternAtom(x, name, False);
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  unsigned long value = 0;
  // A length of 1 asks for one 32-bit unit, but Xlib hands format 32 items back as longs, hence
  // the cast to unsigned long. A missing property or another type still returns Success, so type,
  // format and count are checked as well.
  if (XGetWindowProperty(x, w, property, 0, 1, False, type, &actual, &format, &count, &after,
                         &data) == Success &&
      data && actual == type && format == 32 && count == 1)
    value = *reinterpret_cast<unsigned long*>(data);
  if (data) XFree(data);
  return value;
}

}  // namespace

// The handles are never closed, and RTLD_NODELETE keeps a library mapped even when its count falls
// to zero. A name that cannot be loaded, such as the other architecture's driver path, is passed
// over.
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

// Rows follow each other from the top, so pixel (x, y) is at y * width + x: (250, 280) of a 480
// wide read is item 134650. The rectangle must lie within the screen, or the server answers with
// an X error.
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

// Process 0 here means that neither the window nor a parent searched by ReadXFocus names one.
std::string XFocus::Describe() const {
  if (kind == none) return "no window";
  if (kind == pointer_root) return "the pointer's root";
  return "window " + std::to_string(id) + " of process " + std::to_string(pid) +
         (viewable ? "" : " (not viewable)");
}

XFocus ReadXFocus() {
  XFocus focus;
  const Connection c;
  Display* x = c.x;
  if (!x) return focus;
  Window w = 0;
  int revert_to = 0;
  XGetInputFocus(x, &w, &revert_to);
  // PointerRoot and None are special values, not windows, so they must be sorted out before any
  // request takes w as a window.
  if (w == PointerRoot) {
    focus.kind = XFocus::pointer_root;
  } else if (w != None) {
    focus.kind = XFocus::window;
    focus.id = w;
    XWindowAttributes a{};
    focus.viewable = XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable;
    // Up to the root for the first window that names its process.
    for (Window at = w; at && !focus.pid;) {
      focus.pid = int(PropertyValue(x, at, "_NET_WM_PID", XA_CARDINAL));
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      // A window that went meanwhile ends the search, leaving pid 0 but keeping the kind and id
      // already read.
      if (!XQueryTree(x, at, &root, &parent, &children, &count)) break;
      if (children) XFree(children);
      // The search stops below the root, whose own property is read only when the root itself has
      // the focus. With no pid on the focused window and 4242 on its parent, the second round sets
      // 4242 and ends the loop.
      at = parent == root ? 0 : parent;
    }
  }
  return focus;
}

void DropXFocus() {
  const Connection c;
  Display* x = c.x;
  if (!x) return;
  // CurrentTime keeps the server from dropping the request as older than the last focus change.
  XSetInputFocus(x, None, RevertToNone, CurrentTime);
}

// Only direct children of the root are looked at: window managers leave override-redirect windows
// unparented. A pid of 0 would count those that name no process, since PropertyValue gives 0 for
// them.
int ViewableOverrideRedirectWindows(int pid) {
  const Connection c;
  Display* x = c.x;
  if (!x) return 0;
  int shown = 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable &&
          a.override_redirect &&
          int(PropertyValue(x, children[i], "_NET_WM_PID", XA_CARDINAL)) == pid)
        ++shown;
    }
    if (children) XFree(children);
  }
  return shown;
}

bool WindowManagerRuns() {
  const Connection c;
  Display* x = c.x;
  if (!x) return false;
  const Window check =
      Window(PropertyValue(x, DefaultRootWindow(x), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW));
  // A manager that ended can leave its property on the root. The window named there is then gone,
  // PropertyValue gives 0, and the comparison fails. The test for a nonzero check comes first
  // because 0 would otherwise equal 0.
  return check && Window(PropertyValue(x, check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW)) == check;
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
      // Only a viewable window has pixels to read; XGetImage on an unmapped one is an X error.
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

namespace {

std::string WindowName(Display* x, Window w) {
  const Atom net_name = XInternAtom(x, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
  for (Atom property : {net_name, Atom(XA_WM_NAME)}) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 4096 bytes of a name are read, and a longer one
    // is cut.
    if (XGetWindowProperty(x, w, property, 0, 1024, False,
                           property == net_name ? utf8 : AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
      std::string name(reinterpret_cast<const char*>(data), count);
      XFree(data);
      // An empty or non-text property falls through to the next one. The bytes are returned
      // unconverted, whatever type WM_NAME has.
      if (format == 8 && count > 0) return name;
    }
  }
  return "";
}

// Depth 0 looks at the root's children and depth 3 is the last to be entered, so windows up to
// four levels below the root are compared. A child that is not viewable is skipped with its whole
// subtree, as nothing inside it can be viewable.
bool FindViewable(Display* x, Window w, const std::string& name, int depth) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, w, &root, &parent, &children, &count)) return false;
  bool found = false;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(x, children[i], &a) || a.map_state != IsViewable) continue;
    found = WindowName(x, children[i]) == name ||
            (depth < 3 && FindViewable(x, children[i], name, depth + 1));
  }
  if (children) XFree(children);
  return found;
}

// True once every pixel of the rectangle is black.
bool AllBlack(Display* x, int left, int top, int width, int height) {
  XImage* image = XGetImage(x, DefaultRootWindow(x), left, top, unsigned(width), unsigned(height),
                            AllPlanes, ZPixmap);
  if (!image) return false;
  bool black = true;
  for (int py = 0; py < height && black; ++py)
    for (int px = 0; px < width && black; ++px) black = (XGetPixel(image, px, py) & 0xFFFFFF) == 0;
  XDestroyImage(image);
  return black;
}

}  // namespace

bool AWindowNamedIsShown(const std::string& utf8_name) {
  Display* x = XOpenDisplay(nullptr);
  if (!x) return false;
  const bool found = FindViewable(x, DefaultRootWindow(x), utf8_name, 0);
  XCloseDisplay(x);
  return found;
}

bool CoverBriefly(int left, int top, int width, int height, int timeout_ms) {
  Display* x = XOpenDisplay(nullptr);
  if (!x) return false;
  XSetWindowAttributes a{};
  // Keeps a window manager from placing, framing or delaying the cover. The server fills it with
  // the background pixel itself, so nothing has to be drawn.
  a.override_redirect = True;
  a.background_pixel = BlackPixel(x, DefaultScreen(x));
  const Window cover =
      XCreateWindow(x, DefaultRootWindow(x), left, top, unsigned(width), unsigned(height), 0,
                    CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(x, cover);
  XSync(x, False);
  bool shown = false;
  // Counts the sleeps, not the clock: a timeout of 25 gives three looks, at 0, 10 and 20, and the
  // time spent reading the screen comes on top. A timeout of 0 still looks once.
  for (int waited = 0; waited <= timeout_ms && !shown; waited += 10) {
    shown = AllBlack(x, left, top, width, height);
    if (!shown) usleep(10000);
  }
  XDestroyWindow(x, cover);
  XSync(x, False);
  XCloseDisplay(x);
  return shown;
}

bool MoveXPointer(int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  // With None as source the pointer moves wherever it was, and the root as destination makes x and
  // y screen coordinates.
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

bool KeyRepeatOff() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  // This is a setting of the server, so it holds for the other clients' keys as well.
  XAutoRepeatOff(display);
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
  // Pixels count from 0: a 1280 x 720 screen parks the pointer at (1279, 719).
  return MoveXPointer(width - 1, height - 1);
}

int DestroyChildXWindows(unsigned long parent) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  int destroyed = 0;
  if (XQueryTree(display, Window(parent), &root, &up, &children, &count)) {
    // Each request takes the child's own subtree with it, but only direct children are counted.
    for (unsigned i = 0; i < count; ++i, ++destroyed) XDestroyWindow(display, children[i]);
    if (children) XFree(children);
  }
  XSync(display, False);
  XCloseDisplay(display);
  return destroyed;
}

ChildXWindow::ChildXWindow(unsigned long parent, int x, int y, int width, int height) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  // The server destroys a client's windows when its connection closes, so the connection is kept
  // as long as the window. Without a display both members stay zero and made() is false.
  display_ = display;
  window_ = XCreateSimpleWindow(display, Window(parent), x, y, unsigned(width), unsigned(height),
                                0, 0, 0xFFFFFF);
  XSelectInput(display, Window(window_), ExposureMask);
  XMapWindow(display, Window(window_));
  XSync(display, False);
}

// The object should go before its parent window: destroying the parent takes this window too, and
// destroying it again is an X error.
ChildXWindow::~ChildXWindow() {
  auto* display = static_cast<Display*>(display_);
  if (!display) return;
  if (window_) XDestroyWindow(display, Window(window_));
  XCloseDisplay(display);
}

}  // namespace test
