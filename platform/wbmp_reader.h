// Our WBMP reader: type 0 wireless bitmaps, one bit a pixel, 1 white; they
// come out indexed with a black and white palette.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/image_decoder.h"

namespace plat {

std::optional<DecodedImage> read_wbmp(std::span<const uint8_t> data, std::string* error = nullptr);

}  // namespace plat
