/*
 * Software drawing into 32-bit rows in B, G, R, A byte order. The Canvas methods share one
 * pattern: they cut the target rectangle to the canvas, return if nothing is left, then write
 * pixels straight through the borrowed pointer. A Surface owns such memory and is filled from a
 * decoded picture. Text is laid out into lines first, then blended glyph by glyph from the shared
 * glyph source, whose metrics also scale dialog units.
 */
#include "platform/canvas.h"

#include <algorithm>
#include <cstring>

#include "platform/gbk.h"

namespace plat {
namespace {

// Round half away from zero of a * b / c for non-negative values.
int mul_div(int a, int b, int c) {
  if (c <= 0) return 0;
  // The 64-bit product cannot overflow, and adding c / 2 rounds: 50 units at an average width of 7
  // give (350 + 2) / 4 = 88.
  return int((int64_t(a) * b + c / 2) / c);
}

}  // namespace

// The size uses the clamped members, not the parameters, so a negative side gives an empty buffer.
// New pixels are all zero.
Surface::Surface(int w, int h)
    : width(std::max(0, w)), height(std::max(0, h)), bits(size_t(width) * size_t(height) * 4) {}

std::optional<Surface> surface_from_image(const DecodedImage& image) {
  if (image.frames.empty() || image.width == 0 || image.height == 0) return std::nullopt;
  const size_t pixels = size_t(image.width) * image.height;
  const DecodedImage::Frame& f = image.frames.front();
  // Indexed frames hold one byte a pixel, others four; a frame that is too short is refused before
  // the loop reads it.
  if (f.pixels.size() < pixels * (image.indexed ? 1 : 4)) return std::nullopt;
  Surface s(int(image.width), int(image.height));
  for (size_t i = 0; i < pixels; ++i) {
    uint8_t* out = &s.bits[i * 4];
    if (image.indexed) {
      const size_t index = f.pixels[i];
      // An index past the palette's end gets a default Rgb instead of reading outside it.
      const Rgb c = index < image.palette.size() ? image.palette[index] : Rgb{};
      out[0] = c.blue, out[1] = c.green, out[2] = c.red;
    } else {
      std::memcpy(out, &f.pixels[i * 4], 3);
    }
    out[3] = 0xFF;
  }
  return s;
}

// The memory stays the caller's and must outlive the canvas.
Canvas::Canvas(uint8_t* bits, int width, int height, int stride)
    : bits_(bits), width_(std::max(0, width)), height_(std::max(0, height)), stride_(stride) {}

void Canvas::fill_rect(Rect r, uint32_t colour) {
  const Rect c = intersect(r, Rect{0, 0, width_, height_});
  if (c.empty()) return;
  // Blue is the high byte of the colour but first in memory: 0x00112233 is stored as 11 22 33 FF.
  const uint8_t px[4] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), 0xFF};
  for (int y = c.top; y < c.bottom; ++y) {
    uint8_t* row = bits_ + size_t(y) * stride_ + size_t(c.left) * 4;
    for (int x = 0; x < c.width(); ++x) std::memcpy(row + size_t(x) * 4, px, 4);
  }
}

void Canvas::draw_stretched(const PixelView& src, Rect dst) {
  if (!src.bits || src.depth != 32 || src.width <= 0 || src.height <= 0 || dst.empty()) return;
  const Rect c = intersect(dst, Rect{0, 0, width_, height_});
  if (c.empty()) return;
  const int64_t dw = dst.width(), dh = dst.height();
  for (int y = c.top; y < c.bottom; ++y) {
    // Offsets count from the uncut dst, so clipping neither shifts nor rescales the picture. With
    // 4 source pixels over 8, offset 5 reads pixel 5 * 4 / 8 = 2.
    const int sy = int(int64_t(y - dst.top) * src.height / dh);
    const uint8_t* in = src.bits + size_t(sy) * src.stride;
    uint8_t* out = bits_ + size_t(y) * stride_;
    for (int x = c.left; x < c.right; ++x) {
      const int sx = int(int64_t(x - dst.left) * src.width / dw);
      std::memcpy(out + size_t(x) * 4, in + size_t(sx) * 4, 4);
    }
  }
}

void Canvas::draw_text(std::string_view text, const FontKey& font, uint32_t colour, Rect box,
                       Align align) {
  const int px = std::clamp(font.px, 0, kMaxGlyphPx);
  if (px == 0 || box.empty()) return;
  const Rect clip = intersect(box, Rect{0, 0, width_, height_});
  if (clip.empty()) return;

  // Lines of character codes first, so each can be aligned.
  struct Line { std::vector<uint16_t> chars; int width = 0; };
  std::vector<Line> lines(1);
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = uint8_t(text[i]);
    if (b == 0) break;
    if (b == '\r' || b == '\n') {
      if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++i;
      lines.emplace_back();
      continue;
    }
    uint16_t code = b;
    size_t step = 1;
    // A lead byte that ends the text has no partner and is kept as a one-byte code.
    if (gbk::is_lead(b) && i + 1 < text.size()) {
      code = uint16_t(b << 8 | uint8_t(text[i + 1]));
      step = 2;
    }
    i += step;
    const int w = glyph_cell_width(px, code);
    // The check for an empty line lets a character wider than the box stand alone without a blank
    // line before it. In a box of 20 with cells of 8, the third character (24) starts a new line.
    if (!lines.back().chars.empty() && lines.back().width + w > box.width()) lines.emplace_back();
    lines.back().chars.push_back(code);
    lines.back().width += w;
  }

  const uint8_t ink[3] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
  GlyphCell cell;
  int top = box.top;
  for (const Line& line : lines) {
    if (top >= box.bottom) break;
    int x = box.left;
    if (align == Align::centre) x += (box.width() - line.width) / 2;
    if (align == Align::right) x += box.width() - line.width;
    for (uint16_t code : line.chars) {
      glyphs().render(font, code, cell);
      for (int gy = 0; gy < cell.height; ++gy) {
        const int y = top + gy;
        if (y < clip.top || y >= clip.bottom) continue;
        uint8_t* row = bits_ + size_t(y) * stride_;
        for (int gx = 0; gx < cell.width; ++gx) {
          const int X = x + gx;
          const unsigned a = cell.coverage[size_t(gy) * cell.width + gx];
          if (a == 0 || X < clip.left || X >= clip.right) continue;
          uint8_t* p = row + size_t(X) * 4;
          // Adding 127 rounds the blend; coverage 255 gives exactly the ink. Only three bytes are
          // written, so the destination's alpha stays.
          for (int k = 0; k < 3; ++k) p[k] = uint8_t((ink[k] * a + p[k] * (255 - a) + 127) / 255);
        }
      }
      x += cell.width;
    }
    top += px;
  }
}

Size dialog_units_to_pixels(Size dlu, const FontKey& font) {
  const FontMetrics m = glyphs().metrics(font);
  // Negative sizes become zero first, because mul_div rounds correctly only for non-negative
  // values.
  return Size{mul_div(std::max(0, dlu.width), m.average_width, 4),
              mul_div(std::max(0, dlu.height), m.height, 8)};
}

}  // namespace plat
