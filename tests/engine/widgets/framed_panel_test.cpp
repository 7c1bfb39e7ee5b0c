// The framed panel: the slices found in templates of every pixel kind, the
// frame they cut for a centre size, the pixels of the nine slices, the title,
// the centre and the content child, on the widget bed.
#include "engine/widgets/framed_panel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/object_module.h"
#include "tests/support/image_writers.h"
#include "tests/support/pack_writer.h"
#include "tests/support/temp_folder.h"
#include "tests/support/widget_test_bed.h"

namespace framed_panel_test {

// Checks how a framed panel cuts a template picture into nine slices and draws them round a centre
// of a given size. Template builds pictures in memory in each pixel kind, and Hole gives the usual
// shape, an opaque frame round a transparent rectangle. The first tests call FindTemplateSlices
// directly and compare rectangles in the picture's coordinates. The later ones create panels on
// the widget bed and read the frame, title and content canvases, whose layout follows from border
// widths plus centre size. The last test compares the stored fuzz seeds with inputs built from the
// same templates.
enum class Kind { bgra, palette, alpha_plane };

// A template picture in memory; `opaque(x, y)` says which pixels are not
// transparent and `colour(x, y)` (COLORREF) what they show.
struct Template {
  // `colour` is used by the bgra kind alone; the two palette kinds draw their opaque pixels in the
  // one grey of the palette.
  Template(int w, int h, Kind kind, const std::function<bool(int, int)>& opaque,
           const std::function<uint32_t(int, int)>& colour = {}) {
    record.serial = 1;
    record.width = uint16_t(w);
    record.height = uint16_t(h);
    record.frames = 1;
    record.frames_per_row = 1;
    const size_t n = size_t(w) * size_t(h);
    if (kind == Kind::bgra) {
      pixels.resize(n * 4);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
          // A COLORREF has blue in its high byte and the picture stores blue first, so 0x123456 is
          // written as 12, 34, 56 and then the alpha.
          const uint32_t c = colour ? colour(x, y) : 0x808080;
          p[0] = uint8_t(c >> 16);
          p[1] = uint8_t(c >> 8);
          p[2] = uint8_t(c);
          p[3] = opaque(x, y) ? 255 : 0;
        }
      record.flags = IMAGE_FLAG_ALPHA;
    } else {
      // Index 1 is the frame's grey, index 0 the transparent one.
      palette = {0, 0, 0, 0x80, 0x80, 0x80};
      const bool plane = kind == Kind::alpha_plane;
      // With an alpha plane each pixel takes two bytes, index then alpha, so 60 x 40 needs 4800
      // bytes instead of 2400.
      pixels.resize(n * (plane ? 2 : 1));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const size_t at = size_t(y) * w + x;
          if (plane) {
            pixels[at * 2] = 1;  // the alpha plane alone makes the hole
            // 200 and not 255: a partly transparent pixel still has to count as frame.
            pixels[at * 2 + 1] = opaque(x, y) ? 200 : 0;
          } else {
            pixels[at] = opaque(x, y) ? 1 : 0;
          }
        }
      record.flags = IMAGE_FLAG_PALETTE | (plane ? IMAGE_FLAG_ALPHA : IMAGE_FLAG_TRANSPARENT);
      record.palette = palette.data();
      record.palette_count = 2;
      // The plain palette kind names index 0 as transparent, the value written into its holes
      // above. The alpha-plane kind names none, so its hole can be found through the alpha alone.
      record.transparent = plane ? IMAGE_NO_TRANSPARENT_INDEX : 0;
    }
    // The address is taken after the resize, which may move the storage; `pixels` must not change
    // size from here on.
    record.pixels = pixels.data();
    record.size = uint32_t(pixels.size());
    frame.serial = 1;
    frame.image = &record;
    frame.width = w;
    frame.height = h;
    frame.tint = ENGINE_EMPTY_COLOUR;
  }
  // A copy's record would still point to the pixels and palette of the original, and its frame to
  // the original's record. Declaring this also leaves the class without an implicit move.
  Template(const Template&) = delete;

  ImageRecord record;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette;
  ImageFrameRecord frame;
};

