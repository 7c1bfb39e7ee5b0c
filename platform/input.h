// Input mapping and cursors.  For now: cursor confinement, which the engine's
// objects use while the left button is held on them.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/geometry.h"

namespace plat {

// Confines the cursor to a rectangle in screen coordinates; null releases it.
bool clip_cursor(const Rect* screen_rect);

// The confinement in force, or none while the cursor is free.
std::optional<Rect> cursor_clip();

// Called by the window system when the program's window loses the focus:
// the confinement ends with it, as the system does.
void on_focus_lost();

}  // namespace plat
