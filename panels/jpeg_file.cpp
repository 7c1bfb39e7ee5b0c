/*
 * Saves the game window as a JPEG by way of an uncompressed RGB buffer. CaptureScreenToJpeg takes
 * the picture, checks its depth and size, converts it and passes the buffer to RGBToJpegFile,
 * which calls the platform's writer. The converter and the writer must agree on the row order:
 * both use the bottom row first. A step that fails ends the work with false.
 */
#include "panels/jpeg_file.h"

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "engine/core/engine_log.h"
#include "platform/jpeg_writer.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace {

// A 5-bit channel as 8 bits: 0 stays black, 31 is full, the rest step by 8
// from 16.
constexpr uint8_t kFiveBitLevels[32] = {0,   16,  24,  32,  40,  48,  56,  64,  72,  80,  88,
                                        96,  104, 112, 120, 128, 136, 144, 152, 160, 168, 176,
                                        184, 192, 200, 208, 216, 224, 232, 240, 248, 255};

// Source pixels are four bytes with blue first; the fourth is skipped. Bytes 10, 20, 30, 0 become
// 30, 20, 10.
void Convert32(const uint8_t* in, uint8_t* out, int width) {
  for (int x = 0; x < width; ++x, in += 4, out += 3) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
  }
}

void Convert16(const uint8_t* in, uint8_t* out, int width) {
  for (int x = 0; x < width; ++x, in += 2, out += 3) {
    // The word is stored low byte first, with red in bits 10 to 14, green in 5 to 9 and blue in 0
    // to 4; bit 15 is ignored. Bytes 00 7C make 0x7C00, which gives 255, 0, 0.
    const unsigned word = unsigned(in[0]) | unsigned(in[1]) << 8;
    out[0] = kFiveBitLevels[(word >> 10) & 31];
    out[1] = kFiveBitLevels[(word >> 5) & 31];
    out[2] = kFiveBitLevels[word & 31];
  }
}

}  // namespace

bool ConvertScreenToRgb(const plat::WindowPicture& p, uint8_t* rgb) {
  if (p.depth != 16 && p.depth != 32) return false;
  // These checks keep each row read in the loop inside the buffer; the product is taken in size_t
  // so that it does not overflow an int.
  if (!rgb || p.width < 1 || p.height < 1 || p.stride < plat::padded_row_bytes(p.width, p.depth) ||
      p.rows.size() < size_t(p.stride) * size_t(p.height))
    return false;
  const size_t out_stride = size_t(p.width) * 3;
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* in = &p.rows[size_t(y) * size_t(p.stride)];
    // With a height of 3, source row 0 goes to output row 2 and source row 2 to output row 0.
    uint8_t* out = rgb + size_t(p.height - 1 - y) * out_stride;  // the bottom row first
    if (p.depth == 32)
      Convert32(in, out, p.width);
    else
      Convert16(in, out, p.width);
  }
  return true;
}

bool JpegFile::RGBToJpegFile(std::string_view path, const uint8_t* rgb, int width, int height,
                             int quality) {
  if (!rgb || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
  plat::RgbRows rows;
  rows.bytes = rgb;
  rows.width = width;
  rows.height = height;
  rows.bottom_up = true;
  switch (plat::write_jpeg(path, rows, quality)) {
    case plat::JpegWriteResult::written:
      return true;
    case plat::JpegWriteResult::cannot_open:
      // Only a file that cannot be opened is shown to the player; the other failures leave the
      // switch and share the log line below.
      plat::message_box(plat::main_window(), "JpegFile :\nCan't open " + std::string(path) + "\n",
                        "", plat::Buttons::ok, plat::Icon::warning);
      return false;
    case plat::JpegWriteResult::refused:
    case plat::JpegWriteResult::failed:
      break;
  }
  WriteGameLog("JpegFile: %s was not written", std::string(path).c_str());
  return false;
}

bool CaptureScreenToJpeg(std::string_view path, int quality) {
  const plat::Hwnd window = plat::main_window();
  std::optional<plat::WindowPicture> picture;
  if (window) picture = plat::capture_window(window);
  if (!picture) {
    WriteGameLog("CaptureScreenToJpeg: no window picture to save");
    return false;
  }
  if (picture->depth != 16 && picture->depth != 32) {
    WriteGameLog("CaptureScreenToJpeg: a %d-bit screen cannot be saved", picture->depth);
    return false;
  }
  // Checked before the buffer is sized, which keeps it to at most 16384 x 16384 x 3 = 805306368
  // bytes.
  if (picture->width > JpegFile::kMaxSide || picture->height > JpegFile::kMaxSide) {
    WriteGameLog("CaptureScreenToJpeg: %dx%d is too large", picture->width, picture->height);
    return false;
  }
  const size_t bytes = size_t(picture->width) * size_t(picture->height) * 3;
  // A failed allocation gives null here instead of an exception, so it ends in the log line and
  // false like the other failures.
  std::unique_ptr<uint8_t[]> rgb(new (std::nothrow) uint8_t[bytes]);
  if (!rgb || !ConvertScreenToRgb(*picture, rgb.get())) {
    WriteGameLog("CaptureScreenToJpeg: the picture cannot be converted");
    return false;
  }
  // The sides are copied out first because the reset destroys the picture that holds them.
  const int width = picture->width, height = picture->height;
  picture.reset();  // the screen is not held twice while it compresses
  return JpegFile::RGBToJpegFile(path, rgb.get(), width, height, quality);
}
