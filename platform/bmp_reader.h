// Our BMP reader: Windows and OS/2 bitmaps of 1, 4, 8, 16, 24 and 32 bits,
// uncompressed, RLE4, RLE8 or with bit-field masks.  1 to 8 bits stay
// indexed; the rest become blue, green, red, alpha.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/image_decoder.h"

namespace plat {

std::optional<DecodedImage> read_bmp(std::span<const uint8_t> data, std::string* error = nullptr);

}  // namespace plat
