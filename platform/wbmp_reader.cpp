/*
 * Decodes a WBMP from a byte span: the header's integers come first, then the size is checked, and
 * only then are the packed bits spread to one palette index a pixel.
 */
#include "platform/wbmp_reader.h"

#include "platform/image_reader_common.h"

namespace plat {

namespace image_detail {

namespace {

// A multi-byte integer: 7 bits a byte, high bit set on all but the last.
uint32_t read_varint(ByteReader& r) {
  uint32_t v = 0;
  // The bytes 0x81 0x00 give 1, then 1 << 7 | 0 = 128. A fifth byte with its high bit still set is
  // refused.
  for (int i = 0; i < 5; ++i) {
    const uint8_t b = r.u8();
    v = v << 7 | (b & 0x7F);
    if (!(b & 0x80)) return v;
  }
  refuse("integer too long");
}

}  // namespace

DecodedImage read_wbmp_image(std::span<const uint8_t> data) {
  ByteReader r(data);
  if (read_varint(r) != 0) refuse("not a type 0 WBMP file");
  const uint8_t fixed = r.u8();
  // The mask leaves out bits 5 and 6, so 0x60 passes.
  if (fixed & 0x9F) refuse("not a type 0 WBMP file");  // no extension headers
  DecodedImage image;
  image.width = read_varint(r);
  image.height = read_varint(r);
  image.indexed = true;
  image.palette = {{0, 0, 0}, {255, 255, 255}};
  // Must come before the size arithmetic and the allocation, which rely on the file's own width
  // and height.
  check_limits(image.width, image.height, 1, 1);
  // Rows start on a whole byte: a width of 10 takes 17 / 8 = 2 bytes.
  const size_t stride = (image.width + 7) / 8;
  const uint8_t* bits = r.take(stride * image.height);
  allocate_frames(image, 1, false);
  auto& out = image.frames[0].pixels;
  // The highest bit is the leftmost pixel: x = 9 reads byte 1, shifted right by 6.
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x)
      out[size_t(y) * image.width + x] = bits[stride * y + x / 8] >> (7 - x % 8) & 1;
  return image;
}

}  // namespace image_detail

std::optional<DecodedImage> read_wbmp(std::span<const uint8_t> data, std::string* error) {
  return decode_image(data, ImageFormat::wbmp, error);
}

}  // namespace plat
