/*
 * Encodes 32-bit pixels as a PNG in memory and, for write_png, passes the bytes to an atomic file
 * write. An empty vector is encode_png's one sign of failure, so bad arguments and libpng errors
 * alike end in write_png as a log line and false.
 */
#include "platform/png_writer.h"

#include <png.h>

#include "platform/file_system.h"
#include "platform/log.h"

namespace plat {

std::vector<uint8_t> encode_png(const uint8_t* bgra, int width, int height) {
  std::vector<uint8_t> out;
  if (!bgra || width <= 0 || height <= 0) return out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = uint32_t(width);
  image.height = uint32_t(height);
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // The first call measures, the second writes.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, bgra, width * 4, nullptr)) return out;
  out.resize(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, bgra, width * 4, nullptr)) {
    out.clear();
    return out;
  }
  // size now holds the bytes really written, so the buffer is cut to that.
  out.resize(size);
  return out;
}

bool write_png(std::string_view path, const uint8_t* bgra, int width, int height) {
  const std::vector<uint8_t> bytes = encode_png(bgra, width, height);
  if (bytes.empty() || !fs::write_file_atomic(path, bytes)) {
    log_line("png: cannot write %.*s", int(path.size()), path.data());
    return false;
  }
  return true;
}

}  // namespace plat