// A frame round a rectangular hole, transparent where `hole` holds.
std::function<bool(int, int)> Hole(int left, int top, int right, int bottom) {
  // Right and bottom are exclusive, as in a RECT, so Hole(10, 25, 50, 35) covers columns 10 to 49.
  // The bounds are captured by value because the function outlives this call.
  return [=](int x, int y) { return !(x >= left && x < right && y >= top && y < bottom); };
}

// The thickness of the frame on each side, in pixels.
struct Borders {
  int left, top, right, bottom;
};

Borders BordersOf(const RECT s[FRAME_RECT_COUNT]) {
  // Each thickness is read from the edge slice on that side: the width of the left and right ones,
  // the height of the top and bottom ones.
  return {s[FRAME_LEFT].right - s[FRAME_LEFT].left, s[FRAME_TOP].bottom - s[FRAME_TOP].top,
          s[FRAME_RIGHT].right - s[FRAME_RIGHT].left,
          s[FRAME_BOTTOM].bottom - s[FRAME_BOTTOM].top};
}

// RECT has no == of its own, so rectangles are compared as text, which also makes a failed check
// readable.
std::string Show(const RECT& r) {
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + "}";
}

// `whole` and `centre` are the expected rectangles; the test works out the other slices it checks
// from these two.
struct SliceCase {
  const char* name;
  int w, h;
  Kind kind;
  std::function<bool(int, int)> opaque;
  RECT whole, centre;
};

TEST(TemplateSlices, HoleAlongTheMiddleRowAndColumnFixesTheBorders) {
  // In the first three cases the hole starts at row 25, below the middle row 20, so its columns
  // cannot be found by reading row 20 alone. A solid template gets an empty centre at half its
  // size, {10, 5, 10, 5} for 20 x 10, and halving rounds down, which gives 0 for 1 x 1.
  const std::vector<SliceCase> cases = {
      {"a 60 x 40 frame round a hole of columns 10-49, rows 25-34", 60, 40, Kind::bgra,
       Hole(10, 25, 50, 35), {0, 0, 60, 40}, {10, 25, 50, 35}},
      {"the same with a palette and a transparent index", 60, 40, Kind::palette,
       Hole(10, 25, 50, 35), {0, 0, 60, 40}, {10, 25, 50, 35}},
      {"the same with an alpha plane", 60, 40, Kind::alpha_plane, Hole(10, 25, 50, 35),
       {0, 0, 60, 40}, {10, 25, 50, 35}},
      {"no transparent pixel: cut at the middle row, empty centre", 20, 10, Kind::bgra,
       [](int, int) { return true; }, {0, 0, 20, 10}, {10, 5, 10, 5}},
      {"all transparent: no borders", 20, 10, Kind::bgra, [](int, int) { return false; },
       {0, 0, 20, 10}, {0, 0, 20, 10}},
      {"1 x 1 opaque", 1, 1, Kind::bgra, [](int, int) { return true; }, {0, 0, 1, 1},
       {0, 0, 0, 0}},
      {"a hole touching the left edge", 30, 12, Kind::bgra, Hole(0, 4, 20, 8), {0, 0, 30, 12},
       {0, 4, 20, 8}},
      {"transparent ends of the middle column are trimmed before the hole is sought", 20, 20,
       Kind::bgra,
       [](int x, int y) {
         // Clears rows 0-2 and 17-19 of the middle column. Those gaps are nearer the edges than
         // the real hole in rows 8-11 and must not be taken for it.
         if (x == 10 && (y < 3 || y >= 17)) return false;
         return Hole(5, 8, 15, 12)(x, y);
       },
       {0, 0, 20, 20}, {5, 8, 15, 12}},
  };
  for (const SliceCase& c : cases) {
    SCOPED_TRACE(c.name);
    Template t(c.w, c.h, c.kind, c.opaque);
    RECT s[FRAME_RECT_COUNT];
    FindTemplateSlices(t.frame, s);
    EXPECT_EQ(Show(s[FRAME_WHOLE]), Show(c.whole));
    EXPECT_EQ(Show(s[FRAME_CENTRE]), Show(c.centre));
    // The nine slices tile the template.
    const RECT& o = s[FRAME_CENTRE];
    // A corner runs from the template's outer corner to the nearest corner of the centre: {0, 0,
    // 10, 25} in the first case.
    EXPECT_EQ(Show(s[FRAME_TOP_LEFT]), Show({c.whole.left, c.whole.top, o.left, o.top}));
    EXPECT_EQ(Show(s[FRAME_BOTTOM_RIGHT]),
              Show({o.right, o.bottom, c.whole.right, c.whole.bottom}));
    EXPECT_EQ(Show(s[FRAME_RIGHT]), Show({o.right, o.top, c.whole.right, o.bottom}));
    EXPECT_EQ(Show(s[FRAME_BOTTOM]), Show({o.left, o.bottom, o.right, c.whole.bottom}));
  }
}

