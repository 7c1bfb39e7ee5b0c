// Window records and their way to the screen: classes, creation, showing,
// placement, titles, the main window and the update region.  Any thread may
// create a window; its messages go to the creating (owner) thread, whose loop
// pass (message_loop.h) dispatches them and paints it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cursor.h"
#include "platform/geometry.h"
#include "platform/message_queue.h"

namespace plat {

struct WindowProc {
  virtual ~WindowProc() = default;
  virtual intptr_t on_message(Hwnd self, uint32_t id, uintptr_t w, uintptr_t l) = 0;
  // Whether message `id` may come from another process (posted or sent over
  // the bus, message_queue.h): a window whose message carries an address of
  // this process (a block it frees, a record it reads or writes) answers
  // false for it, and the message is dropped unhandled.
  virtual bool takes_from_other_process(uint32_t /*id*/) const { return true; }
};

// [any thread] Whether the message the calling thread's window procedure
// runs now (its innermost, when one runs inside another) came from another
// process over the bus.
bool message_from_other_process();

struct WindowClass {
  std::string name;
  bool double_clicks = false;
  Cursor cursor = 0;  // 0: the class has no cursor of its own
};

enum class WindowKind { top_level, popup_tool, child, message_only };

struct WindowParams {
  WindowKind kind = WindowKind::top_level;
  Hwnd parent = 0;
  Rect rect;  // screen coordinates; a child's are its parent's client coordinates
  std::string title;  // GBK
  bool visible = false;
};

enum class Show { hide, show, minimise, maximise, restore };

// Sends create, then size with the client size.  0 on failure (a missing
// parent for a child, or a proc that answers create with -1: the window is
// destroyed again, destroy sent).  The proc must outlive the window.
Hwnd create_window(const WindowClass& c, const WindowParams& p, WindowProc* proc);
// [owner] Destroys the children first; each gets destroy, its queued
// messages are dropped through their droppers.
void destroy_window(Hwnd w);
bool is_window(Hwnd w);
bool is_iconic(Hwnd w);
bool is_visible(Hwnd w);
// Minimising sends size 0 x 0 (size_minimised); restoring from it sends the
// real client size.
void show_window(Hwnd w, Show how);
// Sends size when the size changed.
void set_window_rect(Hwnd w, Rect r);
Rect window_rect(Hwnd w);  // screen coordinates (a child's: its parent's client)
Rect client_rect(Hwnd w);  // (0, 0, width, height); the frame is borderless
Point client_to_screen(Hwnd w, Point p);
Point screen_to_client(Hwnd w, Point p);
void set_title(Hwnd w, std::string_view gbk_title);
// Brings a top-level window above the others (the frame's topmost-then-not).
void raise(Hwnd w);
// Draws the user's eye to the window once (the task bar's flash).
void flash(Hwnd w);
// True when the keyboard focus is in the window or one of its children.
bool is_foreground(Hwnd w);
// The window's icon from the bytes of an .ico file; false (and a log line)
// when they do not decode.
bool set_icon(Hwnd w, std::span<const uint8_t> ico);
std::string window_title(Hwnd w);
void set_main_window(Hwnd w);
Hwnd main_window();

// Adds to the update region (null: the whole client), clipped to the client;
// past 32 rectangles the region becomes their bounding box.  Never erases.
void invalidate(Hwnd w, const Rect* r);
// The update region waiting for the next paint.
std::vector<Rect> update_region(Hwnd w);
// The window's next picture has the pixels shown in `area` (client
// coordinates) moved up by `dy` rows (down for a negative `dy`): the window
// system moves what it shows there itself where it can, and the rows the move
// brings in join the update region; else (no such window system, a move of
// the whole area or none, an area the client cuts, an update region that
// meets the area) the area, clipped to the client, joins the update region,
// as invalidate would.
void scroll_window(Hwnd w, const Rect& area, int dy);

// Window-system events the headless backend delivers in the next pass, as
// the interactive one does for the real window.
void inject_close(Hwnd w);

}  // namespace plat
