// PNG files from 32-bit pixels (blue, green, red, alpha; rows top down)
// through libpng's simplified writer: the skin tool's pictures and the
// rendering tests' pictures for a person to look at.  Same pixels, same bytes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace plat {

// Empty when there are no pixels or a side is not positive.
std::vector<uint8_t> encode_png(const uint8_t* bgra, int width, int height);
// Written beside the target under a temporary name and renamed into place;
// false (and a log line) when it cannot be written.
bool write_png(std::string_view path, const uint8_t* bgra, int width, int height);

}  // namespace plat
