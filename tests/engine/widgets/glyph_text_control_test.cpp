// Picture text and the number display on the widget bed: widths in both
// modes, the pixels drawn, anchoring through growth and moves, glyph
// strips, negative numbers and counting toward a target.
#include "engine/widgets/glyph_text_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/widgets/number_control.h"
#include "tests/engine/widgets/widget_probes.h"
#include "tests/support/band_picture.h"
#include "tests/support/widget_test_bed.h"

namespace glyph_text_control_test {

// The event id the counting tests put in their record; the owner's count of it shows whether the
// record was sent.
constexpr uint32_t kArrived = 80000010;
// Each picture has a colour of its own, so a pixel read back from a canvas tells which picture
// drew it.
constexpr uint32_t kMinus = 0x0000FF, kSmall = 0x00FF00, kTall = 0xFF0000;

// The digits lie 20 apart in the low byte. Digit 5 gives 0x00A064, and digit 9 adds only 180, so
// the sum never carries into the next byte.
uint32_t DigitColour(int i) { return 0x00A000u | uint32_t(i * 20); }

// Logs every text the display is given.
class NumberProbe : public CNumberControl {
 public:
  // The text is logged before the base class acts on it. Null is logged as an empty string, since
  // a std::string cannot be built from null, but it is passed on unchanged.
  void SetText(const char* text) override {
    texts.push_back(text ? text : "");
    CNumberControl::SetText(text);
  }
  // Oldest first. Tests read back() for the latest text and clear the list to drop what their own
  // preparation logged.
  std::vector<std::string> texts;
};

class GlyphTextTest : public ::testing::Test {
 protected:
  // Each colour in a Solid picture becomes one frame of the given size, so "digits" has ten 8 x 10
  // frames in the order 0 to 9.
  void SetUp() override {
    std::vector<uint32_t> digits;
    for (int i = 0; i < 10; ++i) digits.push_back(DigitColour(i));
    pictures.Add(bed.root(), "digits", test::BandPicture::Solid(8, 10, digits));
    pictures.Add(bed.root(), "minus", test::BandPicture::Solid(8, 10, {kMinus}));
    pictures.Add(bed.root(), "small", test::BandPicture::Solid(4, 4, {kSmall}));
    pictures.Add(bed.root(), "tall", test::BandPicture::Solid(6, 10, {kTall}));
    // The frames are 16 wide, twice a single-byte cell, so the strip test can tell a cell's width
    // from a frame's own width.
    pictures.Add(bed.root(), "two", test::BandPicture::Solid(16, 10, {kSmall, kTall}));
    owner = bed.Add(new test::EventOwner);
  }

  // The width given is that of a double-byte cell; a single-byte character takes half of it. With
  // 16, "a" gets 8 pixels and "中" gets 16.
  template <class T = CGlyphTextControl>
  T* Make(int32_t width, int32_t height, uint32_t flags) {
    T* control = bed.Add(new T);
    control->Create(width, height, flags);
    control->Show();
    return control;
  }

  // No Create call is needed here: the cell size comes with the loaded digits, 8 x 10 for each
  // single-byte character.
  NumberProbe* MakeNumber(uint32_t flags) {
    auto* number = bed.Add(new NumberProbe);
    number->LoadDigits("digits", flags);
    number->Show();
    return number;
  }

