#include "tools/table_skin/skin_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/text_renderer.h"
#include "tools/table_skin/skin_text.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr const char* kFace = "宋体";
constexpr const char* kBoldFace = "黑体";

// COLORREF (0x00BBGGRR) with alpha as a pixel word.
uint32_t Pixel(uint32_t colour, uint32_t alpha = 255) {
  return (colour >> 16 & 0xFF) | (colour & 0xFF00) | (colour & 0xFF) << 16 | alpha << 24;
}

uint32_t Mix(uint32_t a, uint32_t b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    const double ca = a >> shift & 0xFF, cb = b >> shift & 0xFF;
    out |= uint32_t(std::lround(ca + (cb - ca) * t)) << shift;
  }
  return out;
}

uint32_t Lighter(uint32_t c, double t) { return Mix(c, 0xFFFFFF, t); }
uint32_t Darker(uint32_t c, double t) { return Mix(c, 0x000000, t); }

// One frame of a bitmap.
class Frame {
 public:
  Frame(uint32_t* pixels, int width, int height) : p_(pixels), w_(width), h_(height) {}
  int width() const { return w_; }
  int height() const { return h_; }
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(p_); }

  void Set(int x, int y, uint32_t colour, uint32_t alpha = 255) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) p_[size_t(y) * w_ + x] = Pixel(colour, alpha);
  }
  void Fill(int x0, int y0, int x1, int y1, uint32_t colour) {
    for (int y = std::max(0, y0); y < std::min(h_, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w_, x1); ++x) Set(x, y, colour);
  }
  // Inside a rectangle with rounded corners of radius r (pixel centres).
  static bool InRounded(int x, int y, int x0, int y0, int x1, int y1, int r) {
    if (x < x0 || y < y0 || x >= x1 || y >= y1) return false;
    const double cx = std::clamp(x + 0.5, double(x0 + r), double(x1 - r));
    const double cy = std::clamp(y + 0.5, double(y0 + r), double(y1 - r));
    const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
    return dx * dx + dy * dy <= double(r) * r;
  }
  // A rounded plate: a vertical gradient from `top` to `bottom` inside a
  // one-pixel `edge`; transparent outside.
  void Plate(int x0, int y0, int x1, int y1, int r, uint32_t top, uint32_t bottom,
             uint32_t edge) {
    for (int y = y0; y < y1; ++y) {
      const double t = y1 - y0 > 1 ? double(y - y0) / (y1 - y0 - 1) : 0;
      for (int x = x0; x < x1; ++x) {
        if (!InRounded(x, y, x0, y0, x1, y1, r)) continue;
        const bool inner = InRounded(x, y, x0 + 1, y0 + 1, x1 - 1, y1 - 1, std::max(0, r - 1));
        Set(x, y, inner ? Mix(top, bottom, t) : edge);
      }
    }
  }

 private:
  uint32_t* p_;
  int w_, h_;
};

}  // namespace

SkinPainter::SkinPainter() : text_(new CTextRenderer) { text_->CreateGlyphBitmap(); }

SkinPainter::~SkinPainter() { delete text_; }

