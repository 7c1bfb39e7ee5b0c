// Cursors: the system's shapes, cursor files, the shape in force, the display
// counter and the pointer's position on the screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/input.h"

namespace plat {

struct CursorPicture;  // cursor_file.h

// 0 = none.  System shapes have fixed handles; loaded files get their own.
using Cursor = uint32_t;

enum class SystemCursor : uint32_t {
  arrow = 1,
  ibeam,
  wait,
  crosshair,
  hand,
  size_all,
  size_we,
  size_ns,
  size_nwse,
  size_nesw,
  no,
};
constexpr uint32_t kSystemCursorCount = 11;

Cursor system_cursor(SystemCursor which);
// A .cur or .ani file (GBK path); 0 and a log line when it is missing or
// malformed.  Animated cursors step in sixtieths of a second as the loop runs.
Cursor load_cursor_file(std::string_view path);
// The pictures of a loaded file cursor; null for system shapes and unknowns.
std::shared_ptr<const CursorPicture> cursor_picture(Cursor c);

// Sets the shape over our windows; answers the previous one.
Cursor set_cursor(Cursor c);
Cursor current_cursor();

// The display counter, from 0: the cursor is visible while it is >= 0.
// Answers the new count.
int show_cursor(bool show);
int cursor_show_count();

// The pointer in screen coordinates.
Point cursor_pos();
// Headless: where the pointer is (a test moves it; no message follows).
void set_cursor_pos(Point screen);

}  // namespace plat
