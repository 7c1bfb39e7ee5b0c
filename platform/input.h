// Input with the codes, flags and order the program expects: mouse messages
// in client coordinates with the key flags, key messages with virtual-key
// codes and the flags word, characters as GBK bytes; the key state, focus,
// capture and cursor confinement.  Both backends feed the same mapping
// (input_events.h); the headless one takes injected input.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/geometry.h"
#include "platform/message_queue.h"

namespace plat {

// [ui] The key state as of the message being handled.
bool key_down(uint32_t vk);
bool key_toggled(uint32_t vk);  // Caps Lock, Num Lock, Scroll Lock

// [ui] The keyboard focus: the old window gets kill_focus (w = the new one),
// the new one set_focus (w = the old one).
void set_focus(Hwnd w);
Hwnd focus_window();
// [ui] Mouse messages go to the capturing window, also from outside it.
void set_capture(Hwnd w);
void release_capture();
Hwnd capture_window();
// [ui] Where the input method's composition window goes.
void set_ime_spot(Hwnd w, Point client);

// Confines the cursor to a rectangle in screen coordinates; null releases it.
bool clip_cursor(const Rect* screen_rect);
// The confinement in force, or none while the cursor is free.
std::optional<Rect> cursor_clip();

// Called by the window system when the program's window loses the focus:
// the confinement ends with it, as the system does.
void on_focus_lost();

// Headless: input delivered in the next pass of the window owner's loop.
enum class MouseButton { left, right, middle };
enum class MouseAction { move, press, release, wheel };
void inject_mouse(Hwnd w, MouseAction action, Point client,
                  MouseButton button = MouseButton::left, int wheel_notches = 0);
// A physical key by HID usage (key_map.h); `symbol` is the character the key
// gives in the user's layout, 0 for none.
void inject_key(Hwnd w, uint16_t usage, bool down, uint32_t symbol = 0);
void inject_text_utf8(Hwnd w, std::string_view text);
// The application lost the keyboard focus to another program.
void inject_focus_lost(Hwnd w);

}  // namespace plat