namespace {

// Draws `text` centred on (cx, cy) in the face, size and colour.
void Caption(CTextRenderer* renderer, Frame& f, const std::string& text, double cx, double cy,
             int size, uint32_t colour, bool bold = false) {
  if (text.empty()) return;
  TextStyle style{};
  std::snprintf(style.face, sizeof style.face, "%s", bold ? kBoldFace : kFace);
  style.colour = colour & 0xFFFFFF;
  style.size = size;
  style.full_advance = size;
  style.weight = bold ? 700 : 400;
  style.wrap = 0;
  style.alpha = 255;
  renderer->RecreateFont(&style);
  int32_t w = 0, h = 0;
  renderer->MeasureTextSize(0, 0, text.c_str(), &w, &h);
  renderer->DrawText(f.bytes(), f.width(), f.height(), int32_t(std::lround(cx - w / 2.0)),
                     int32_t(std::lround(cy - h / 2.0)), text.c_str());
}

void PaintBar(Frame& f, const SkinRow& r) {
  for (int y = 0; y < f.height(); ++y) {
    const uint32_t c = y == f.height() - 1 ? r.accent
                                           : Mix(Lighter(r.colour, 0.25), r.colour,
                                                 double(y) / std::max(1, f.height() - 2));
    f.Fill(0, y, f.width(), y + 1, c);
  }
}

void PaintBorder(Frame& f, const SkinRow& r) {
  f.Fill(0, 0, f.width(), f.height(), r.colour);
  // A light line along the long side, one pixel in.
  if (f.height() >= f.width())
    f.Fill(f.width() / 2, 0, f.width() / 2 + 1, f.height(), Mix(r.colour, r.accent, 0.6));
  else
    f.Fill(0, f.height() / 2, f.width(), f.height() / 2 + 1, Mix(r.colour, r.accent, 0.6));
}

void PaintOrnament(CTextRenderer* t, Frame& f, const SkinRow& r) {
  const int h = f.height();
  f.Plate(2, 3, f.width() - 2, h - 3, (h - 6) / 2, Lighter(r.colour, 0.15), r.colour, r.accent);
  // Small diamonds at both ends, clear of a caption that leaves them room.
  for (int cx : {10, f.width() - 11}) {
    for (int y = 0; y < h; ++y)
      for (int x = cx - 4; x <= cx + 4; ++x)
        if (std::abs(x - cx) + std::abs(y - h / 2) <= 4) f.Set(x, y, r.accent);
  }
  Caption(t, f, r.caption, f.width() / 2.0, h / 2.0, 14, r.accent, true);
}

void PaintTile(Frame& f, const SkinRow& r) {
  // Felt: the base colour with a fine woven grain that repeats across tiles.
  for (int y = 0; y < f.height(); ++y) {
    for (int x = 0; x < f.width(); ++x) {
      const int weave = ((x + y) % 8 == 0) + ((x - y + 64) % 8 == 0);
      const double grain = ((x * 7 + y * 13) & 3) / 30.0;  // a period that tiles
      f.Set(x, y, Mix(r.colour, r.accent, weave * 0.25 + grain));
    }
  }
}

void PaintHalo(Frame& f, const SkinRow& r) {
  const double cx = f.width() / 2.0, cy = f.height() / 2.0;
  for (int y = 0; y < f.height(); ++y) {
    for (int x = 0; x < f.width(); ++x) {
      const double dx = (x + 0.5 - cx) / cx, dy = (y + 0.5 - cy) / cy;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d >= 1.0) continue;
      const double a = 0.35 * (1.0 - d) * (1.0 - d);
      f.Set(x, y, r.colour, uint32_t(std::lround(255 * a)));
    }
  }
}

void PaintCorner(Frame& f, const SkinRow& r) {
  // A quarter ring around the corner named by the caption, and a dot.
  const std::string at = r.caption;
  const bool right = at.size() == 2 && at[0] == 'R';
  const bool bottom = at.size() == 2 && at[1] == 'B';
  const double ox = right ? f.width() : 0, oy = bottom ? f.height() : 0;
  for (int y = 0; y < f.height(); ++y) {
    for (int x = 0; x < f.width(); ++x) {
      const double d = std::hypot(x + 0.5 - ox, y + 0.5 - oy);
      if ((d >= 17 && d < 20) || (d >= 23 && d < 25)) f.Set(x, y, r.colour);
      if (d < 7) f.Set(x, y, r.colour, 200);
    }
  }
}

void PaintIcon(CTextRenderer* t, Frame& f, const SkinRow& r) {
  // A frame wider than high keeps its disc (four pixels less than the
  // height) four pixels in from its right end and leaves the rest clear.
  const bool wide = f.width() > f.height();
  const int d = wide ? std::max(1, f.height() - 4) : f.width();
  const int x = wide ? f.width() - 4 - d : 0, y = wide ? (f.height() - d) / 2 : 0;
  f.Plate(x, y, x + d, y + (wide ? d : f.height()), d / 2, Lighter(r.colour, 0.3), r.colour,
          Darker(r.colour, 0.4));
  Caption(t, f, r.caption, x + d / 2.0, f.height() / 2.0 + 0.5,
          std::max(9, (wide ? d : f.height()) * 2 / 3), r.accent, true);
}

void PaintFace(CTextRenderer* t, Frame& f, const SkinRow& r, int frame, int frames) {
  // The face whole in every frame (the first is what a line shows before it
  // moves), a small light going round inside its rim.
  PaintIcon(t, f, r);
  const double c = f.width() / 2.0, ring = f.width() / 2.0 - 4;
  const double a = 2 * kPi * frame / std::max(1, frames) - kPi / 2;
  const double x = c + ring * std::cos(a), y = c + ring * std::sin(a);
  for (int py = int(y) - 3; py <= int(y) + 3; ++py)
    for (int px = int(x) - 3; px <= int(x) + 3; ++px)
      if (std::hypot(px + 0.5 - x, py + 0.5 - y) <= 2.0) f.Set(px, py, r.accent, 255);
}

