// One GBK character of a named face as coverage: what the text renderer,
// the widgets and the layer's own windows draw text from.  A cell is `px`
// rows tall and as wide as the character's advance (a full `px` for a
// double-byte character, `(px + 1) / 2` for a single byte); each byte is the
// ink coverage 0..255 of one pixel, rows top to bottom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

constexpr int kMaxGlyphPx = 300;

struct FontKey {
  std::string face;  // GBK face name, as the program names it ("宋体")
  int px = 0;        // character height in pixels; cut to kMaxGlyphPx
  int weight = 400;  // 600 and more is bold
  bool italic = false;
  bool underline = false;
};

struct GlyphCell {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;  // width * height bytes, rows top to bottom
};

struct FontMetrics {
  int height = 0;         // px
  int ascent = 0;         // rows above the baseline (the baseline row's index)
  int descent = 0;        // height - ascent
  int average_width = 0;  // of a Latin letter, for dialog units
};

class GlyphSource {  // thread-safe
 public:
  virtual ~GlyphSource() = default;
  // Fills `out` with the cell of `gbk_char` (one byte, or lead << 8 | trail).
  // The cell always has its size (zeroed when there is nothing to draw);
  // false when the face, the size or the character gives no glyph at all.
  virtual bool render(const FontKey& font, uint16_t gbk_char, GlyphCell& out) = 0;
  virtual FontMetrics metrics(const FontKey& font) = 0;
};

// FreeType over the fonts that the face table names, with a glyph cache.
GlyphSource& glyphs();

// Every glyph becomes a box inset by 1 px (a space and a character without a
// form stay empty; the underline is the cell's last row): exact pixel tests.
// The real source comes back when the layer shuts down.
void use_box_glyphs_for_test();
// Whether the box glyphs stand in for the real ones: a test that reads a
// picture drawn beforehand picks the one drawn in the same glyphs.
bool box_glyphs_for_test();

// Width of the cell of `gbk_char`: px for a double-byte character, (px + 1) / 2
// for a single byte.
inline int glyph_cell_width(int px, uint16_t gbk_char) {
  if (px <= 0) return 0;
  return gbk_char > 0xFF ? px : (px + 1) / 2;
}

}  // namespace plat
