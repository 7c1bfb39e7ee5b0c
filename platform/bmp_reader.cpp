/*
 * Turns the bytes of a BMP into a DecodedImage whose rows run top down. read_bmp_image checks the
 * 14-byte file header and hands what follows to read_dib, which can also read an icon's bitmap,
 * with its doubled height and AND mask. read_dib goes through the bytes with one ByteReader in
 * stored order: header, masks, palette, pixels, icon mask; each step counts on the reader standing
 * where the step before left it. The size is checked before the frame is allocated.
 */
#include "platform/bmp_reader.h"

#include <algorithm>
#include <bit>

#include "platform/image_reader_common.h"

namespace plat {

namespace image_detail {

namespace {

enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// Takes one channel out of a packed pixel and widens it to 0..255. For 0x03E0 the shift is 5 and
// bits is 5, so a stored 16 becomes 16 * 255 / 31 = 131 and a stored 31 becomes 255.
struct Mask {
  uint32_t mask = 0;
  int shift = 0, bits = 0;
  explicit Mask(uint32_t m = 0) : mask(m) {
    if (!m) return;
    shift = std::countr_zero(m);
    bits = std::popcount(m >> shift);
    // 0x3FF00000 has shift 20 and 10 bits; the shift becomes 22 and the low two bits are dropped.
    // The shift must change first, as it uses the old bit count.
    if (bits > 8) shift += bits - 8, bits = 8;  // keep the top 8 bits
  }
  uint8_t get(uint32_t v) const {
    if (!mask) return 0;
    const uint32_t x = (v & mask) >> shift & ((1u << bits) - 1);
    return bits == 8 ? uint8_t(x) : uint8_t(x * 255 / ((1u << bits) - 1));
  }
};

// Decodes RLE8 or RLE4 into indexes, rows bottom up as stored; pixels the
// stream skips stay 0.
void decode_rle(ByteReader r, std::vector<uint8_t>& out, uint32_t w, uint32_t h, bool rle4) {
  uint32_t x = 0, y = 0;
  // Only the write is guarded: x runs on past the width, so surplus pixels are dropped and do not
  // wrap into the next row.
  auto put = [&](uint8_t v) {
    if (x < w && y < h) out[size_t(y) * w + x] = v;
    ++x;
  };
  for (;;) {
    const uint8_t n = r.u8(), v = r.u8();
    // RLE4 repeats two pixels in turn, the high half first: 05 12 gives 1 2 1 2 1.
    if (n) {
      for (uint32_t i = 0; i < n; ++i) put(rle4 ? (i & 1 ? v & 15 : v >> 4) : v);
      continue;
    }
    if (v == 0) { x = 0, ++y; continue; }           // end of line
    if (v == 1) return;                              // end of bitmap
    if (v == 2) { x += r.u8(), y += r.u8(); continue; }  // delta
    // Five RLE4 pixels take (5 + 1) / 2 = 3 bytes; an odd byte count is followed by one padding
    // byte, skipped below.
    const uint32_t bytes = rle4 ? (v + 1u) / 2 : v;  // absolute run
    const uint8_t* p = r.take(bytes);
    for (uint32_t i = 0; i < v; ++i) put(rle4 ? (i & 1 ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i]);
    if (bytes & 1) r.skip(1);
    if (y >= h) return;
  }
}

}  // namespace

DecodedImage read_dib(std::span<const uint8_t> data, size_t pixel_offset, bool in_icon) {
  ByteReader r(data);
  const uint32_t header = r.u32();
  // 64 bits wide, so that negating a height of -2^31 below does not overflow.
  int64_t width, height;
  uint32_t bits, compression = kRgb, colours_used = 0;
  Mask red, green, blue, alpha;
  if (header == 12) {  // OS/2 core header
    width = r.u16();
    height = r.u16();
    r.skip(2);
    bits = r.u16();
  } else if (header >= 40 && header <= 124) {
    width = int32_t(r.u32());
    height = int32_t(r.u32());
    r.skip(2);
    bits = r.u16();
    compression = r.u32();
    r.skip(12);
    colours_used = r.u32();
    r.skip(4);
    // Where the palette or the pixels start. Masks after a 40-byte header move it to 52, or 56
    // with alpha; a header of 52 bytes or more already counts them.
    size_t end = header;
    if (compression == kBitFields || compression == kAlphaBitFields) {
      // The masks follow a 40-byte header, or are part of a longer one.
      const bool with_alpha = header >= 56 || compression == kAlphaBitFields;
      red = Mask(r.u32()), green = Mask(r.u32()), blue = Mask(r.u32());
      if (with_alpha) alpha = Mask(r.u32());
      if (header < 52) end = 40 + (with_alpha ? 16 : 12);
    }
    r.seek(end);
  } else {
    refuse("unknown bitmap header size " + std::to_string(header));
  }
  if (compression == kRgb || compression == kRle8 || compression == kRle4) {
    if (bits == 16) red = Mask(0x7C00), green = Mask(0x03E0), blue = Mask(0x001F);
    if (bits >= 24) red = Mask(0xFF0000), green = Mask(0xFF00), blue = Mask(0xFF);
    if (bits == 32) alpha = Mask(0xFF000000);
  }
  const bool top_down = height < 0;
  if (top_down) height = -height;
  // An icon's height counts its colour rows and its mask rows together: 64 stored means 32 drawn.
  if (in_icon) height /= 2;
  const bool ok_bits = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  if (!ok_bits) refuse("unsupported depth " + std::to_string(bits));
  const bool ok_compression =
      compression == kRgb || (compression == kRle8 && bits == 8) ||
      (compression == kRle4 && bits == 4) ||
      ((compression == kBitFields || compression == kAlphaBitFields) && (bits == 16 || bits == 32));
  if (!ok_compression) refuse("unsupported compression " + std::to_string(compression));
  if (top_down && (compression == kRle8 || compression == kRle4)) refuse("top-down RLE");

  DecodedImage image;
  image.width = uint32_t(std::clamp<int64_t>(width, 0, INT32_MAX));
  image.height = uint32_t(std::clamp<int64_t>(height, 0, INT32_MAX));
  image.indexed = bits <= 8;
  // An indexed icon is counted at 2 bytes a pixel: its index and the separate alpha its mask may
  // add.
  check_limits(image.width, image.height, 1, image.indexed ? (in_icon ? 2 : 1) : 4);

  if (image.indexed) {
    const uint32_t entry = header == 12 ? 3 : 4;
    // 0 stands for a full palette, 256 entries at 8 bits; a larger count is held to that.
    uint32_t count = colours_used ? colours_used : 1u << bits;
    if (count > (1u << bits)) count = 1u << bits;
    const uint8_t* p = r.take(size_t(count) * entry);
    for (uint32_t i = 0; i < count; ++i, p += entry) image.palette.push_back({p[2], p[1], p[0]});
  }
  // read_bmp_image passes at least 12, so 0 is left to mean that the pixels follow at once.
  if (pixel_offset) r.seek(pixel_offset);

  const uint32_t w = image.width, h = image.height;
  // Rows are padded to 32 bits: three pixels of 24 bits are 72 bits, so (72 + 31) / 32 * 4 = 12
  // bytes.
  const size_t stride = (size_t(w) * bits + 31) / 32 * 4;
  // Run-length pictures may end early (the rest stays 0), so a few bytes can
  // rightly declare a large picture: those are held to the page limit.
  // Stored rows must all be there.
  if (compression == kRle8 || compression == kRle4) {
    if (uint64_t(w) * h > kMaxPagePixels)
      refuse("run-length picture of " + std::to_string(uint64_t(w) * h) +
             " pixels over the limit of " + std::to_string(kMaxPagePixels) + " pixels");
  } else {
    require_bytes(uint64_t(stride) * h, r.left());
  }
  allocate_frames(image, 1, false);
  auto& out = image.frames[0].pixels;
  auto target_row = [&](uint32_t stored) { return top_down ? stored : h - 1 - stored; };

  if (compression == kRle8 || compression == kRle4) {
    std::vector<uint8_t> stored(size_t(w) * h, 0);
    decode_rle(ByteReader(r.rest()), stored, w, h, compression == kRle4);
    for (uint32_t y = 0; y < h; ++y)
      std::copy_n(&stored[size_t(y) * w], w, &out[size_t(target_row(y)) * w]);
    r.skip(r.left());
  } else {
    const uint8_t* pixels = r.take(stride * h);
    bool any_alpha = false;
    for (uint32_t y = 0; y < h; ++y) {
      const uint8_t* s = pixels + stride * y;
      uint8_t* d = &out[size_t(target_row(y)) * (image.indexed ? w : size_t(w) * 4)];
      for (uint32_t x = 0; x < w; ++x) {
        if (bits <= 8) {
          // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
          // 0.
          const uint32_t per = 8 / bits, shift = 8 - bits * (x % per + 1);
          d[x] = uint8_t(s[x / per] >> shift & ((1u << bits) - 1));
          continue;
        }
        uint32_t v;
        if (bits == 16) v = uint32_t(s[x * 2] | s[x * 2 + 1] << 8);
        else if (bits == 24) v = uint32_t(s[x * 3] | s[x * 3 + 1] << 8 | s[x * 3 + 2] << 16);
        else v = uint32_t(s[x * 4]) | uint32_t(s[x * 4 + 1]) << 8 | uint32_t(s[x * 4 + 2]) << 16 |
                 uint32_t(s[x * 4 + 3]) << 24;
        d[x * 4 + 0] = blue.get(v);
        d[x * 4 + 1] = green.get(v);
        d[x * 4 + 2] = red.get(v);
        d[x * 4 + 3] = alpha.get(v);
        any_alpha |= d[x * 4 + 3] != 0;
      }
    }
    // An alpha channel that is 0 everywhere is unused padding: opaque.
    if (!image.indexed) {
      image.alpha_valid = any_alpha;
      if (!any_alpha)
        for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    }
  }
  if (image.indexed) {
    // An index past a short palette draws black rather than read outside it.
    const uint8_t top = *std::max_element(out.begin(), out.end());
    if (top >= image.palette.size()) image.palette.resize(top + 1u);
  }

  if (in_icon) {
    // The AND mask: 1 bit a pixel, rows padded to 32 bits, bottom up; a set
    // bit is a clear pixel.  A colour alpha channel already says it all.
    const size_t mask_stride = (size_t(w) + 31) / 32 * 4;
    const uint8_t* mask = r.take(mask_stride * h);
    if (image.alpha_valid) return image;
    std::vector<uint8_t> a(size_t(w) * h, 255);
    bool any_clear = false;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        if (mask[mask_stride * y + x / 8] & (0x80 >> (x % 8)))
          a[size_t(h - 1 - y) * w + x] = 0, any_clear = true;
    // No clear pixel: alpha_valid stays false, and colour pixels already hold 255.
    if (!any_clear) return image;
    image.alpha_valid = true;
    if (image.indexed) {
      image.frames[0].alpha = std::move(a);
    } else {
      for (size_t i = 0; i < a.size(); ++i) out[i * 4 + 3] = a[i];
    }
  }
  return image;
}

DecodedImage read_bmp_image(std::span<const uint8_t> data) {
  ByteReader r(data);
  if (r.u8() != 'B' || r.u8() != 'M') refuse("not a BMP file");
  r.skip(8);
  const uint32_t offset = r.u32();
  if (offset < 14 + 12 || offset > data.size()) refuse("pixel offset out of the file");
  // The offset counts from the file's start, the span from the bitmap header: 54 becomes 40.
  return read_dib(data.subspan(14), offset - 14, false);
}

}  // namespace image_detail

std::optional<DecodedImage> read_bmp(std::span<const uint8_t> data, std::string* error) {
  return decode_image(data, ImageFormat::bmp, error);
}

}  // namespace plat