TEST(TemplateSlices, SubRectangleOfALargerPictureIsReadInPlace) {
  // The template at (7, 3) of an 80 x 50 picture whose rest is transparent:
  // the hole must not run out of the template into it.
  Template t(80, 50, Kind::bgra, [](int x, int y) {
    // Keeps opaque pixels within columns 7-66 and rows 3-42, which is a 60 x 40 template. Its hole
    // is the familiar one shifted by (7, 3).
    if (x < 7 || x >= 67 || y < 3 || y >= 43) return false;
    return Hole(17, 28, 57, 38)(x, y);
  });
  // The constructor makes the frame as large as the picture; these four lines narrow it to the
  // template.
  t.frame.source_x = 7;
  t.frame.source_y = 3;
  t.frame.width = 60;
  t.frame.height = 40;
  RECT s[FRAME_RECT_COUNT];
  FindTemplateSlices(t.frame, s);
  // Slices are given in the picture's coordinates and so start at (7, 3), not at zero.
  EXPECT_EQ(Show(s[FRAME_WHOLE]), Show({7, 3, 67, 43}));
  EXPECT_EQ(Show(s[FRAME_CENTRE]), Show({17, 28, 57, 38}));
  const Borders b = BordersOf(s);
  // Thickness does not depend on the offset: 17 - 7 = 10 on the left and 28 - 3 = 25 at the top,
  // as for the template that fills its picture.
  EXPECT_EQ(b.left, 10);
  EXPECT_EQ(b.top, 25);
  EXPECT_EQ(b.right, 10);
  EXPECT_EQ(b.bottom, 5);
}

TEST(TemplateSlices, MissingOrEmptyTemplatesGiveNoBorders) {
  RECT s[FRAME_RECT_COUNT];
  ImageFrameRecord none;  // did not load
  // The size is set so that the missing picture, and not an empty rectangle, is what leads to the
  // empty slices.
  none.width = 60;
  none.height = 40;
  FindTemplateSlices(none, s);
  for (const RECT& r : s) EXPECT_EQ(Show(r), Show({}));

  Template empty(4, 4, Kind::bgra, [](int, int) { return true; });
  // Here the picture is good and the width alone is zero.
  empty.frame.width = 0;
  FindTemplateSlices(empty.frame, s);
  for (const RECT& r : s) EXPECT_EQ(Show(r), Show({}));

  // A rectangle past the picture is cut to it, and one wholly outside is empty.
  Template small(10, 10, Kind::bgra, Hole(3, 3, 7, 7));
  small.frame.width = 1000;
  // The largest 32-bit int: adding any positive offset to it would overflow.
  small.frame.height = 0x7FFFFFFF;
  FindTemplateSlices(small.frame, s);
  EXPECT_EQ(Show(s[FRAME_WHOLE]), Show({0, 0, 10, 10}));
  EXPECT_EQ(Show(s[FRAME_CENTRE]), Show({3, 3, 7, 7}));
  // Source plus width is now beyond the range of int, so a wrapped sum could look like a rectangle
  // inside the picture. The slices must come out empty.
  small.frame.source_x = 0x7FFFFFF0;
  FindTemplateSlices(small.frame, s);
  for (const RECT& r : s) EXPECT_EQ(Show(r), Show({}));
}

// Colours of the eight border pieces of a 9 x 9 template with borders of 3.
uint32_t PieceColour(int x, int y) {
  // Each border piece has a colour of its own, so a slice drawn in the wrong place shows. The
  // middle entry is never seen, since the hole is there.
  static const uint32_t colours[3][3] = {{0x000011, 0x000022, 0x000033},
                                         {0x000044, 0x000000, 0x000066},
                                         {0x000077, 0x000088, 0x000099}};
  return colours[y / 3][x / 3];
}