void PaintButton(CTextRenderer* t, Frame& f, const SkinRow& r, int state) {
  // Normal, hover (lighter), pressed (darker, the caption one pixel down),
  // disabled (grey).
  uint32_t base = r.colour;
  if (state == 1) base = Lighter(base, 0.3);
  if (state == 2) base = Darker(base, 0.25);
  if (state == 3) base = Mix(0x909090, base, 0.15);
  const int radius = std::min(6, f.height() / 3);
  f.Plate(0, 0, f.width(), f.height(), radius, Lighter(base, 0.25), base, Darker(base, 0.45));
  const uint32_t ink = state == 3 ? 0xD0D0D0 : r.accent;
  // The caption keeps 3 pixels clear at both ends: four characters fit a
  // narrow button in a smaller size.
  const int characters = std::max<int>(1, int(SplitGbk(r.caption).size()));
  const int size = std::clamp(std::min(f.height() - 8, (f.width() - 6) / characters), 9, 16);
  Caption(t, f, r.caption, f.width() / 2.0, f.height() / 2.0 + (state == 2 ? 1 : 0), size, ink,
          true);
}

void PaintTab(CTextRenderer* t, Frame& f, const SkinRow& r, int state) {
  // Not chosen: darker, muted towards grey, two pixels lower, the caption dimmed;
  // hover lightens it.  Chosen (held down): the bright colour, the full
  // height, and no edge or rounding at the bottom, so that it runs into
  // the page under it.  Disabled: grey.
  const bool chosen = state == 2;
  uint32_t base = Mix(Darker(r.colour, 0.35), 0x707070, 0.4);
  if (state == 1) base = Lighter(base, 0.12);
  if (chosen) base = Lighter(r.colour, 0.25);
  if (state == 3) base = Mix(0xA0A0A0, r.colour, 0.1);
  const int radius = std::min(6, f.height() / 3);
  const int top = chosen ? 0 : 2;
  const int bottom = chosen ? f.height() + radius + 1 : f.height();
  f.Plate(0, top, f.width(), bottom, radius, Lighter(base, chosen ? 0.35 : 0.15), base,
          Darker(base, 0.45));
  const uint32_t ink = chosen ? r.accent : Mix(r.accent, base, state == 1 ? 0.15 : 0.35);
  const int characters = std::max<int>(1, int(SplitGbk(r.caption).size()));
  const int size = std::clamp(std::min(f.height() - 8, (f.width() - 6) / characters), 9, 16);
  Caption(t, f, r.caption, f.width() / 2.0, (top + f.height()) / 2.0, size, ink, true);
}

void PaintBoard(CTextRenderer* t, Frame& f, const SkinRow& r) {
  f.Plate(0, 0, f.width(), f.height(), 8, Lighter(r.colour, 0.3), r.colour, r.accent);
  // An inner line and, with a caption, a title band.
  for (int x = 4; x < f.width() - 4; ++x) {
    f.Set(x, 3, Mix(r.colour, r.accent, 0.4));
    f.Set(x, f.height() - 4, Mix(r.colour, r.accent, 0.4));
  }
  if (std::string(r.caption).empty()) return;
  if (f.height() > 120) {
    f.Fill(6, 8, f.width() - 6, 34, Mix(r.colour, r.accent, 0.15));
    Caption(t, f, r.caption, f.width() / 2.0, 21, 16, r.accent, true);
  } else {
    Caption(t, f, r.caption, f.width() / 2.0, f.height() / 2.0, 18, r.accent, true);
  }
}

// The full-width form of a printable single-byte character (GBK row A3), the
// others as they are.  The text renderer keeps a single-byte character within
// a cell of half its size, narrower than the ink of a bold digit at the sizes
// the strips use (9 pixels for the clock's 18 pixels), which lost its last
// columns; the full-width cell holds it whole.
std::string WholeCellCharacter(const std::string& character) {
  if (character.size() != 1) return character;
  const auto c = uint8_t(character[0]);
  if (c < 0x21 || c > 0x7E) return character;
  return std::string{char(0xA3), char(c + 0x80)};
}