  // Declared before the pictures and so destroyed after them, because they are added to this bed's
  // root.
  test::WidgetTestBed bed;
  test::BandPictures pictures;
  test::EventOwner* owner = nullptr;
};

// The colour of a canvas pixel, or "clear" where nothing was drawn.
std::string Pixel(CCanvasObject* canvas, int x, int y) {
  // Alpha is checked first, so that an undrawn pixel cannot be mistaken for one drawn in black.
  if (test::WidgetTestBed::CanvasAlpha(canvas, x, y) == 0) return "clear";
  char text[16];
  std::snprintf(text, sizeof text, "%06X", test::WidgetTestBed::CanvasPixel(canvas, x, y));
  return text;
}

// Uses the same six-digit form as Pixel, so the two strings can be compared and a failure prints a
// readable colour.
std::string Colour(uint32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", c);
  return text;
}

// In fixed mode the gap after a character is the whole spacing if it is double-byte and half if it
// is single-byte, with none after the last: "abc" at spacing 2 is 8 + 1 + 8 + 1 + 8 = 26.
// Proportional mode puts the whole spacing between any two characters.
TEST_F(GlyphTextTest, TheCanvasTakesTheWidthOfTheText) {
  const ImageFrameRecord small = bed.Picture("small"), tall = bed.Picture("tall");
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t spacing;
    // The double-byte cases need literals compiled to two bytes per character: the strip test
    // below expects "中" to be 0xD6D0.
    const char* text;
    int32_t width;
  } cases[] = {
      {"fixed: three single-byte characters", GLYPH_FLAG_LEFT, 2, "abc", 3 * 8 + 2 * 1},
      {"fixed: double-byte, then single-byte", GLYPH_FLAG_LEFT, 2, "中a", 16 + 2 + 8},
      {"fixed: single-byte, then double-byte", GLYPH_FLAG_LEFT, 2, "a中", 8 + 1 + 16},
      {"fixed: glyphs do not change the cells", GLYPH_FLAG_LEFT, 0, "sT", 8 + 8},
      {"fixed: a lead byte at the end is a character", GLYPH_FLAG_LEFT, 0, "a\xD6", 8 + 8},
      {"proportional: own widths, cells where missing", GLYPH_FLAG_PROPORTIONAL, 3, "sT中x",
       4 + 3 + 6 + 3 + 16 + 3 + 8},
      {"proportional: one character, no spacing", GLYPH_FLAG_PROPORTIONAL, 3, "T", 6},
      {"empty", GLYPH_FLAG_LEFT, 2, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new control for each case, so no glyph or spacing carries over from the case before.
    CGlyphTextControl* text = Make(16, 10, c.flags);
    // Both glyphs are added in fixed mode too. There "sT" must still measure 8 + 8, although the
    // pictures are 4 and 6 wide.
    text->AddGlyph("s", &small);
    text->AddGlyph("T", &tall);
    text->SetSpacing(c.spacing);
    text->SetText(c.text);
    // Measuring and drawing must agree, so the same width is expected from MeasureText and from
    // the canvas.
    EXPECT_EQ(text->MeasureText(c.text), c.width);
    EXPECT_EQ(text->GetCanvas()->GetWidth(), c.width);
    EXPECT_EQ(text->GetCanvas()->GetHeight(), 10);
    // For empty text only the reported size is checked, width 0 and height 10; the width of the
    // pixel buffer is left open.
    if (c.width > 0) {
      EXPECT_EQ(text->GetCanvas()->GetPixelWidth(), c.width);
    }
  }
}

TEST_F(GlyphTextTest, GlyphsAreDrawnInTheirCellsOrAtTheirOwnSizeCentredDown) {
  NumberProbe* number = MakeNumber(GLYPH_FLAG_LEFT);
  number->SetSpacing(2);
  // Two 8-pixel cells and half of the spacing of 2 make 17: columns 0 to 7 hold the 1, column 8 is
  // the gap, and 9 to 16 hold the 2.
  number->SetValue(12);
  CCanvasObject* canvas = number->GetCanvas();
  ASSERT_EQ(canvas->GetWidth(), 17);
  // The first and last rows of the line, which show that a digit fills its whole height.
  for (int y : {0, 9}) {
    EXPECT_EQ(Pixel(canvas, 0, y), Colour(DigitColour(1)));
    EXPECT_EQ(Pixel(canvas, 7, y), Colour(DigitColour(1)));
    EXPECT_EQ(Pixel(canvas, 8, y), "clear");  // half the spacing
    EXPECT_EQ(Pixel(canvas, 9, y), Colour(DigitColour(2)));
    EXPECT_EQ(Pixel(canvas, 16, y), Colour(DigitColour(2)));
  }

  // A 4 x 4 glyph in a 10-pixel line: rows 3 to 6.
  CGlyphTextControl* text = Make(16, 10, GLYPH_FLAG_PROPORTIONAL);
  const ImageFrameRecord small = bed.Picture("small");
  text->AddGlyph("s", &small);
  text->SetText("s");
  std::vector<std::string> column;
  // One column is enough because the picture is a solid colour. The space left over, 10 - 4 = 6
  // rows, is split into 3 above and 3 below.
  for (int y = 0; y < 10; ++y) column.push_back(Pixel(text->GetCanvas(), 0, y));
  const std::string g = Colour(kSmall);
  EXPECT_EQ(column, (std::vector<std::string>{"clear", "clear", "clear", g, g, g, g, "clear",
                                              "clear", "clear"}));
}

// MoveTo places the anchored edge, not the canvas centre. When 1 grows to 12345 at x 100, the
// canvas spans 100 to 140 if left-anchored, 60 to 100 if right-anchored and 80 to 120 if centred.
TEST_F(GlyphTextTest, TheAnchoredEdgeStaysThroughGrowthAndMoves) {
  struct Case {
    const char* name;
    uint32_t flags;
    // Reads the edge that must stay put for these flags. The lambdas capture nothing, so they
    // convert to a plain function pointer.
    double (*edge)(CCanvasObject*);
  } cases[] = {
      {"left", GLYPH_FLAG_LEFT, [](CCanvasObject* c) { return c->GetLeft(); }},
      {"right", GLYPH_FLAG_RIGHT, [](CCanvasObject* c) { return c->GetRight(); }},
      {"centred", 0, [](CCanvasObject* c) { return c->GetX(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NumberProbe* number = MakeNumber(c.flags);
    number->SetValue(1);
    number->MoveTo(100, 50);
    CCanvasObject* canvas = number->GetCanvas();
    EXPECT_EQ(c.edge(canvas), 100);
    number->SetValue(12345);
    EXPECT_EQ(canvas->GetWidth(), 40);
    EXPECT_EQ(c.edge(canvas), 100);
    // A relative move shifts the anchor itself, so the edge goes from 100 to 110 whatever the
    // current width.
    number->MoveBy(10, 5);
    EXPECT_EQ(c.edge(canvas), 110);
    EXPECT_EQ(canvas->GetY(), 55);
    number->MoveTo(60, 20);
    // Shrinking from 40 pixels back to 8 after a move must hold the new anchor, not the one from
    // before the move.
    number->SetValue(7);
    EXPECT_EQ(c.edge(canvas), 60);
    EXPECT_EQ(canvas->GetY(), 20);
    // The control reports its anchor as X. For the left case that is 60, while the centre of its
    // 8-pixel canvas is at 64.
    EXPECT_EQ(number->GetX(), 60);
  }
}

TEST_F(GlyphTextTest, ANegativeNumberShowsItsSignOnlyWithAGlyphForIt) {
  const ImageFrameRecord minus = bed.Picture("minus");
  // The minus picture is 8 wide, the same as an empty cell, so the expected width of 16 holds in
  // both modes, with or without the glyph.
  for (uint32_t mode : {0u, GLYPH_FLAG_PROPORTIONAL}) {
    for (bool with_minus : {false, true}) {
      SCOPED_TRACE(std::string(mode ? "proportional" : "fixed") +
                   (with_minus ? ", with '-'" : ", without '-'"));
      NumberProbe* number = MakeNumber(GLYPH_FLAG_LEFT | mode);
      if (with_minus) number->AddGlyph("-", &minus);
      number->SetValue(-5);
      EXPECT_EQ(number->texts.back(), "-5");
      CCanvasObject* canvas = number->GetCanvas();
      EXPECT_EQ(canvas->GetWidth(), 16);  // the sign's cell is there either way
      // Column 3 lies in the sign's cell (0 to 7) and column 12 in the digit's (8 to 15).
      EXPECT_EQ(Pixel(canvas, 3, 5), with_minus ? Colour(kMinus) : "clear");
      EXPECT_EQ(Pixel(canvas, 12, 5), Colour(DigitColour(5)));
    }
  }
}

TEST_F(GlyphTextTest, AStripGivesOneFramePerCharacterAsFarAsItsFramesGo) {
  struct Case {
    const char* name;
    uint32_t flags;
    const char* characters;
    const char* picture;
    // A double-byte code has its lead byte in the high half. A lead byte with nothing after it is
    // a code by itself, 0xD6.
    std::vector<uint32_t> codes;  // expected glyphs, in frame order
    // In fixed mode the glyph gets its character's cell width, 8 or 16, though the frames are all
    // 16 wide; in proportional mode it keeps the frame's 16.
    std::vector<int32_t> widths;
    std::vector<uint32_t> absent;
  } cases[] = {
      {"fewer frames than characters", GLYPH_FLAG_LEFT, "0123", "two", {'0', '1'}, {8, 8},
       {'2', '3'}},
      {"double-byte keeps the frame width", GLYPH_FLAG_LEFT, "中a", "two", {0xD6D0, 'a'},
       {16, 8}, {}},
      {"proportional single-byte keeps it too", GLYPH_FLAG_PROPORTIONAL, "ab", "two", {'a', 'b'},
       {16, 16}, {}},
      {"a lead byte at the end stands alone", GLYPH_FLAG_LEFT, "a\xD6", "two", {'a', 0xD6},
       {8, 8}, {}},
      {"a missing picture adds nothing", GLYPH_FLAG_LEFT, "ab", "nothing", {}, {}, {'a', 'b'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGlyphTextControl* text = Make(16, 10, c.flags);
    // Character i is paired with frame i until the frames run out: "0123" on a two-frame picture
    // adds only '0' and '1'.
    text->AddGlyphStrip(c.characters, c.picture);
    for (size_t i = 0; i < c.codes.size(); ++i) {
      const ImageFrameRecord* glyph = text->FindGlyph(c.codes[i]);
      // An ASSERT, because the checks below read through the pointer.
      ASSERT_NE(glyph, nullptr) << i;
      EXPECT_EQ(glyph->frame, int32_t(i));
      EXPECT_EQ(glyph->width, c.widths[i]);
      EXPECT_EQ(glyph->height, 10);
    }
    for (uint32_t code : c.absent) EXPECT_EQ(text->FindGlyph(code), nullptr) << code;
  }
  // A later glyph for the same code replaces the earlier one.
  CGlyphTextControl* text = Make(16, 10, GLYPH_FLAG_LEFT);
  const ImageFrameRecord small = bed.Picture("small"), tall = bed.Picture("tall");
  text->AddGlyph("x", &small);
  text->AddGlyph("x", &tall);
  EXPECT_EQ(text->FindGlyph('x')->width, 6);
}

TEST_F(GlyphTextTest, TheSuffixShowsFromTheNextRefreshUntilCleared) {
  NumberProbe* number = MakeNumber(GLYPH_FLAG_LEFT);
  number->SetValue(3);
  // Setting a suffix does not refresh the text, so the last one logged is still "3"; the next
  // change of value shows it.
  number->SetSuffix("分");
  EXPECT_EQ(number->texts.back(), "3");
  number->AddValue(4);
  EXPECT_EQ(number->texts.back(), "7分");
  EXPECT_EQ(number->GetCanvas()->GetWidth(), 8 + 16);  // the suffix's cell stays empty
  // Unlike SetSuffix, clearing refreshes at once: "7" is logged without a new value.
  number->ClearSuffix();
  EXPECT_EQ(number->texts.back(), "7");
  EXPECT_FALSE(number->GetGlyphFlags() & GLYPH_FLAG_SUFFIX);
}

// The last step is cut short at the target: from 0 by 3 the display shows 3, 6, 9 and then 10, not
// 12. Down from 5 by 2 it ends at 0, not -1.
TEST_F(GlyphTextTest, CountingShowsEachStepAndSendsTheRecordOnceOnArrival) {
  struct Case {
    const char* name;
    int32_t from, target, step;
    std::vector<std::string> shown;
  } cases[] = {
      {"up by three", 0, 10, 3, {"3", "6", "9", "10"}},
      {"down; the step's sign does not matter", 5, 0, -2, {"3", "1", "0"}},
      {"a step of 0 counts by one", 0, 2, 0, {"1", "2"}},
      {"already there: done at the first run", 4, 4, 3, {"4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NumberProbe* number = MakeNumber(GLYPH_FLAG_LEFT);
    number->SetValue(c.from);
    // Cleared after the starting value is set, so the list holds only what counting shows. The
    // owner is shared by all cases and is emptied too.
    number->texts.clear();
    owner->received.clear();
    const EngineEvent record{owner->GetId(), kArrived, 7, 0};
    // A count that is already at its target still starts and returns a nonzero value; it shows the
    // target once and sends the record.
    EXPECT_NE(number->CountTo(c.target, c.step, 0, &record), 0u);
    bed.RunFor(1000);
    EXPECT_EQ(number->texts, c.shown);
    EXPECT_EQ(number->GetValue(), c.target);
    EXPECT_EQ(owner->Count(kArrived), 1u);
  }
}

TEST_F(GlyphTextTest, StepsComeAtTheIntervalAndStoppingKeepsTheValue) {
  NumberProbe* number = MakeNumber(GLYPH_FLAG_LEFT);
  number->SetValue(0);
  const EngineEvent record{owner->GetId(), kArrived, 0, 0};
  // The target is far out of reach in the time run here, so the count is still going when it is
  // stopped.
  number->CountTo(100, 1, 200, &record);
  bed.RunFor(1000);
  const int32_t reached = number->GetValue();
  // 1000 / 200 gives 5 steps; the bounds allow one either way for frame timing.
  EXPECT_GE(reached, 4);  // one step every 200 ms
  EXPECT_LE(reached, 6);
  number->StopCounting();
  bed.RunFor(1000);
  EXPECT_EQ(number->GetValue(), reached);
  // Stopping is not arriving, so the record is never sent.
  EXPECT_EQ(owner->Count(kArrived), 0u);
}

}  // namespace glyph_text_control_test
