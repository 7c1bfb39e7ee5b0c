// Keys as the program expects them: physical keys (numbered by their USB HID
// usage, as keyboards and the window system report them) become virtual-key
// codes and the key messages' flags word.
#pragma once

#include <cstdint>

namespace plat {

// Physical keys by HID usage (keyboard page).
namespace usage {
constexpr uint16_t a = 4, z = 29;
constexpr uint16_t letter(char c) { return uint16_t(a + (c - 'a')); }
constexpr uint16_t digit1 = 30, digit0 = 39;
constexpr uint16_t enter = 40, escape = 41, backspace = 42, tab = 43, space = 44;
constexpr uint16_t minus = 45, equals = 46, left_bracket = 47, right_bracket = 48;
constexpr uint16_t backslash = 49, semicolon = 51, apostrophe = 52, grave = 53;
constexpr uint16_t comma = 54, period = 55, slash = 56, caps_lock = 57;
constexpr uint16_t f1 = 58, f10 = 67, f11 = 68, f12 = 69;
constexpr uint16_t print_screen = 70, scroll_lock = 71, pause = 72;
constexpr uint16_t insert = 73, home = 74, page_up = 75, del = 76, end = 77, page_down = 78;
constexpr uint16_t right = 79, left = 80, down = 81, up = 82;
constexpr uint16_t num_lock = 83, kp_divide = 84, kp_multiply = 85, kp_minus = 86;
constexpr uint16_t kp_plus = 87, kp_enter = 88, kp_1 = 89, kp_9 = 97, kp_0 = 98;
constexpr uint16_t kp_period = 99, application = 101;
constexpr uint16_t left_ctrl = 224, left_shift = 225, left_alt = 226, left_gui = 227;
constexpr uint16_t right_ctrl = 228, right_shift = 229, right_alt = 230, right_gui = 231;
}  // namespace usage

// Virtual-key codes the layer gives.
namespace vk {
constexpr uint32_t back = 0x08, tab = 0x09, clear = 0x0C, enter = 0x0D;
constexpr uint32_t shift = 0x10, control = 0x11, menu = 0x12, pause = 0x13, capital = 0x14;
constexpr uint32_t escape = 0x1B, space = 0x20, prior = 0x21, next = 0x22, end = 0x23;
constexpr uint32_t home = 0x24, left = 0x25, up = 0x26, right = 0x27, down = 0x28;
constexpr uint32_t snapshot = 0x2C, insert = 0x2D, del = 0x2E;
constexpr uint32_t lwin = 0x5B, rwin = 0x5C, apps = 0x5D;
constexpr uint32_t numpad0 = 0x60, multiply = 0x6A, add = 0x6B, subtract = 0x6D;
constexpr uint32_t decimal = 0x6E, divide = 0x6F, f1 = 0x70, numlock = 0x90, scroll = 0x91;
constexpr uint32_t lshift = 0xA0, rshift = 0xA1, lcontrol = 0xA2, rcontrol = 0xA3;
constexpr uint32_t lmenu = 0xA4, rmenu = 0xA5;
}  // namespace vk

struct KeyCode {
  uint32_t vk = 0;  // 0: a key the program never sees
  uint32_t scan_code = 0;  // set-1 make code
  bool extended = false;
  uint32_t side_vk = 0;  // left or right variant of Shift, Ctrl and Alt, else 0
};

// `symbol` is the character the key gives in the user's layout (0 when
// none): letters and digits take their code from it, other keys from their
// position.  Keypad keys give digits while Num Lock is on.
KeyCode map_key(uint16_t usage, uint32_t symbol, bool num_lock);

// The key message's flags word: repeat count 0-15, scan code 16-23,
// extended 24, Alt held 29, previously down 30, released 31.
uint32_t key_flags(const KeyCode& key, bool released, bool previously_down, bool alt_held);

}  // namespace plat
