// What the X server shows: the top-left width x height pixels of the root
// window as 0xRRGGBB, read with XGetImage; empty without a display.  Apart
// from the tests, since Xlib's macros clash with GoogleTest's names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {
std::vector<uint32_t> ReadXScreen(int width, int height);
// SDL opens the X libraries itself and closes them when it stops, which
// would leave the leak checker with stacks in unknown modules that no
// suppression can name: they are kept loaded for the whole run.
void KeepDisplayLibrariesLoaded();
// The X server's input focus: no window, the window under the pointer, or
// a window, with the process id its client gave it (_NET_WM_PID, of the
// window or of the nearest parent that has one; 0 without) and whether it
// is viewable.
struct XFocus {
  enum Kind { none, pointer_root, window } kind = none;
  unsigned long id = 0;
  int pid = 0;
  bool viewable = false;
  std::string Describe() const;
};
XFocus ReadXFocus();
// Leaves the input focus with no window, as a focused window that goes
// when no window manager runs does.
void DropXFocus();
// The override-redirect windows (tooltips, mirrored windows) of process
// `pid` that are viewable now.
int ViewableOverrideRedirectWindows(int pid);
// Whether a window manager runs: the root window's _NET_SUPPORTING_WM_CHECK
// names a window that names itself.
bool WindowManagerRuns();
// True once a window on the X server at `display` shows something drawn:
// on the server's black ground, a pixel that is not black.
bool AWindowIsPainted(const std::string& display);
// True while a viewable window whose name (_NET_WM_NAME, else WM_NAME) is
// `utf8_name` is on the X server of $DISPLAY, at any depth of its tree.
bool AWindowNamedIsShown(const std::string& utf8_name);
// Lays a black window of the test's own over the rectangle until the server
// shows it there, then takes it away again (the windows under it are
// exposed); false when the cover never showed within `timeout_ms`.
bool CoverBriefly(int x, int y, int width, int height, int timeout_ms = 60000);
// Puts the X server's pointer at (x, y) of the screen and waits until the
// server has done it; false without a display.
bool MoveXPointer(int x, int y);
// The pointer parked at the screen's bottom-right pixel, where no scene of
// the display tests answers it: a window that opens under the pointer would
// otherwise light what lies there (a button, a row, a tip), wherever an
// earlier test happened to leave the pointer.
bool ParkXPointer();
// The X server's key repeat switched off, so that a key whose release comes
// late from a typist starved of CPU is one key, never a row of them; false
// without a display.
bool KeyRepeatOff();
// Destroys the child windows of X window `parent` from a connection of the
// test's own, behind their owner's back; the number destroyed.
int DestroyChildXWindows(unsigned long parent);

// A plain white child window of the X window `parent` at (x, y), mapped, as
// another program's window inside ours (a web page) is; destroyed with the
// object.
class ChildXWindow {
 public:
  ChildXWindow(unsigned long parent, int x, int y, int width, int height);
  ~ChildXWindow();
  ChildXWindow(const ChildXWindow&) = delete;
  ChildXWindow& operator=(const ChildXWindow&) = delete;
  bool made() const { return window_ != 0; }

 private:
  void* display_ = nullptr;
  unsigned long window_ = 0;
};
}