class FramedPanelTest : public ::testing::Test {
 protected:
  // `w` and `h` are the size of the centre; the panel itself comes out larger by its borders.
  CFramedPanel* Make(const Template& t, uint32_t centre, int w, int h) {
    auto* panel = bed.Add(new CFramedPanel);
    panel->Create(&t.frame, centre, w, h);
    panel->MoveTo(100, 80);
    panel->Show();
    panel->Invalidate();
    bed.Frames();
    return panel;
  }

  std::vector<uint8_t> pack;  // outlives the bed that reads it
  test::WidgetTestBed bed;
  Template small{9, 9, Kind::bgra, Hole(3, 3, 6, 6), PieceColour};
};

TEST_F(FramedPanelTest, DrawsCornersAtTheirSizeAndStretchesEdges) {
  CFramedPanel* panel = Make(small, ENGINE_EMPTY_COLOUR, 6, 4);
  CCanvasObject* frame = panel->GetFrameCanvas();
  ASSERT_NE(frame, nullptr);
  // The centre of 6 x 4 plus a border of 3 on each side gives 12 x 10.
  ASSERT_EQ(frame->GetPixelWidth(), 12);
  ASSERT_EQ(frame->GetPixelHeight(), 10);
  EXPECT_EQ(panel->GetWidth(), 12);
  EXPECT_EQ(panel->GetHeight(), 10);
  // Columns 0-2 | 3-8 | 9-11 and rows 0-2 | 3-6 | 7-9 map to the pieces.
  auto piece = [](int v, int first_end, int last_start) {
    // Gives 0 for the near border, 1 for the stretched middle and 2 for the far border. Across, x
    // = 8 is still 1 and x = 9 is 2.
    return v < first_end ? 0 : v < last_start ? 1 : 2;
  };
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 12; ++x) {
      const int px = piece(x, 3, 9), py = piece(y, 3, 7);
      SCOPED_TRACE("pixel " + std::to_string(x) + ", " + std::to_string(y));
      if (px == 1 && py == 1) {
        EXPECT_EQ(frame->GetPixelAlpha(x, y), 0);  // the centre stays transparent
      } else {
        // Multiplying by 3 leads back to the first pixel of the piece in the template: px = 2, py
        // = 1 reads (6, 3), 0x000066. The pieces are of one colour, so stretching cannot alter it
        // and the match is exact.
        EXPECT_EQ(frame->GetPixelColour(x, y), PieceColour(px * 3, py * 3));
        EXPECT_EQ(frame->GetPixelAlpha(x, y), 255);
      }
    }
  }
  RECT centre;
  panel->GetLayoutRect(&centre);
  EXPECT_EQ(Show(centre), Show({3, 3, 9, 7}));
  // On screen too (blended to within a step): the frame's corners at
  // (94, 75) and (105, 84).
  EXPECT_NEAR(int(bed.ScreenPixel(94, 75)), 0x11, 1);
  EXPECT_NEAR(int(bed.ScreenPixel(105, 84)), 0x99, 1);
  // The panel is 12 wide and centred on x = 100, so 94 is its first column and 93 is bare screen.
  EXPECT_EQ(bed.ScreenPixel(93, 75), 0u);
}

TEST_F(FramedPanelTest, CentreColourOrCentrePicture) {
  CFramedPanel* painted = Make(small, 0x123456, 6, 4);
  EXPECT_EQ(painted->GetFrameCanvas()->GetPixelColour(3, 3), 0x123456u);
  // (3, 3) and (8, 6) are opposite corners of the centre; (9, 6), checked below, is the first
  // column of the right border, which the fill must not reach.
  EXPECT_EQ(painted->GetFrameCanvas()->GetPixelColour(8, 6), 0x123456u);
  EXPECT_EQ(painted->GetFrameCanvas()->GetPixelAlpha(8, 6), 255);
  EXPECT_EQ(painted->GetFrameCanvas()->GetPixelColour(9, 6), 0x000066u);

  // One flat colour makes the result the same however the 2 x 2 picture is spread over the 6 x 4
  // centre.
  Template green(2, 2, Kind::bgra, [](int, int) { return true; },
                 [](int, int) { return 0x00C000; });
  auto* pictured = bed.Add(new CFramedPanel);
  pictured->CreateEx(&small.frame, &green.frame, 6, 4);
  for (int y = 3; y < 7; ++y)
    for (int x = 3; x < 9; ++x)
      EXPECT_EQ(pictured->GetFrameCanvas()->GetPixelColour(x, y), 0x00C000u);
  // With a centre picture no centre colour is set.
  EXPECT_EQ(pictured->GetCentreColour(), ENGINE_EMPTY_COLOUR);
}

