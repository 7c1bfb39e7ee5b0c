// The interactive backend's input: SDL's mouse, keyboard, text and focus
// events become the input mapping's events, and cursors become SDL cursors.
#pragma once

#include <SDL.h>

#include "platform/message_queue.h"

namespace plat::sdl {

// Called once the video subsystem is up: no automatic capture, the capture,
// text-input and input-method hooks, the SDL cursor backend.
void install_input();
// Mouse, key and text events of the window; false for other events.
bool handle_input_event(const SDL_Event& e, Hwnd window);
// The SDL window an input event names, or 0.
Uint32 input_event_window_id(const SDL_Event& e);
// The window gained or lost the keyboard focus.
void window_focus(Hwnd window, bool gained);

}  // namespace plat::sdl