void PaintGlyph(CTextRenderer* t, Frame& f, const SkinRow& r, const std::string& single) {
  const int size = std::min(f.height() - 6, single.size() == 1 ? f.width() * 3 / 2 : f.width());
  const std::string character = WholeCellCharacter(single);
  // Drawn on a wider sheet, whose middle is the frame: a cell wider than the
  // frame would not be drawn at all, though its ink fits.
  const int margin = std::max(size, 0) + 2;
  std::vector<uint32_t> sheet(size_t(f.width() + 2 * margin) * f.height(), 0);
  Frame wide(sheet.data(), f.width() + 2 * margin, f.height());
  // A dark rim under the character keeps it readable on any table.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx || dy)
        Caption(t, wide, character, wide.width() / 2.0 + dx, f.height() / 2.0 + dy, size,
                0x202020, true);
  Caption(t, wide, character, wide.width() / 2.0, f.height() / 2.0, size, r.colour, true);
  for (int y = 0; y < f.height(); ++y)
    std::memcpy(f.bytes() + size_t(y) * f.width() * 4,
                sheet.data() + size_t(y) * wide.width() + margin, size_t(f.width()) * 4);
}

void PaintGrade(CTextRenderer* t, Frame& f, const SkinRow& r, int grade) {
  // A shield whose colour warms with the grade, the number on it.
  const uint32_t c = Mix(0xA0A0A0, r.colour, grade / 11.0);
  const int w = f.width(), h = f.height();
  for (int y = 2; y < h - 2; ++y) {
    const int inset = y < h / 2 ? 3 : 3 + (y - h / 2) * (w / 2 - 3) / (h / 2 - 2);
    for (int x = inset; x < w - inset; ++x) f.Set(x, y, x == inset || x == w - inset - 1 ? r.accent : c);
  }
  Caption(t, f, std::to_string(grade), w / 2.0, h / 2.5, 16, r.accent, true);
}

void PaintAnimation(CTextRenderer* t, Frame& f, const SkinRow& r, int frame, int frames) {
  // A ring of eight dots, the lit one turning with the frame, and the caption.
  const double cx = f.height() / 2.0, cy = f.height() / 2.0, ring = f.height() / 2.0 - 6;
  for (int i = 0; i < 8; ++i) {
    const double a = 2 * kPi * i / 8;
    const double x = cx + ring * std::cos(a), y = cy + ring * std::sin(a);
    const bool lit = i == frame * 8 / std::max(1, frames);
    for (int py = int(y) - 4; py <= int(y) + 4; ++py)
      for (int px = int(x) - 4; px <= int(x) + 4; ++px)
        if (std::hypot(px + 0.5 - x, py + 0.5 - y) <= (lit ? 4.0 : 3.0))
          f.Set(px, py, lit ? r.accent : r.colour, lit ? 255 : 160);
  }
  const double text_x = f.height() + (f.width() - f.height()) / 2.0;
  const int characters = std::max<int>(1, int(SplitGbk(r.caption).size()));
  const int size = std::min(f.height() / 2, (f.width() - f.height() - 4) / characters);
  for (int d : {-1, 1}) {
    Caption(t, f, r.caption, text_x + d, f.height() / 2.0, size, 0x202020, true);
    Caption(t, f, r.caption, text_x, f.height() / 2.0 + d, size, 0x202020, true);
  }
  Caption(t, f, r.caption, text_x, f.height() / 2.0, size, r.colour, true);
}

void PaintProgress(Frame& f, const SkinRow& r, int frame) {
  const uint32_t top = frame == 0 ? r.colour : Lighter(r.accent, 0.3);
  const uint32_t bottom = frame == 0 ? Darker(r.colour, 0.3) : r.accent;
  f.Plate(0, 0, f.width(), f.height(), f.height() / 2, top, bottom, Darker(bottom, 0.4));
}

