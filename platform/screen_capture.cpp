/*
 * Hands out window pictures and packs raw pixel rows into their layout. A capture goes to the
 * window system and a miss is logged; the packer takes any source stride and writes its own.
 */
#include "platform/screen_capture.h"

#include <cstring>

#include "platform/log.h"
#include "platform/window_system.h"

namespace plat {

namespace detail {

WindowPicture make_window_picture(const uint8_t* rows, int width, int height, int depth,
                                  size_t stride) {
  WindowPicture p;
  p.width = width;
  p.height = height;
  p.depth = depth;
  // Five pixels at 24 bits fill 15 bytes, so the stride is 16 and the last byte stays zero.
  p.stride = int(padded_row_bytes(width, depth));
  p.rows.assign(size_t(p.stride) * size_t(height), 0);
  const size_t row_bytes = (size_t(width) * size_t(depth) + 7) / 8;
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = rows + size_t(y) * stride;
    uint8_t* out = &p.rows[size_t(y) * size_t(p.stride)];
    if (depth != 16) {
      std::memcpy(out, in, row_bytes);
      continue;
    }
    // A 16-bit bitmap read back without colour masks is 5-5-5: the low bit of
    // green goes.
    for (int x = 0; x < width; ++x) {
      uint16_t v;
      std::memcpy(&v, in + size_t(x) * 2, 2);
      // Red and green move down one bit, blue stays: 0x07E0 becomes 0x03E0.
      v = uint16_t((v >> 1 & 0x7FE0) | (v & 0x1F));
      std::memcpy(out + size_t(x) * 2, &v, 2);
    }
  }
  return p;
}

}  // namespace detail

std::optional<WindowPicture> capture_window(Hwnd w) {
  std::optional<WindowPicture> picture = detail::window_system().capture(w);
  if (!picture) log_line("capture_window: window %u has no picture", unsigned(w));
  return picture;
}

}  // namespace plat
