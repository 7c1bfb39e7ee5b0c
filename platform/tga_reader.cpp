/*
 * Turns the bytes of a TGA picture into one decoded frame. The header is read field by field and
 * settles the pixel kind, the depth and whether packets are used; unsupported combinations are
 * refused before any pixel is read. A colour map, if there is one, comes next, then the pixels,
 * which packets first unpack into a flat buffer in stored order. A last pass puts each pixel at
 * its place in a top-down, left-to-right frame, as a palette index or as four bytes.
 */
#include "platform/tga_reader.h"

#include <algorithm>

#include "platform/image_reader_common.h"

namespace plat {

namespace image_detail {

namespace {

// One stored pixel of `bytes` bytes as blue, green, red, alpha.
void expand(const uint8_t* s, uint32_t bytes, bool grey, uint8_t* d) {
  if (grey) {
    d[0] = d[1] = d[2] = s[0];
    d[3] = bytes == 2 ? s[1] : 255;
  } else if (bytes == 2) {  // 5-5-5 and an attribute bit, little endian
    const uint32_t v = uint32_t(s[0] | s[1] << 8);
    // Scales 0..31 to 0..255 so that both ends are exact: 31 gives 255, 16 gives 131.
    d[0] = uint8_t((v & 31) * 255 / 31);
    d[1] = uint8_t((v >> 5 & 31) * 255 / 31);
    d[2] = uint8_t((v >> 10 & 31) * 255 / 31);
    d[3] = 255;
  } else {
    d[0] = s[0], d[1] = s[1], d[2] = s[2];
    d[3] = bytes == 4 ? s[3] : 255;
  }
}

}  // namespace

DecodedImage read_tga_image(std::span<const uint8_t> data) {
  ByteReader r(data);
  const uint8_t id_length = r.u8(), map_type = r.u8(), type = r.u8();
  const uint16_t map_first = r.u16(), map_length = r.u16();
  const uint8_t map_bits = r.u8();
  // The picture's origin on a screen, which does not affect the pixels.
  r.skip(4);
  const uint16_t width = r.u16(), height = r.u16();
  const uint8_t bits = r.u8(), descriptor = r.u8();
  const uint8_t kind = type & 7;
  const bool rle = type & 8;
  // The mask lets through bits 0, 1 and 3 only, so with kind 0 refused the types left are 1, 2, 3
  // and, run-length encoded, 9, 10, 11.
  if (map_type > 1 || (type & ~0xB) || kind == 0 || kind > 3) refuse("not a TGA file");
  const bool mapped = kind == 1, grey = kind == 3;
  if (mapped && (map_type != 1 || bits != 8)) refuse("unsupported colour-mapped depth");
  if (!mapped && !grey && bits != 15 && bits != 16 && bits != 24 && bits != 32)
    refuse("unsupported depth " + std::to_string(bits));
  if (grey && bits != 8 && bits != 16) refuse("unsupported grey depth " + std::to_string(bits));
  r.skip(id_length);

  DecodedImage image;
  image.width = width;
  image.height = height;
  image.indexed = mapped;
  check_limits(width, height, 1, mapped ? 1 : 4);
  if (map_type == 1) {
    const uint32_t entry = (map_bits + 7u) / 8;
    if (entry < 2 || entry > 4) refuse("unsupported colour map depth");
    // Taken even for a picture that is not mapped, since the pixels start after the map.
    const uint8_t* p = r.take(size_t(map_length) * entry);
    if (mapped) {
      // Indexes below the map's first entry have no colour: they draw black.
      if (size_t(map_first) + map_length > 256) refuse("colour map past 256 entries");
      image.palette.resize(map_first);
      for (uint32_t i = 0; i < map_length; ++i, p += entry) {
        uint8_t c[4];
        expand(p, entry, false, c);
        image.palette.push_back({c[2], c[1], c[0]});
      }
      if (image.palette.empty()) refuse("empty colour map");
    }
  }
  // Rounded up, so 15 bits take 2 bytes like 16.
  const uint32_t bytes = (bits + 7u) / 8;
  const size_t count = size_t(width) * height;
  // A run packet (a head byte and one pixel) gives at most 128 pixels.
  require_bytes(rle ? (uint64_t(count) + 127) / 128 * (1 + bytes) : uint64_t(count) * bytes,
                r.left());
  allocate_frames(image, 1, false);

  std::vector<uint8_t> stored;
  if (rle) {
    stored.resize(count * bytes);
    size_t n = 0;
    while (n < count) {
      const uint8_t head = r.u8();
      // Cut to the pixels still missing, so a last packet that claims too many cannot write past
      // `stored`. Packets may cross row ends, as the buffer is flat.
      const size_t run = std::min<size_t>((head & 0x7F) + 1u, count - n);
      if (head & 0x80) {
        const uint8_t* v = r.take(bytes);
        for (size_t i = 0; i < run; ++i, ++n) std::copy_n(v, bytes, &stored[n * bytes]);
      } else {
        std::copy_n(r.take(run * bytes), run * bytes, &stored[n * bytes]);
        n += run;
      }
    }
  }
  const uint8_t* src = rle ? stored.data() : r.take(count * bytes);

  // Rows are stored bottom up unless bit 5 says top down; bit 4 mirrors.
  const bool top_down = descriptor & 0x20, right_to_left = descriptor & 0x10;
  // A 32-bit pixel's fourth byte counts as alpha only if the descriptor's low four bits declare
  // some; otherwise the picture is made opaque below.
  const bool alpha = !mapped && ((bytes == 4 && (descriptor & 15)) || (grey && bytes == 2));
  auto& out = image.frames[0].pixels;
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t ty = top_down ? y : height - 1 - y;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t tx = right_to_left ? width - 1 - x : x;
      const uint8_t* s = src + (size_t(y) * width + x) * bytes;
      const size_t t = size_t(ty) * width + tx;
      if (mapped) {
        out[t] = s[0];
      } else {
        expand(s, bytes, grey, &out[t * 4]);
        if (!alpha) out[t * 4 + 3] = 255;
      }
    }
  }
  if (mapped) {
    // Pixels may name indexes past the map: with 16 entries and a highest index of 200 the palette
    // grows to 201, so each index has an entry.
    const uint8_t top = *std::max_element(out.begin(), out.end());
    if (top >= image.palette.size()) image.palette.resize(top + 1u);
  }
  image.alpha_valid = alpha;
  return image;
}

}  // namespace image_detail

std::optional<DecodedImage> read_tga(std::span<const uint8_t> data, std::string* error) {
  return decode_image(data, ImageFormat::tga, error);
}

}  // namespace plat
