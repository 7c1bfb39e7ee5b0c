// Our icon and cursor reader: the first picture of an .ico or .cur file, a
// bitmap with its AND mask or a PNG inside.  A cursor keeps its hot spot for
// the input module's file cursors.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/image_decoder.h"

namespace plat {

struct IconImage {
  DecodedImage image;
  bool cursor = false;  // a .cur file
  uint16_t hot_x = 0, hot_y = 0;  // cursors only; inside the picture
};

std::optional<IconImage> read_icon(std::span<const uint8_t> data, std::string* error = nullptr);

}  // namespace plat
