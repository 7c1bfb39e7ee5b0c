// The interactive backend's native boxes and clipboard: SDL's message box
// with our button texts, and SDL's clipboard (the X server's CLIPBOARD).
// Installed by the SDL window system for as long as it runs.
#pragma once

#include <SDL.h>

namespace plat::sdl {

// `owner_window` finds the SDL window a box is modal to (null: none).
void install_message_box(SDL_Window* (*owner_window)(uint32_t hwnd));
void install_clipboard();
void remove_dialogs();

}  // namespace plat::sdl
