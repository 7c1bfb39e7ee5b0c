// The interactive backend's windows on SDL2: a borderless SDL window per
// top-level window of the UI thread, a renderer without vsync and one
// ARGB8888 streaming texture holding the last picture.  Presenting uploads
// the region's rectangles, then copies the whole texture; an exposure copies
// it again.  The only code of the program that includes SDL.
#pragma once

#include <memory>

#include "platform/window_system.h"

namespace plat::sdl {

// Starts SDL's video; null (logged) when it cannot.
std::unique_ptr<detail::WindowSystem> make_window_system();

}  // namespace plat::sdl
