// Our TGA reader: colour-mapped, true-colour and grey pictures, plain or
// run-length encoded, of 8, 15, 16, 24 and 32 bits.  Colour-mapped ones stay
// indexed; the rest become blue, green, red, alpha.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/image_decoder.h"

namespace plat {

std::optional<DecodedImage> read_tga(std::span<const uint8_t> data, std::string* error = nullptr);

}  // namespace plat
