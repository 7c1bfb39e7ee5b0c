// Baseline JPEG files from R, G, B rows, through libjpeg-turbo's compressor:
// the screenshot's half of the JPEG library.  The file is written beside the
// target under a temporary name and renamed into place, so a failure (a full
// disk, a size limit, a folder we cannot write) leaves no partial picture.
#pragma once

#include <cstdint>
#include <string_view>

namespace plat {

// Three bytes a pixel, red first; rows exactly width * 3 bytes apart.
struct RgbRows {
  const uint8_t* bytes = nullptr;
  int width = 0;
  int height = 0;
  bool bottom_up = false;  // the first row in memory is the picture's bottom row
};

enum class JpegWriteResult {
  written,
  refused,      // no pixels, or a side outside 1..65500
  cannot_open,  // the file cannot be created (a missing or read-only folder)
  failed,       // a write, the close or the rename failed; nothing is left behind
};

// The picture's top row first, one pass, quality 0-100 with baseline tables
// forced, all tables written.  Failures are logged.
JpegWriteResult write_jpeg(std::string_view path, const RgbRows& rgb, int quality);

}  // namespace plat
