// Our PCX reader: 1, 2, 4 and 8 bits in one plane, 1 bit in up to four
// planes (16 colours) stay indexed; 8 bits in three or four planes become
// blue, green, red, alpha.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/image_decoder.h"

namespace plat {

std::optional<DecodedImage> read_pcx(std::span<const uint8_t> data, std::string* error = nullptr);

}  // namespace plat
