/*
 * Unpacks a PCX picture from memory in stages: header fields are read and checked, the palette
 * comes from the header or the file's tail, the runs fill one buffer of scan lines, and a last
 * pass makes one index byte or four colour bytes a pixel. Each stage relies on the checks before
 * it, so their order matters. Callers enter through read_pcx, which goes by way of decode_image.
 */
#include "platform/pcx_reader.h"

#include <algorithm>

#include "platform/image_reader_common.h"

namespace plat {

namespace image_detail {

DecodedImage read_pcx_image(std::span<const uint8_t> data) {
  ByteReader r(data);
  const uint8_t maker = r.u8(), version = r.u8(), encoding = r.u8(), bits = r.u8();
  const uint16_t x0 = r.u16(), y0 = r.u16(), x1 = r.u16(), y1 = r.u16();
  r.skip(4);
  const uint8_t* header_palette = r.take(48);
  r.skip(1);
  const uint8_t planes = r.u8();
  const uint16_t line_bytes = r.u16();
  if (maker != 0x0A || version > 5 || encoding > 1) refuse("not a PCX file");
  if (x1 < x0 || y1 < y0) refuse("bad window");
  const bool packed = planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8);
  const bool bit_planes = bits == 1 && planes >= 2 && planes <= 4;
  const bool truecolour = bits == 8 && (planes == 3 || planes == 4);
  if (!packed && !bit_planes && !truecolour)
    refuse("unsupported layout " + std::to_string(bits) + " bits x " + std::to_string(planes));

  DecodedImage image;
  // Both corners belong to the picture: x0 = 0 and x1 = 319 give 320 columns.
  image.width = x1 - x0 + 1u;
  image.height = y1 - y0 + 1u;
  image.indexed = !truecolour;
  check_limits(image.width, image.height, 1, image.indexed ? 1 : 4);
  // line_bytes covers one plane, so planes stay out of the test: 10 pixels of 1 bit need 2 bytes.
  // The pixel loop relies on this to stay inside its line.
  if (size_t(line_bytes) * 8 < size_t(image.width) * bits) refuse("lines shorter than the width");

  // The pixel data run from byte 128; an 8-bit picture's 256-colour palette
  // follows them after a 12 byte.
  size_t end = data.size();
  if (packed && bits == 8) {
    // 769 is the marker and 256 x 3 colour bytes; ending the pixel data there keeps the palette
    // from being unpacked as runs.
    if (data.size() < 128 + 769 || data[data.size() - 769] != 12) refuse("no 256-colour palette");
    end = data.size() - 769;
    const uint8_t* p = &data[end + 1];
    for (int i = 0; i < 256; ++i, p += 3) image.palette.push_back({p[0], p[1], p[2]});
  } else if (image.indexed) {
    // At most 16 colours get here (4 bits in one plane or 1 bit in four), which just fills the 48
    // header bytes.
    const int colours = 1 << (bits * planes);
    if (colours == 2 && version < 5) {
      image.palette = {{0, 0, 0}, {255, 255, 255}};
    } else {
      for (int i = 0; i < colours; ++i)
        image.palette.push_back({header_palette[i * 3], header_palette[i * 3 + 1],
                                 header_palette[i * 3 + 2]});
    }
  }
  // Every scan line is planes x line_bytes bytes, runs may cross lines.  The
  // line length is the file's word: check what it asks for against the
  // limit and against what the data could hold (a run byte pair gives at
  // most 63 bytes) before the picture or the lines are allocated.
  const size_t scan = size_t(planes) * line_bytes;
  const uint64_t wanted = uint64_t(scan) * image.height;
  const uint64_t available = end > 128 ? end - 128 : 0;
  if (wanted > kMaxDecodedBytes) refuse("decoded size over the limit");
  if (wanted > (encoding == 1 ? available * 32 : available)) refuse("truncated");
  allocate_frames(image, 1, false);
  std::vector<uint8_t> lines(wanted);
  ByteReader in(data.first(end), 128);
  for (size_t n = 0; n < lines.size();) {
    uint8_t v = in.u8();
    size_t run = 1;
    // 0xC5 0x07 gives five bytes of 7. The count is taken before v is overwritten, and a count of
    // 0 adds nothing.
    if (encoding == 1 && (v & 0xC0) == 0xC0) run = v & 0x3F, v = in.u8();
    run = std::min(run, lines.size() - n);
    std::fill_n(&lines[n], run, v);
    n += run;
  }

  auto& out = image.frames[0].pixels;
  const uint32_t w = image.width;
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* s = &lines[scan * y];
    for (uint32_t x = 0; x < w; ++x) {
      if (truecolour) {
        uint8_t* d = &out[(size_t(y) * w + x) * 4];
        d[2] = s[x], d[1] = s[line_bytes + x], d[0] = s[2 * line_bytes + x];
        d[3] = planes == 4 ? s[3 * line_bytes + x] : 255;
      } else if (bit_planes) {
        // Plane p supplies bit p of the index, leftmost pixel in the high bit: planes reading 1,
        // 0, 1 give 5.
        uint8_t v = 0;
        for (uint32_t p = 0; p < planes; ++p)
          v |= uint8_t((s[p * line_bytes + x / 8] >> (7 - x % 8) & 1) << p);
        out[size_t(y) * w + x] = v;
      } else {
        // With 2 bits, per is 4 and pixel 1 has shift 4; with 8 bits the shift is 0.
        const uint32_t per = 8 / bits, shift = 8 - bits * (x % per + 1);
        out[size_t(y) * w + x] = uint8_t(s[x / per] >> shift & ((1u << bits) - 1));
      }
    }
  }
  image.alpha_valid = truecolour && planes == 4;
  return image;
}

}  // namespace image_detail

std::optional<DecodedImage> read_pcx(std::span<const uint8_t> data, std::string* error) {
  return decode_image(data, ImageFormat::pcx, error);
}

}  // namespace plat
