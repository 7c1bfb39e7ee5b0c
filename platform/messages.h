// Message numbers, ours with the system's values so that its private numbers
// (user base + n, app base + n) keep theirs.
#pragma once

#include <cstdint>

namespace plat::msg {

constexpr uint32_t quit = 0x12;
constexpr uint32_t user = 0x400;
constexpr uint32_t app = 0x8000;

}  // namespace plat::msg
