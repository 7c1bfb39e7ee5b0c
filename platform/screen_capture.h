// A picture of one of the program's own windows as it was last presented,
// for screenshots.  Only our windows are read, never other programs' (which
// also works where the desktop forbids reading the screen).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/message_queue.h"

namespace plat {

// Rows top-down, each `stride` bytes: the pixel bytes padded to a multiple
// of 4, as a device-independent bitmap lays them out.  32 bits: B, G, R, X;
// 24: B, G, R; 16: 5-5-5 words (red in bits 10-14, bit 15 clear); 8: the
// bytes as presented.
struct WindowPicture {
  int width = 0;
  int height = 0;
  int depth = 32;
  int stride = 0;
  std::vector<uint8_t> rows;
};

// Bytes a row of `width` pixels of `depth` bits takes, padded to 4.
constexpr int64_t padded_row_bytes(int64_t width, int depth) {
  return (width * depth + 31) / 32 * 4;
}

// [ui] Window `w`'s client area as presented: the interactive backend copies
// the window's presented picture with its shown child windows over it (depth
// 32); the headless one gives its screen buffer at the depth it was
// presented at.  None (logged) for a
// window without a picture.
std::optional<WindowPicture> capture_window(Hwnd w);

}  // namespace plat