TEST_F(FramedPanelTest, CentreSizeGivesTheFrameAndTheContentRectangle) {
  Template big(60, 40, Kind::bgra, Hole(10, 25, 50, 35));
  CFramedPanel* panel = Make(big, ENGINE_EMPTY_COLOUR, 200, 100);
  // The borders are 10, 25, 10 and 5, so the frame is 10 + 200 + 10 = 220 wide and 25 + 100 + 5 =
  // 130 high.
  EXPECT_EQ(Show(panel->GetDestRect(FRAME_WHOLE)), Show({0, 0, 220, 130}));
  RECT centre;
  panel->GetLayoutRect(&centre);
  EXPECT_EQ(Show(centre), Show({10, 25, 210, 125}));
  EXPECT_EQ(Show(panel->GetDestRect(FRAME_TOP)), Show({10, 0, 210, 25}));
  EXPECT_EQ(Show(panel->GetDestRect(FRAME_BOTTOM_RIGHT)), Show({210, 125, 220, 130}));

  // A resize keeps the borders; a new template keeps the content's size.
  panel->Resize(100, 50);
  // The same borders round the new centre: 100 + 20 by 50 + 30.
  EXPECT_EQ(Show(panel->GetDestRect(FRAME_WHOLE)), Show({0, 0, 120, 80}));
  panel->SetTemplate(&small.frame);
  panel->GetLayoutRect(&centre);
  // The centre is still 100 x 50 and now starts at (3, 3), inside the smaller template's borders.
  // That makes the canvas 3 + 100 + 3 = 106 wide.
  EXPECT_EQ(Show(centre), Show({3, 3, 103, 53}));
  EXPECT_EQ(panel->GetFrameCanvas()->GetPixelWidth(), 106);
}

TEST_F(FramedPanelTest, TitleSetBeforeCreateIsDrawnOverTheTopSlice) {
  // The borders are 5 on the left, right and bottom and 20 at the top, which gives the title a
  // slice 60 wide and 20 high.
  Template tall(40, 40, Kind::bgra, Hole(5, 20, 35, 35));
  auto* panel = bed.Add(new CFramedPanel);
  // No canvas exists yet, so the panel has to keep the text until Create can draw it.
  panel->SetTitle("AB");
  EXPECT_EQ(panel->GetTitle(), "AB");
  panel->Create(&tall.frame, ENGINE_EMPTY_COLOUR, 60, 30);
  panel->MoveTo(100, 100);
  CCanvasObject* title = panel->GetTitleCanvas();
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetPixelWidth(), 60);
  EXPECT_EQ(title->GetPixelHeight(), 20);
  CCanvasObject* frame = panel->GetFrameCanvas();
  // The title canvas begins where the left border ends.
  EXPECT_EQ(title->GetLeft(), frame->GetLeft() + 5);
  EXPECT_EQ(title->GetTop(), frame->GetTop());
  EXPECT_GT(title->GetZ(), frame->GetZ());
  // Box glyphs: ink starts at the title's origin (7, 5), none before it.
  int first_ink = -1;
  // Goes column by column so that the first hit is the leftmost ink. The break leaves the inner
  // loop, and the test on first_ink then ends the outer one. A blank canvas leaves -1, which fails
  // the next check.
  for (int x = 0; x < 60 && first_ink < 0; ++x)
    for (int y = 0; y < 20; ++y)
      if (title->GetPixelAlpha(x, y)) {
        first_ink = x;
        break;
      }
  EXPECT_GE(first_ink, 7);
  // Allows a few blank columns between the origin and the glyph's ink.
  EXPECT_LT(first_ink, 12);
  // A new title replaces the old drawing; an empty one leaves nothing.
  panel->SetTitle("");
  // Reads through the pointer taken before: the title keeps its canvas and is wiped there.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(title->GetPixelAlpha(x, y), 0);
}