void PaintArrow(Frame& f, const SkinRow& r, int frame) {
  // A narrow plate with a triangle pointing right ("R") or left; the second
  // frame, under the pointer, is lighter.
  const uint32_t base = frame == 1 ? Lighter(r.colour, 0.3) : r.colour;
  f.Plate(0, 0, f.width(), f.height(), std::min(3, f.width() / 2), Lighter(base, 0.2), base,
          Darker(base, 0.4));
  const bool right = std::string(r.caption) == "R";
  const double cy = f.height() / 2.0, half = std::max(2.0, f.width() - 3.0);
  const double x0 = 1.5, x1 = f.width() - 1.5;
  for (int y = 0; y < f.height(); ++y) {
    for (int x = 0; x < f.width(); ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // Distance from the flat side across, as a share of the arrow's length.
      const double t = right ? (px - x0) / (x1 - x0) : (x1 - px) / (x1 - x0);
      if (t < 0 || t > 1) continue;
      if (std::abs(py - cy) <= half * (1 - t)) f.Set(x, y, r.accent);
    }
  }
}

// The framed panel finds its slices from frame 0's alpha: the middle column
// down to the first transparent pixel gives the title band, the row through
// it the side borders.
void PaintDialog(Frame& f, const SkinRow& r, int frame) {
  constexpr int kBand = 24, kSide = 4;
  const int w = f.width(), h = f.height();
  if (frame == 1) {
    f.Fill(0, 0, w, h, Lighter(r.colour, 0.1));
    return;
  }
  f.Plate(0, 0, w, h, 5, Lighter(r.accent, 0.35), r.accent, Darker(r.accent, 0.45));
  for (int x = kSide - 1; x < w - kSide + 1; ++x) f.Set(x, kBand - 1, Darker(r.accent, 0.3));
  for (int y = kBand; y < h - kSide; ++y)
    for (int x = kSide; x < w - kSide; ++x) f.Set(x, y, 0, 0);
}

// A list row's looks: frame 0 lit (the highlight), frames 1 and 2 the
// colour light and dark, frames 3 and 4 a paler pair, each with a thin
// dark line along its foot.
void PaintRow(Frame& f, const SkinRow& r, int frame) {
  uint32_t base = frame == 0 ? r.accent : frame <= 2 ? r.colour : Lighter(r.colour, 0.55);
  if (frame == 2 || frame == 4) base = Darker(base, 0.08);
  for (int y = 0; y < f.height(); ++y) {
    const double t = double(y) / std::max(1, f.height() - 1);
    f.Fill(0, y, f.width(), y + 1, Mix(Lighter(base, 0.2), base, t));
  }
  f.Fill(0, f.height() - 1, f.width(), f.height(), Darker(base, 0.35));
}

// A card's back: a white rounded card with, inside a margin, a lattice of
// the colour and the accent.
void PaintCardBack(Frame& f, const SkinRow& r) {
  const int w = f.width(), h = f.height();
  const int radius = std::max(3, w / 12);
  f.Plate(0, 0, w, h, radius, 0xFFFFFF, 0xF0F0F0, 0x606060);
  const int m = std::max(3, w / 14);
  const int cell = std::max(6, w / 6);
  for (int y = m; y < h - m; ++y) {
    for (int x = m; x < w - m; ++x) {
      if (!Frame::InRounded(x, y, m, m, w - m, h - m, std::max(1, radius - 2))) continue;
      const int u = (x - m + y - m) % cell, v = (x - m - (y - m) + 4 * cell * h) % cell;
      const bool line = u == 0 || v == 0;
      f.Set(x, y, line ? r.accent : Mix(r.colour, Lighter(r.colour, 0.3), double(y - m) / h));
    }
  }
}

// Is (px, py), in a box of side s centred at (cx, cy), on the suit's shape?
// Suits: 0 diamonds, 1 clubs, 2 hearts, 3 spades.
bool OnSuit(int suit, double px, double py, double cx, double cy, double s) {
  const double x = (px - cx) / s, y = (py - cy) / s;  // -0.5 .. 0.5
  const auto disc = [&](double ox, double oy, double radius) {
    return (x - ox) * (x - ox) + (y - oy) * (y - oy) <= radius * radius;
  };
  switch (suit) {
    case 0:
      return std::abs(x) / 0.36 + std::abs(y) / 0.5 <= 1.0;
    case 1:
      return disc(0, -0.22, 0.2) || disc(-0.22, 0.08, 0.2) || disc(0.22, 0.08, 0.2) ||
             (std::abs(x) <= 0.05 + (y - 0.05) * 0.35 && y >= 0.0 && y <= 0.48);
    case 2:
      return disc(-0.2, -0.18, 0.23) || disc(0.2, -0.18, 0.23) ||
             (y >= -0.18 && y <= 0.48 && std::abs(x) <= 0.42 * (0.48 - y) / 0.66);
    default:
      return disc(-0.2, 0.12, 0.21) || disc(0.2, 0.12, 0.21) ||
             (y <= 0.12 && y >= -0.48 && std::abs(x) <= 0.42 * (y + 0.48) / 0.6) ||
             (std::abs(x) <= 0.05 + (y - 0.15) * 0.35 && y >= 0.15 && y <= 0.48);
  }
}

