// Message numbers, ours with the system's values so that its private numbers
// (user base + n, app base + n) keep theirs.
#pragma once

#include <cstdint>

namespace plat::msg {

constexpr uint32_t create = 0x01;
constexpr uint32_t destroy = 0x02;
constexpr uint32_t size = 0x05;  // w: size_restored, size_minimised, size_maximised
constexpr uint32_t set_focus = 0x07;
constexpr uint32_t kill_focus = 0x08;
constexpr uint32_t paint = 0x0F;
constexpr uint32_t close = 0x10;
constexpr uint32_t quit = 0x12;
constexpr uint32_t set_cursor = 0x20;
constexpr uint32_t get_min_max = 0x24;
constexpr uint32_t copy_data = 0x4A;
constexpr uint32_t key_down = 0x100;  // w: virtual key; l: flags word (key_map.h)
constexpr uint32_t key_up = 0x101;
constexpr uint32_t character = 0x102;  // w: one GBK byte; l: the key's flags word or 1
constexpr uint32_t sys_key_down = 0x104;  // keys while Alt is held
constexpr uint32_t sys_key_up = 0x105;
constexpr uint32_t timer = 0x113;
// Mouse messages: w the key flags (mk_*), l the client point (point_lparam).
constexpr uint32_t mouse_move = 0x200;
constexpr uint32_t lbutton_down = 0x201;
constexpr uint32_t lbutton_up = 0x202;
constexpr uint32_t lbutton_dblclk = 0x203;
constexpr uint32_t rbutton_down = 0x204;
constexpr uint32_t rbutton_up = 0x205;
constexpr uint32_t rbutton_dblclk = 0x206;
constexpr uint32_t mbutton_down = 0x207;
constexpr uint32_t mbutton_up = 0x208;
constexpr uint32_t mbutton_dblclk = 0x209;
// w: key flags | signed delta (120 a notch) << 16; l: the *screen* point.
constexpr uint32_t mouse_wheel = 0x20A;
constexpr uint32_t user = 0x400;
constexpr uint32_t app = 0x8000;

// The size message's wparam; its lparam is width | height << 16.
constexpr uintptr_t size_restored = 0;
constexpr uintptr_t size_minimised = 1;
constexpr uintptr_t size_maximised = 2;

// Key flags of mouse messages.
constexpr uintptr_t mk_lbutton = 0x1;
constexpr uintptr_t mk_rbutton = 0x2;
constexpr uintptr_t mk_shift = 0x4;
constexpr uintptr_t mk_control = 0x8;
constexpr uintptr_t mk_mbutton = 0x10;
constexpr int32_t wheel_delta = 120;

// A point in a mouse message's lparam: x and y as signed 16-bit halves.
constexpr uintptr_t point_lparam(int32_t x, int32_t y) {
  return uintptr_t(uint16_t(x)) | uintptr_t(uint16_t(y)) << 16;
}
constexpr int32_t lparam_x(uintptr_t l) { return int16_t(uint16_t(l & 0xFFFF)); }
constexpr int32_t lparam_y(uintptr_t l) { return int16_t(uint16_t((l >> 16) & 0xFFFF)); }
constexpr int32_t wheel_delta_of(uintptr_t w) { return int16_t(uint16_t((w >> 16) & 0xFFFF)); }

}  // namespace plat::msg
