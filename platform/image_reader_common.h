// Shared by the image readers: the failure type they throw inside, the size
// limits, and little-endian reads over a span.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/image_decoder.h"

namespace plat::image_detail {

// Thrown inside a reader; decode_image turns it into a refusal.
struct ImageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] inline void refuse(const std::string& why) { throw ImageError(why); }

// Refuses a picture over the sides, frame count or decoded size limits.
void check_limits(uint64_t width, uint64_t height, uint64_t frames, uint64_t bytes_per_pixel);
// Refuses, before anything is allocated for them, pixels that cannot be in
// the bytes there are: `least` is the fewest bytes that could hold them.  A
// small file that declares a huge picture costs nothing.
inline void require_bytes(uint64_t least, uint64_t present) {
  if (least > present)
    refuse("truncated: the pixels need at least " + std::to_string(least) + " bytes, " +
           std::to_string(present) + " there");
}
// The largest number of pixels one byte of compressed data can give: a
// deflate stream of 1-bit pixels (1032 bytes out of one, 8 pixels a byte),
// and a JPEG block of 64 pixels in no less than one bit.
inline constexpr uint64_t kDeflatePixelsPerByte = 1032 * 8;
inline constexpr uint64_t kJpegPixelsPerByte = 64 * 8;
// GIF's LZW: a code of no less than two bits gives at most a whole table
// string (4096 pixels).
inline constexpr uint64_t kGifLzwPixelsPerByte = 4096 * 4;
// The most pixels a GIF screen, a TIFF page, a run-length BMP or a WMF frame
// may have, whatever its data: 4096 x 4096, many times any picture the
// program shows and a quarter of the decoded-size limit.
inline constexpr uint64_t kMaxPagePixels = uint64_t(4096) * 4096;
// Refuses a `what` ("screen", "page") of width x height over kMaxPagePixels.
inline void check_page_pixels(uint32_t width, uint32_t height, const char* what) {
  if (uint64_t(width) * height > kMaxPagePixels)
    refuse(std::string(what) + " " + std::to_string(width) + " x " + std::to_string(height) +
           " over the limit of " + std::to_string(kMaxPagePixels) + " pixels");
}
// Empty frames of the image's size, after check_limits.
void allocate_frames(DecodedImage& image, uint32_t frames, bool with_alpha_plane);

// A bounds-checked reader of little-endian fields.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> data, size_t pos = 0) : data_(data), pos_(pos) {}
  size_t pos() const { return pos_; }
  size_t size() const { return data_.size(); }
  size_t left() const { return pos_ <= data_.size() ? data_.size() - pos_ : 0; }
  void seek(size_t pos) {
    if (pos > data_.size()) refuse("truncated");
    pos_ = pos;
  }
  void skip(size_t n) {
    if (n > left()) refuse("truncated");
    pos_ += n;
  }
  uint8_t u8() {
    if (left() < 1) refuse("truncated");
    return data_[pos_++];
  }
  uint16_t u16() {
    const uint8_t* p = take(2);
    return uint16_t(p[0] | p[1] << 8);
  }
  uint32_t u32() {
    const uint8_t* p = take(4);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  const uint8_t* take(size_t n) {
    if (n > left()) refuse("truncated");
    const uint8_t* p = data_.data() + pos_;
    pos_ += n;
    return p;
  }
  std::span<const uint8_t> rest() const { return data_.subspan(pos_); }

 private:
  std::span<const uint8_t> data_;
  size_t pos_;
};

// The library readers (each in its own file); they throw ImageError.
DecodedImage read_png(std::span<const uint8_t> data);
DecodedImage read_gif(std::span<const uint8_t> data);
DecodedImage read_jpeg(std::span<const uint8_t> data);
DecodedImage read_tiff(std::span<const uint8_t> data);
DecodedImage read_mng(std::span<const uint8_t> data);
DecodedImage read_wmf(std::span<const uint8_t> data);

// Our own small readers; see their headers.
DecodedImage read_bmp_image(std::span<const uint8_t> data);
DecodedImage read_ico_image(std::span<const uint8_t> data);
DecodedImage read_tga_image(std::span<const uint8_t> data);
DecodedImage read_pcx_image(std::span<const uint8_t> data);
DecodedImage read_wbmp_image(std::span<const uint8_t> data);

// A device-independent bitmap (info header, palette, pixels) as BMP files and
// icons carry it.  In an icon the height counts both the colour rows and the
// AND mask's rows, and the mask follows the colour rows.
DecodedImage read_dib(std::span<const uint8_t> data, size_t pixel_offset, bool in_icon);

}  // namespace plat::image_detail
