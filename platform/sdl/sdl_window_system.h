// The interactive backend's windows on SDL2: a borderless SDL window per
// top-level window of the UI thread holding its last picture.  Presenting
// copies the region's rectangles into the picture and only those into the
// window's surface; an exposure shows the whole picture again.  No renderer
// and no GL: the surface is the X server's shared memory image.  The only
// code of the program that includes SDL.
#pragma once

#include <memory>

#include "platform/window_system.h"

namespace plat::sdl {

// Starts SDL's video; null (logged) when it cannot.
std::unique_ptr<detail::WindowSystem> make_window_system();

}  // namespace plat::sdl