void DrawSuit(Frame& f, int suit, double cx, double cy, double side, uint32_t colour) {
  const int x0 = int(std::floor(cx - side / 2)), y0 = int(std::floor(cy - side / 2));
  const int x1 = int(std::ceil(cx + side / 2)), y1 = int(std::ceil(cy + side / 2));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (OnSuit(suit, x + 0.5, y + 0.5, cx, cy, side)) f.Set(x, y, colour);
}

// A card's face: the rank and a small suit in the top-left corner and again
// in the bottom-right one, and a large suit in the middle; the jokers say so
// in large characters.
void PaintCardFace(CTextRenderer* t, Frame& f, const SkinRow& r, int frame) {
  static constexpr const char* kRanks[13] = {"2", "3", "4",  "5", "6", "7", "8",
                                             "9", "10", "J", "Q", "K", "A"};
  constexpr uint32_t kBlack = 0x202020, kRedInk = 0x2020C8;
  const int w = f.width(), h = f.height();
  f.Plate(0, 0, w, h, std::max(3, w / 12), 0xFFFFFF, 0xF4F4F4, 0x606060);
  const int index_size = std::clamp(h / 6, 9, 22);
  if (frame >= 52) {
    const uint32_t ink = frame == 53 ? kRedInk : kBlack;
    // Two characters one above the other, each smaller than the space
    // between their middles.
    const int size = std::min(std::clamp(w / 2, 12, 40), h * 27 / 100);
    Caption(t, f, frame == 53 ? "大" : "小", w / 2.0, h * 0.36, size, ink, true);
    Caption(t, f, "王", w / 2.0, h * 0.66, size, ink, true);
    // The corner tells the two jokers apart where a hand hides the rest:
    // 小 or 大 over 王, as the middle says it.
    const double corner_x = std::max(6.0, w * 0.17);
    const int corner_size = std::max(9, index_size * 4 / 5);
    Caption(t, f, frame == 53 ? "大" : "小", corner_x, corner_size * 0.75, corner_size, ink, true);
    Caption(t, f, "王", corner_x, corner_size * 1.85, corner_size, ink, true);
    return;
  }
  const int suit = frame / 13;
  const uint32_t ink = suit == 0 || suit == 2 ? kRedInk : kBlack;
  const std::string rank = kRanks[frame % 13];
  const double corner_x = std::max(6.0, w * 0.17);
  Caption(t, f, rank, corner_x, index_size * 0.75, index_size, ink, true);
  DrawSuit(f, suit, corner_x, index_size * 1.75, index_size * 0.85, ink);
  // The bottom-right corner: the same index.
  Caption(t, f, rank, w - corner_x, h - index_size * 0.75, index_size, ink, true);
  DrawSuit(f, suit, w - corner_x, h - index_size * 1.75, index_size * 0.85, ink);
  DrawSuit(f, suit, w / 2.0, h / 2.0, std::min(w, h) * 0.5, ink);
  (void)r;
}

// A text field's ground: its colour inside a one-pixel frame.
void PaintField(Frame& f, const SkinRow& r) {
  f.Fill(0, 0, f.width(), f.height(), r.accent);
  f.Fill(1, 1, f.width() - 1, f.height() - 1, r.colour);
}

// The cap a stretched picture keeps at each end of its length.
constexpr int kStretchCap = 4;

// A scroll bar's track: solid, a lighter cap at both ends of its length.
void PaintTrack(Frame& f, const SkinRow& r) {
  const bool across = f.width() >= f.height();
  f.Fill(0, 0, f.width(), f.height(), r.colour);
  const uint32_t edge = Mix(r.colour, r.accent, 0.5);
  if (across) {
    f.Fill(0, 0, 1, f.height(), edge);
    f.Fill(f.width() - 1, 0, f.width(), f.height(), edge);
  } else {
    f.Fill(0, 0, f.width(), 1, edge);
    f.Fill(0, f.height() - 1, f.width(), f.height(), edge);
  }
}