TEST_F(FramedPanelTest, ContentIsCentredOnTheCentreSliceAndReplaced) {
  CFramedPanel* panel = Make(small, ENGINE_EMPTY_COLOUR, 40, 20);
  CEngineObject* ensured = panel->EnsureContent();
  ASSERT_NE(ensured, nullptr);
  // A second call returns the existing content and makes nothing new.
  EXPECT_EQ(panel->EnsureContent(), ensured);
  CCanvasObject* frame = panel->GetFrameCanvas();
  EXPECT_EQ(ensured->GetWidth(), 40);
  EXPECT_EQ(ensured->GetLeft(), frame->GetLeft() + 3);
  EXPECT_EQ(ensured->GetTop(), frame->GetTop() + 3);
  EXPECT_TRUE(ensured->IsVisible());

  // Taken now because SetContent destroys the old object, after which its pointer must not be
  // used.
  const uint32_t old_id = ensured->GetId();
  CCanvasObject* mine = panel->CreateCanvas(10, 10, 0x00FF00);
  panel->SetContent(mine);
  EXPECT_EQ(bed.objects()->FindById(old_id), nullptr);  // the old content is gone
  EXPECT_EQ(panel->GetContent(), mine);
  EXPECT_GT(mine->GetZ(), frame->GetZ());
  // The next layout sizes it to the centre and centres it there.
  panel->Resize(30, 16);
  // Created as 10 x 10, it has been given the new centre size by the resize alone.
  EXPECT_EQ(mine->GetWidth(), 30);
  EXPECT_EQ(mine->GetHeight(), 16);
  EXPECT_EQ(mine->GetLeft(), frame->GetLeft() + 3);
  EXPECT_EQ(mine->GetTop(), frame->GetTop() + 3);
  // It follows the panel.
  const double left = mine->GetLeft();
  panel->MoveBy(7, 0);
  EXPECT_EQ(mine->GetLeft(), left + 7);
  // Content destroyed by its owner is forgotten, not used.
  panel->DestroyObject(mine, false);
  EXPECT_EQ(panel->GetContent(), nullptr);
  // Has no check of its own: the layout must get through without touching the destroyed content.
  panel->Resize(20, 10);
}

TEST_F(FramedPanelTest, TemplateThatDidNotLoadDrawsNothing) {
  ImageFrameRecord none;
  auto* panel = bed.Add(new CFramedPanel);
  // With no borders the frame is just the 30 x 20 centre.
  panel->Create(&none, ENGINE_EMPTY_COLOUR, 30, 20);
  // The top slice has no height here, so there is no room for a title; the call must still go
  // through and leave the frame blank.
  panel->SetTitle("X");
  EXPECT_EQ(Show(panel->GetDestRect(FRAME_WHOLE)), Show({0, 0, 30, 20}));
  RECT centre;
  panel->GetLayoutRect(&centre);
  EXPECT_EQ(Show(centre), Show({0, 0, 30, 20}));
  CCanvasObject* frame = panel->GetFrameCanvas();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(frame->GetPixelAlpha(x, y), 0);
}

TEST_F(FramedPanelTest, TemplateFromAResourcePack) {
  // The same picture as the fixture's `small`, this time passed through a PNG and a pack to show
  // that a loaded frame is cut in the same way.
  test::Picture picture;
  picture.width = 9;
  picture.height = 9;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      const uint32_t c = PieceColour(x, y);
      const bool hole = x >= 3 && x < 6 && y >= 3 && y < 6;
      picture.bgra.insert(picture.bgra.end(),
                          {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(hole ? 0 : 255)});
    }
  const test::Bytes png = test::write_png(picture, {.with_alpha = true});
  // Stored in the fixture and not in a local: members are destroyed in reverse order, so the bed
  // goes before these bytes do.
  pack = test::PackWriter().add("frame.imge", ".png", std::string(png.begin(), png.end())).build();
  bed.root()->LoadPackMemory(pack.data(), uint32_t(pack.size()));
  const ImageFrameRecord frame = bed.Picture("frame");
  // Without a loaded picture the checks below would fail in a less obvious way, so the test stops
  // here.
  ASSERT_NE(frame.image, nullptr);
  auto* panel = bed.Add(new CFramedPanel);
  panel->Create(&frame, ENGINE_EMPTY_COLOUR, 6, 4);
  RECT centre;
  panel->GetLayoutRect(&centre);
  EXPECT_EQ(Show(centre), Show({3, 3, 9, 7}));
  // (11, 9) is the last pixel of the 12 x 10 frame and belongs to the bottom right corner.
  EXPECT_EQ(panel->GetFrameCanvas()->GetPixelColour(11, 9), 0x000099u);
}

