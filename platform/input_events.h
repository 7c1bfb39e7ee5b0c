// Internal to the platform layer: the events a backend reports, which the
// input mapping turns into the program's messages, sent to the window's
// procedure at once (the loop pass's window-system step).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/input.h"
#include "platform/thread.h"

namespace plat::detail {

void mouse_moved(Hwnd w, Point client);
void mouse_button(Hwnd w, MouseButton button, bool down, Point client);
// `delta` in 120ths of a notch, positive away from the user.
void mouse_wheel(Hwnd w, Point client, int delta);
void key_event(Hwnd w, uint16_t usage, uint32_t symbol, bool down);
// The lock keys as the window system knows them (the interactive backend).
void sync_lock_keys(bool caps, bool num, bool scroll);
void text_committed(Hwnd w, std::string_view utf8);
void focus_lost(Hwnd w);

// Hooks of the interactive backend for capture and the input method.
struct InputHooks {
  void (*capture)(bool on) = nullptr;
  void (*ime_spot)(Hwnd w, Point client) = nullptr;
  void (*text_input)(bool on) = nullptr;
};
void set_input_hooks(const InputHooks& hooks);

// Loop step 3 (headless): the injected input of windows owned by `self`.
void run_injected_input(ThreadId self);
void reset_input();

}  // namespace plat::detail
