// Internal to the platform layer: what a backend does for the window module.
// The headless backend keeps screen buffers in memory; the interactive one
// (platform/sdl/) shows real windows.  The window module keeps the records
// and calls these after each change, on the thread that made it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image_decoder.h"
#include "platform/presenter.h"
#include "platform/screen_capture.h"
#include "platform/thread.h"
#include "platform/window.h"

namespace plat::detail {

struct WindowState {
  Hwnd hwnd = 0;
  WindowKind kind = WindowKind::top_level;
  Hwnd parent = 0;
  Rect rect;
  std::string title;
  bool visible = false;
  bool iconic = false;
  ThreadId owner = 0;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual void created(const WindowState& w) = 0;
  virtual void destroyed(Hwnd w) = 0;
  // Shown, hidden, minimised, moved, resized or retitled.
  virtual void changed(const WindowState& w) = 0;
  virtual void present(Hwnd w, const std::vector<Rect>& region, const PixelView& frame) = 0;
  // The window's shown pixels in `area` move up by `dy` rows at its next
  // present, which puts only the rest of its region (plat::scroll_window);
  // false when the window system cannot move them (the area is then
  // presented whole).
  virtual bool scroll(Hwnd, const Rect& /*area*/, int /*dy*/) { return false; }
  // The window's picture as last presented; none without one.
  virtual std::optional<WindowPicture> capture(Hwnd w) = 0;
  // The loop pass's window-system step: events become messages.
  virtual void poll_events() = 0;
  // The loop's sleep between passes: back when a window-system event or a
  // message for the calling thread arrives, or after `ms`.  By default only
  // messages wake it.
  virtual void wait_events(uint32_t ms) { wait_message(ms); }
  // Raise, flash and icon of a top-level window; nothing by default.
  virtual void raise(Hwnd) {}
  virtual void flash(Hwnd) {}
  virtual void set_icon(Hwnd, const DecodedImage&) {}
  // [ui] The window system's keyboard focus among the program's top-level
  // windows: whether `top` holds it, and giving it to `top` (a window shown
  // and not minimised).  The rules of who takes it are the window module's
  // (take_focus_on_press, hand_focus_back).  The headless backend keeps a
  // record that falls to none when its window is hidden, minimised or
  // destroyed, and journals each change ("focus"); the interactive one asks
  // and sets the X server's input focus.
  virtual bool holds_focus(Hwnd) { return false; }
  virtual void take_focus(Hwnd) {}
  // Between the slices of a serviced wait on the UI thread (serviced_wait.h):
  // only exposure, mirrored windows and the window manager's requests; no
  // program message.  Headless there is nothing to do.
  virtual void service_wait() {}
  // Child windows that present pixels are drawn above their top-level
  // window's picture and take the mouse over their rectangle (the
  // interactive backend); headless they stay records.
  virtual bool draws_child_windows() { return false; }
  // The X11 display and window of a top-level window, where a web engine's
  // page window can be made its child; false when there is none.
  virtual bool native_window(Hwnd, std::string& /*display*/, unsigned long& /*xid*/) {
    return false;
  }
  virtual int screen_depth() = 0;
  virtual Size screen_size() = 0;
  virtual Rect work_area() = 0;
};

WindowSystem& window_system();
// How many pictures windows have presented so far (any thread may ask).
uint64_t presents_so_far();
// Installed by init; null puts the headless one back.
void install_window_system(std::unique_ptr<WindowSystem> system);

// The interactive backend registers itself when it is linked in; init asks
// it for a window system when a display exists.  The factory answers null
// (and logs) when it cannot start.
using WindowSystemFactory = std::unique_ptr<WindowSystem> (*)();
void register_interactive_backend(WindowSystemFactory factory);
WindowSystemFactory interactive_backend();

// For the backends: the window's record as the window module holds it.
bool window_state(Hwnd w, WindowState& out);
// The class the window was made with (double clicks, its cursor).
bool window_class(Hwnd w, WindowClass& out);
// Sends a message straight to the window's procedure; 0 for no window.
intptr_t send_to_proc(Hwnd w, uint32_t id, uintptr_t wparam, uintptr_t lparam);
// The same for a message another process posted or sent over the bus: 0,
// without the procedure, for one whose values would be addresses of this
// process (copy-data whose record the bus did not copy here, `copied`; the
// window module's own messages; what the window's takes_from_other_process
// refuses), the first refusal of each number logged.
intptr_t send_to_proc_from_other_process(Hwnd w, uint32_t id, uintptr_t wparam,
                                         uintptr_t lparam, bool copied);
// The window system saw the window minimised or restored, or its client
// resized, by the user or the window manager.
void on_system_show(Hwnd w, Show how);
void on_system_resize(Hwnd w, Size client);

// [ui] The window system's focus and the program's windows, in both backends:
// a press in a top-level window of the UI thread that lacks the focus takes
// it (`w` is the window pressed, or a child of it) ...
void take_focus_on_press(Hwnd w);
// ... and a window that held it and went (hidden, minimised or destroyed:
// `gone` as it was) hands it to its owner: the first shown top-level window
// of the UI thread up its parents, else the main window.  The window module
// calls it for the UI thread's windows, the interactive backend for the
// memory windows it mirrors.
void hand_focus_back(const WindowState& gone);

// For the loop pass: the windows of `owner` that wait for a paint, and
// validating a region the paint handler left alone (nothing else would).
std::vector<Hwnd> windows_to_paint(ThreadId owner);
void validate_if_unchanged(Hwnd w, const std::vector<Rect>& before);

// A picture of `rows` (top-down, `stride` bytes apart, presented at `depth`)
// padded as capture_window gives it; 16-bit 5-6-5 words become 5-5-5.
WindowPicture make_window_picture(const uint8_t* rows, int width, int height, int depth,
                                  size_t stride);

// The headless window system (also the one in force before init).
std::unique_ptr<WindowSystem> make_headless_window_system();

// shutdown(): forgets every window without messages.
void reset_windows();

}  // namespace plat::detail