// The template fuzz target's input: kind, width, height, transparent index,
// frame x, y, frame width, height (16-bit), centre width, height, pixels.
std::string FuzzInput(const Template& t, uint8_t kind, uint8_t centre_w, uint8_t centre_h) {
  // Twelve header bytes, then the raw pixels. The 60 x 40 bgra seed is therefore 12 + 9600 = 9612
  // bytes long.
  std::string out(12, '\0');
  out[0] = char(kind);
  out[1] = char(t.record.width);
  out[2] = char(t.record.height);
  out[3] = char(t.record.transparent);
  // The offset is stored as one signed byte, so it has to stay between -128 and 127.
  out[4] = char(int8_t(t.frame.source_x));
  out[5] = char(int8_t(t.frame.source_y));
  const int16_t w = int16_t(t.frame.width), h = int16_t(t.frame.height);
  // Copied in the machine's own byte order into bytes 6-7, with the height in 8-9. Changing this
  // layout changes the stored seeds.
  std::memcpy(&out[6], &w, 2);
  std::memcpy(&out[8], &h, 2);
  out[10] = char(centre_w);
  out[11] = char(centre_h);
  out.append(t.pixels.begin(), t.pixels.end());
  return out;
}

// Writes the seed corpus when TAVREL_WRITE_CORPUS names its folder;
// otherwise checks that the stored seeds are still these.
TEST(TemplateSlices, FuzzSeedCorpus) {
  Template hole(60, 40, Kind::bgra, Hole(10, 25, 50, 35));
  Template palette(60, 40, Kind::palette, Hole(10, 25, 50, 35));
  Template plane(20, 12, Kind::alpha_plane, Hole(0, 4, 12, 8));
  Template opaque(9, 9, Kind::bgra, [](int, int) { return true; });
  // The template begins at (2, 3), and its 22 x 17 pixels reach the far corner of the 24 x 20
  // picture. This seed covers a frame with an offset.
  Template inner(24, 20, Kind::bgra, [](int x, int y) {
    return x >= 2 && y >= 3 && !(x >= 6 && x < 18 && y >= 8 && y < 14);
  });
  inner.frame.source_x = 2;
  inner.frame.source_y = 3;
  inner.frame.width = 22;
  inner.frame.height = 17;
  // The first number after each template is its kind and has to match how the template was built:
  // 0 for bgra, 1 for palette, 2 for an alpha plane.
  const std::pair<const char*, std::string> seeds[] = {
      {"hole_bgra", FuzzInput(hole, 0, 200, 100)},
      {"hole_palette", FuzzInput(palette, 1, 20, 10)},
      {"hole_at_edge_alpha_plane", FuzzInput(plane, 2, 5, 0)},
      {"opaque", FuzzInput(opaque, 0, 3, 3)},
      {"inner_rectangle", FuzzInput(inner, 0, 30, 9)},
  };
  // Writing does not end the test; the comparison below runs in both cases.
  if (const char* write_to = std::getenv("TAVREL_WRITE_CORPUS"))
    for (const auto& [name, bytes] : seeds)
      test::write_text(std::string(write_to) + "/" + name, bytes);
  // The stored seeds are found through this variable, so the test fails when it is not set.
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  for (const auto& [name, bytes] : seeds)
    EXPECT_EQ(test::read_text(std::string(source) + "/fuzz/corpus/frame_template/" + name), bytes)
        << name;
}

}  // namespace framed_panel_test
