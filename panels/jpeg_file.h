// The screenshot writer: a picture of the game's window saved as a baseline
// JPEG file.  The capture stands in for the desktop with the game's main
// window only (others' windows are never read).  Both calls answer whether
// the file was written, so the chat never announces a file that is missing.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/screen_capture.h"

class JpegFile {
 public:
  // Sides above this are refused (a 16384 x 16384 desktop).
  static constexpr int kMaxSide = 16384;

  // `rgb`: width x height pixels of R, G, B bytes, the bottom row first, rows
  // width * 3 bytes apart with no padding.  False without a message for a
  // missing buffer or a side outside 1..kMaxSide; false with the box
  // "JpegFile :\nCan't open <path>\n" when the file cannot be created; false
  // and no file when a write fails part-way.
  static bool RGBToJpegFile(std::string_view path, const uint8_t* rgb, int width, int height,
                            int quality);
};

// Saves the main window as presented at `quality` (0-100).  False, with a log
// line, without a window, at a depth other than 16 or 32 bits, or when the
// file was not written.
bool CaptureScreenToJpeg(std::string_view path, int quality);

// The 16- or 32-bit picture as R, G, B bytes into `rgb` (width x height x 3),
// the bottom row first; each source row is read at the picture's stride.
// False for another depth or a picture shorter than its stride says.
bool ConvertScreenToRgb(const plat::WindowPicture& picture, uint8_t* rgb);
