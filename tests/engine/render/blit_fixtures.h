// Small pictures and destinations for the blitter's tests: a destination
// with guard words on both sides, source pictures built from pixel lists,
// and a check that states every pixel and leaves a PNG behind on a mismatch.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/blitter.h"
#include "tests/support/png_writer.h"

namespace blit_test {

constexpr uint32_t kGuard = 0xA5A5A5A5;
constexpr size_t kGuardWords = 16;

// Each colour channel (x * e + y * (255 - e)) >> 8; the alpha byte is 0.
inline uint32_t Over(uint32_t x, uint32_t y, uint32_t e) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t cx = (x >> shift) & 255, cy = (y >> shift) & 255;
    out |= ((cx * e + cy * (255 - e)) >> 8) << shift;
  }
  return out;
}
inline uint32_t WithAlpha(uint32_t colour, uint32_t alpha) {
  return (colour & 0xFFFFFF) | (alpha << 24);
}
inline uint32_t Opaque(uint32_t colour) { return WithAlpha(colour, 255); }
inline uint32_t Inverted(uint32_t pixel) { return Opaque(~pixel); }

// A 32-bit destination with guard words before and after its pixels.
class Canvas {
 public:
  Canvas(int32_t width, int32_t height, uint32_t fill)
      : width_(width), height_(height), words_(size_t(width) * height + 2 * kGuardWords, kGuard) {
    for (int32_t i = 0; i < width * height; ++i) words_[kGuardWords + i] = fill;
  }
  SurfaceInfo info() {
    return SurfaceInfo{reinterpret_cast<uint8_t*>(words_.data() + kGuardWords), width_, height_,
                       4, ENGINE_EMPTY_COLOUR};
  }
  uint32_t at(int32_t x, int32_t y) const { return words_[kGuardWords + y * width_ + x]; }
  void set(int32_t x, int32_t y, uint32_t v) { words_[kGuardWords + y * width_ + x] = v; }
  bool guards_intact() const {
    for (size_t i = 0; i < kGuardWords; ++i) {
      if (words_[i] != kGuard || words_[words_.size() - 1 - i] != kGuard) return false;
    }
    return true;
  }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(words_.data() + kGuardWords); }

 private:
  int32_t width_, height_;
  std::vector<uint32_t> words_;
};

// A source picture; the record it gives points into it.
struct Picture {
  uint16_t width = 0, height = 0, frames = 1;
  uint32_t flags = 0;
  uint32_t transparent = IMAGE_NO_TRANSPARENT_INDEX;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette;  // red, green, blue per entry

  ImageRecord record() const {
    ImageRecord r;
    r.width = width;
    r.height = height;
    r.frames = frames;
    r.flags = flags;
    r.transparent = transparent;
    r.pixels = const_cast<uint8_t*>(pixels.data());
    r.size = uint32_t(pixels.size());
    r.palette = palette.empty() ? nullptr : const_cast<uint8_t*>(palette.data());
    r.palette_count = uint16_t(palette.size() / 3);
    r.frames_per_row = 1;
    return r;
  }
};

inline Picture Picture32(uint16_t width, uint16_t height, const std::vector<uint32_t>& px,
                         uint32_t flags = 0, uint16_t frames = 1) {
  Picture p;
  p.width = width;
  p.height = height;
  p.frames = frames;
  p.flags = flags;
  p.transparent = 0;
  p.pixels.resize(px.size() * 4);
  std::memcpy(p.pixels.data(), px.data(), p.pixels.size());
  return p;
}

// A request centred at (x, y) of the given size, unturned.
inline BlitRequest Request(int32_t x, int32_t y, int32_t width, int32_t height, double angle = 0,
                           uint32_t flags = 0) {
  BlitRequest r;
  r.x = x;
  r.y = y;
  r.scene_x = x;
  r.scene_y = y;
  r.width = width;
  r.height = height;
  r.angle = angle;
  r.flags = flags;
  return r;
}

// Every pixel of the canvas: `drawn` where listed, `fill` elsewhere.  A
// mismatch names the pixels and leaves the picture as a PNG.
inline void ExpectCanvas(const Canvas& canvas, uint32_t fill,
                         const std::vector<std::pair<std::pair<int, int>, uint32_t>>& drawn,
                         const std::string& name) {
  std::vector<uint32_t> want(size_t(canvas.width()) * canvas.height(), fill);
  for (const auto& [pt, v] : drawn) want[pt.second * canvas.width() + pt.first] = v;
  bool same = true;
  for (int32_t y = 0; y < canvas.height(); ++y) {
    for (int32_t x = 0; x < canvas.width(); ++x) {
      const uint32_t got = canvas.at(x, y), expected = want[y * canvas.width() + x];
      if (got != expected) {
        same = false;
        ADD_FAILURE() << name << ": pixel (" << x << ", " << y << ") is 0x" << std::hex << got
                      << ", expected 0x" << expected << std::dec;
      }
    }
  }
  if (!same) {
    ADD_FAILURE() << name << ": picture written to "
                  << test::WriteFailurePng(name, canvas.bytes(), canvas.width(), canvas.height());
  }
  EXPECT_TRUE(canvas.guards_intact()) << name;
}

}  // namespace blit_test

namespace blit_test {

// A source whose pixel n (row by row) is opaque with the value n + 1, so a
// drawn canvas reads back as letters: 'a' for pixel 0, '.' for untouched.
inline Picture LetterPicture(uint16_t width, uint16_t height, uint32_t flags) {
  std::vector<uint32_t> px(size_t(width) * height);
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i + 1);
  return Picture32(width, height, px, flags);
}

inline std::vector<std::string> Letters(const Canvas& canvas) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < canvas.height(); ++y) {
    std::string row;
    for (int32_t x = 0; x < canvas.width(); ++x) {
      const uint32_t v = canvas.at(x, y);
      row += v == 0 ? '.' : (v & 0xFFFFFF) <= 26 ? char('a' + (v & 0xFFFFFF) - 1) : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// Compares the canvas with letter rows; a mismatch shows both and leaves
// the picture as a PNG.
inline void ExpectLetters(const Canvas& canvas, const std::vector<std::string>& want,
                          const std::string& name) {
  const std::vector<std::string> got = Letters(canvas);
  if (got != want) {
    std::string text;
    for (size_t i = 0; i < got.size(); ++i) {
      text += "  " + got[i] + "   " + (i < want.size() ? want[i] : std::string()) + "\n";
    }
    ADD_FAILURE() << name << ": got (left), expected (right)\n"
                  << text << "picture written to "
                  << test::WriteFailurePng(name, canvas.bytes(), canvas.width(), canvas.height());
  }
  EXPECT_TRUE(canvas.guards_intact()) << name;
}

}  // namespace blit_test