// A scroll bar's thumb: a rounded plate, lighter under the pointer and
// darker when pressed; its rounding lies within the caps.
void PaintThumb(Frame& f, const SkinRow& r, int state) {
  uint32_t base = r.colour;
  if (state == 1) base = Lighter(base, 0.25);
  if (state == 2) base = Darker(base, 0.2);
  const int radius = std::min(kStretchCap - 1, std::min(f.width(), f.height()) / 2);
  f.Plate(0, 0, f.width(), f.height(), radius, Lighter(base, 0.2), base, Darker(base, 0.4));
}

// A name plate: a dark rounded plate with a light rim; the turn's frame has
// a gold rim and a warmer face, the pointer's a lighter one.
void PaintPlate(Frame& f, const SkinRow& r, int frame) {
  uint32_t face = r.colour, rim = Lighter(r.colour, 0.4);
  if (frame == 1) {
    face = Mix(r.colour, r.accent, 0.35);
    rim = r.accent;
  } else if (frame == 2) {
    face = Lighter(r.colour, 0.2);
    rim = Lighter(r.colour, 0.6);
  }
  const int w = f.width(), h = f.height();
  f.Plate(0, 0, w, h, h / 4, Lighter(face, 0.2), face, rim);
  f.Plate(2, 2, w - 2, h - 2, std::max(1, h / 4 - 2), Lighter(face, 0.2), face, rim);
}

}  // namespace

SkinBitmap SkinPainter::Paint(const SkinRow& row) {
  SkinBitmap out;
  out.width = row.width;
  out.height = row.height;
  out.frames = SkinFrameCount(row);
  out.pixels.assign(size_t(out.width) * out.height * out.frames, 0);
  const std::vector<std::string> characters = SplitGbk(row.caption);
  for (int i = 0; i < out.frames; ++i) {
    Frame f(out.pixels.data() + size_t(i) * out.width * out.height, out.width, out.height);
    switch (row.kind) {
      case SkinKind::bar: PaintBar(f, row); break;
      case SkinKind::border: PaintBorder(f, row); break;
      case SkinKind::ornament: PaintOrnament(text_, f, row); break;
      case SkinKind::tile: PaintTile(f, row); break;
      case SkinKind::halo: PaintHalo(f, row); break;
      case SkinKind::corner: PaintCorner(f, row); break;
      case SkinKind::icon: PaintIcon(text_, f, row); break;
      case SkinKind::button: PaintButton(text_, f, row, i); break;
      case SkinKind::tab: PaintTab(text_, f, row, i); break;
      case SkinKind::badge: PaintButton(text_, f, row, 0); break;
      case SkinKind::board: PaintBoard(text_, f, row); break;
      case SkinKind::text:
        Caption(text_, f, row.caption, out.width / 2.0, out.height / 2.0, 18, row.colour, true);
        break;
      case SkinKind::glyphs:
        if (size_t(i) < characters.size()) PaintGlyph(text_, f, row, characters[size_t(i)]);
        break;
      case SkinKind::grades: PaintGrade(text_, f, row, i); break;
      case SkinKind::animation: PaintAnimation(text_, f, row, i, out.frames); break;
      case SkinKind::face: PaintFace(text_, f, row, i, out.frames); break;
      case SkinKind::progress: PaintProgress(f, row, i); break;
      case SkinKind::arrow: PaintArrow(f, row, i); break;
      case SkinKind::dialog: PaintDialog(f, row, i); break;
      case SkinKind::rows: PaintRow(f, row, i); break;
      case SkinKind::card_back: PaintCardBack(f, row); break;
      case SkinKind::card_faces: PaintCardFace(text_, f, row, i); break;
      case SkinKind::plate: PaintPlate(f, row, i); break;
      case SkinKind::field: PaintField(f, row); break;
      case SkinKind::track: PaintTrack(f, row); break;
      case SkinKind::thumb: PaintThumb(f, row, i); break;
    }
  }
  // Tracks and thumbs are drawn stretched along their length: each keeps a
  // cap at both ends and stretches what lies between (without the extra
  // value the caps would be the two halves and the middle empty).
  if (row.kind == SkinKind::track || row.kind == SkinKind::thumb) {
    if (out.width >= out.height)
      out.extra[0] = int16_t(kStretchCap - (out.width + 1) / 2);
    else
      out.extra[1] = int16_t(kStretchCap - (out.height + 1) / 2);
  }
  return out;
}
