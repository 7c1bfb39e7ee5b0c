// Glyph cells: the box glyphs' exact shape, and the installed fonts through
// the face table (cell size, ink, underline, missing glyphs, the cache).
#include "platform/glyph_source.h"

#include <gtest/gtest.h>

#include <numeric>

#include "platform/font_table.h"
#include "tests/support/headless_platform.h"

namespace glyph_source_test {

// Renders single characters into a GlyphCell and checks its size and its coverage bytes, stored
// row by row with one byte a pixel. Box glyphs are regular enough to compare byte for byte. Real
// font shapes depend on the installed files, so those tests compare counts, sums and whole rows
// instead. Ink counts the pixels that are not zero, however faint, and RowInked asks whether a row
// is covered from edge to edge.
int Ink(const plat::GlyphCell& c) {
  return int(std::count_if(c.coverage.begin(), c.coverage.end(), [](uint8_t v) { return v; }));
}

bool RowInked(const plat::GlyphCell& c, int row) {
  for (int x = 0; x < c.width; ++x)
    if (!c.coverage[size_t(row) * c.width + x]) return false;
  return true;
}

TEST(BoxGlyphs, BoxesInsetByOnePixel) {
  test::HeadlessPlatform platform;
  plat::use_box_glyphs_for_test();
  plat::GlyphCell cell;
  // Size 6 gives a half-width cell 3 wide and 6 tall; taking one pixel off each side leaves one
  // column of four rows, the four 255s below.
  ASSERT_TRUE(plat::glyphs().render({"宋体", 6}, 'A', cell));
  EXPECT_EQ(cell.width, 3);
  EXPECT_EQ(cell.height, 6);
  EXPECT_EQ(cell.coverage, (std::vector<uint8_t>{0, 0, 0, 0, 255, 0, 0, 255, 0,  //
                                                 0, 255, 0, 0, 255, 0, 0, 0, 0}));
  // The last flag asks for an underline: a space in a 2 by 4 cell has only its bottom row filled.
  ASSERT_TRUE(plat::glyphs().render({"宋体", 4, 400, false, true}, ' ', cell));
  EXPECT_EQ(cell.coverage, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 255, 255}));
  EXPECT_TRUE(plat::glyphs().render({"宋体", 5}, 0xD6D0, cell));  // 中
  EXPECT_EQ(cell.width, 5);
  // A full-width 5 by 5 cell loses its border and keeps 3 by 3, so 9 pixels.
  EXPECT_EQ(Ink(cell), 9);
}

class FontGlyphs : public ::testing::Test {
 protected:
  test::HeadlessPlatform platform_;
  plat::GlyphCell cell_;
};

TEST_F(FontGlyphs, TheFaceTablePinsTheDebianFonts) {
  EXPECT_EQ(plat::pinned_family("宋体"), "AR PL UMing CN");
  EXPECT_EQ(plat::pinned_family("黑体"), "WenQuanYi Zen Hei");
  EXPECT_EQ(plat::pinned_family("幼圆"), "WenQuanYi Zen Hei");
  EXPECT_NE(plat::find_font("宋体").regular.path.find("uming"), std::string::npos);
  EXPECT_NE(plat::find_font("黑体").regular.path.find("wqy-zenhei"), std::string::npos);
  // Any other name draws Chinese text in some installed font.
  EXPECT_FALSE(plat::find_font("NoSuchFace").regular.path.empty());
}

TEST_F(FontGlyphs, CellsAreTheAdvanceWideAndPxTall) {
  for (const char* face : {"宋体", "黑体", "幼圆", "NoSuchFace"}) {
    SCOPED_TRACE(face);
    for (int px : {12, 16, 24}) {
      ASSERT_TRUE(plat::glyphs().render({face, px}, 0xD6D0, cell_));  // 中
      EXPECT_EQ(cell_.width, px);
      EXPECT_EQ(cell_.height, px);
      // More than px inked pixels cannot fit in one row, so a lone line does not pass for a glyph.
      EXPECT_GT(Ink(cell_), px);
      ASSERT_TRUE(plat::glyphs().render({face, px}, 'W', cell_));
      EXPECT_EQ(cell_.width, (px + 1) / 2);
      EXPECT_GT(Ink(cell_), 0);
    }
  }
  // An oversized request still succeeds, with the height held to the limit.
  ASSERT_TRUE(plat::glyphs().render({"宋体", 1000}, 'A', cell_));
  EXPECT_EQ(cell_.height, plat::kMaxGlyphPx);
}

TEST_F(FontGlyphs, NothingToDrawGivesAnEmptyCellOfItsSize) {
  EXPECT_FALSE(plat::glyphs().render({"宋体", 0}, 'A', cell_));
  EXPECT_FALSE(plat::glyphs().render({"宋体", -5}, 'A', cell_));
  EXPECT_EQ(cell_.coverage.size(), 0u);
  // A missing glyph returns false yet keeps its full cell width, while the space below returns
  // true with no ink either.
  EXPECT_FALSE(plat::glyphs().render({"宋体", 16}, 0x8130, cell_));  // no GBK form
  EXPECT_EQ(cell_.width, 16);
  EXPECT_EQ(Ink(cell_), 0);
  // A space has no ink, but its underline crosses the cell.
  EXPECT_TRUE(plat::glyphs().render({"宋体", 16}, ' ', cell_));
  EXPECT_EQ(Ink(cell_), 0);
  ASSERT_TRUE(plat::glyphs().render({"宋体", 16, 400, false, true}, ' ', cell_));
  int rows = 0;
  for (int y = 0; y < cell_.height; ++y) rows += RowInked(cell_, y);
  EXPECT_GE(rows, 1);
  EXPECT_FALSE(RowInked(cell_, 0));
}

TEST_F(FontGlyphs, BoldAndItalicChangeTheInkAndCachedCellsRepeat) {
  plat::GlyphCell regular, again, bold, italic;
  ASSERT_TRUE(plat::glyphs().render({"宋体", 24}, 0xD6D0, regular));
  ASSERT_TRUE(plat::glyphs().render({"宋体", 24}, 0xD6D0, again));
  EXPECT_EQ(regular.coverage, again.coverage);
  ASSERT_TRUE(plat::glyphs().render({"宋体", 24, 700}, 0xD6D0, bold));
  ASSERT_TRUE(plat::glyphs().render({"宋体", 24, 400, true}, 0xD6D0, italic));
  const auto sum = [](const plat::GlyphCell& c) {
    return std::accumulate(c.coverage.begin(), c.coverage.end(), 0);
  };
  // Summing coverage weighs faint edge pixels by their strength; bold must exceed regular by over
  // a tenth. At most 24 * 24 * 255 = 146880, so the product fits an int.
  EXPECT_GT(sum(bold), sum(regular) * 11 / 10);
  EXPECT_NE(italic.coverage, regular.coverage);
  const plat::FontMetrics m = plat::glyphs().metrics({"黑体", 20});
  EXPECT_EQ(m.height, 20);
  EXPECT_GT(m.ascent, 10);
  // Ascent and descent together fill the height exactly, with no row left over.
  EXPECT_EQ(m.ascent + m.descent, 20);
}

}  // namespace glyph_source_test
