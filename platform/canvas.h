// Simple drawing for the layer's own windows (the wait dialog and its like):
// fills, a nearest-neighbour stretch and text on a 32-bit surface, and the
// dialog units that size such windows.  No blitter: the engine has its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/glyph_source.h"
#include "platform/image_decoder.h"
#include "platform/presenter.h"

namespace plat {

// An owned 32-bit picture: B, G, R, A bytes, rows top-down, no padding.
struct Surface {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bits;

  Surface() = default;
  Surface(int w, int h);
  PixelView view() const { return PixelView{bits.data(), width, height, width * 4, 32}; }
};

// The first frame of a decoded picture as a surface (palettes resolved,
// alpha made opaque: the picture is copied, never blended); none when empty.
std::optional<Surface> surface_from_image(const DecodedImage& image);

enum class Align { left, centre, right };

class Canvas {
 public:
  // Draws into `bits` (32-bit, `stride` bytes a row), clipped to its size.
  Canvas(uint8_t* bits, int width, int height, int stride);
  explicit Canvas(Surface& s) : Canvas(s.bits.data(), s.width, s.height, s.width * 4) {}

  // `colour` is 0x00BBGGRR, as the system's colours are.
  void fill_rect(Rect r, uint32_t colour);
  // `src` (32-bit) over `dst` by nearest pixel, copied as it is.
  void draw_stretched(const PixelView& src, Rect dst);
  // GBK text with a transparent background: only the glyphs' ink is drawn,
  // blended by its coverage.  Lines break at CR/LF and where the next
  // character would pass the box's right edge; what passes the box's
  // bottom is left out.
  void draw_text(std::string_view text, const FontKey& font, uint32_t colour, Rect box,
                 Align align = Align::left);

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  uint8_t* bits_;
  int width_, height_, stride_;
};

// Pixels of a size in dialog units for a dialog in `font`: x by the font's
// average Latin width over 4, y by its height over 8, rounded.
Size dialog_units_to_pixels(Size dlu, const FontKey& font);

// The pixel height of a font of `points` at the screen's 96 dots an inch.
inline int points_to_px(int points) { return (points * 96 + 36) / 72; }

}  // namespace plat
