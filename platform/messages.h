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
constexpr uint32_t timer = 0x113;
constexpr uint32_t user = 0x400;
constexpr uint32_t app = 0x8000;

// The size message's wparam; its lparam is width | height << 16.
constexpr uintptr_t size_restored = 0;
constexpr uintptr_t size_minimised = 1;
constexpr uintptr_t size_maximised = 2;

}  // namespace plat::msg
