// Pixel arithmetic shared by the blitter's files: loading and storing packed
// pixels, 8-bit weighted mixes, the bilinear four-pixel sample and the
// alpha put-down of the smooth paths.  A packed pixel is the little-endian
// word of the bytes blue, green, red, alpha (alpha in bits 24-31).
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "packed pixels are the little-endian words of their bytes");

namespace blit {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kColourMask = 0x00FFFFFFu;

inline uint32_t LoadPixel(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline void StorePixel(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Each colour channel (x * e + y * (255 - e)) >> 8, for e in 0..255.  Each
// 16-bit lane of the products stays below 65536, so blue and red go together.
inline uint32_t Mix(uint32_t x, uint32_t y, uint32_t e) {
  const uint32_t f = 255 - e;
  const uint32_t rb = (((x & 0xFF00FF) * e + (y & 0xFF00FF) * f) >> 8) & 0xFF00FF;
  const uint32_t g = ((((x >> 8) & 0xFF) * e + ((y >> 8) & 0xFF) * f) >> 8) & 0xFF;
  return rb | (g << 8);
}

// The bilinear mix of four neighbours with 8-bit fractions fx, fy; the
// weights sum to 256, two channels are weighed in one multiply.
inline uint32_t Bilinear(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx,
                         uint32_t fy) {
  const uint32_t w11 = (fx * fy) >> 8;
  const uint32_t w01 = fx - w11;
  const uint32_t w10 = fy - w11;
  const uint32_t w00 = 256 - fx - fy + w11;
  const uint32_t ga = ((p00 & 0xFF00FF00u) >> 8) * w00 + ((p01 & 0xFF00FF00u) >> 8) * w01 +
                      ((p10 & 0xFF00FF00u) >> 8) * w10 + ((p11 & 0xFF00FF00u) >> 8) * w11;
  const uint32_t rb = (p00 & 0x00FF00FFu) * w00 + (p01 & 0x00FF00FFu) * w01 +
                      (p10 & 0x00FF00FFu) * w10 + (p11 & 0x00FF00FFu) * w11;
  return (ga & 0xFF00FF00u) | ((rb & 0xFF00FF00u) >> 8);
}

// The smooth paths' put-down: the sample's alpha scaled by alpha8 weighs it
// over an opaque-ish destination (whose alpha becomes max(ea, 255 - ea)), or
// replaces a transparent one.
inline void BlendPixel(uint8_t* d, uint32_t s, uint32_t alpha8) {
  const uint32_t ea = (alpha8 * (s >> 24)) >> 8;
  const uint32_t dv = LoadPixel(d);
  if (dv >> 24) {
    const uint32_t a = ea > 255 - ea ? ea : 255 - ea;
    StorePixel(d, Mix(s, dv, ea) | (a << 24));
  } else {
    StorePixel(d, (s & kColourMask) | (ea << 24));
  }
}

// trunc(255 * alpha) kept as a byte (wrapping), as the smooth paths take it.
inline uint32_t AlphaByte(double alpha) {
  const double v = std::trunc(255.0 * alpha);
  if (!std::isfinite(v)) return 0;
  return uint32_t(int64_t(std::fmod(v, 256.0))) & 0xFF;
}

// A tint colour (COLORREF) as a packed pixel's colour bits.
inline uint32_t TintColour(uint32_t tint) {
  return ((tint & 0xFF) << 16) | (tint & 0xFF00) | ((tint >> 16) & 0xFF);
}

}  // namespace blit
