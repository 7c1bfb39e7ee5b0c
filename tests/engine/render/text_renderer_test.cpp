// The text renderer over box glyphs (every glyph a box inset by 1 px, the
// underline the cell's last row), so every pixel is known: tags, the two-pass
// layout on one baseline, wrapping, the blend, measuring, fitting captions,
// and text from outside that must never crash or hang the layout.
#include "engine/render/text_renderer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/glyph_source.h"
#include "tests/support/headless_platform.h"

namespace text_renderer_test {

// Ends the test program when a layout runs away, so a loop fails the run
// instead of hanging it.
class Watchdog {
 public:
  explicit Watchdog(unsigned seconds = 20) {
    signal(SIGALRM, &Watchdog::Fire);
    alarm(seconds);
  }
  ~Watchdog() { alarm(0); }

 private:
  static void Fire(int) {
    static const char kMessage[] = "watchdog: the text layout did not end\n";
    ssize_t ignored = write(2, kMessage, sizeof kMessage - 1);
    (void)ignored;
    _exit(3);
  }
};

struct Surface {
  int32_t width, height;
  std::vector<uint8_t> bytes;
  Surface(int32_t w, int32_t h, uint32_t fill = 0) : width(w), height(h), bytes(size_t(w) * h * 4) {
    for (size_t i = 0; i < bytes.size(); i += 4) std::memcpy(&bytes[i], &fill, 4);
  }
  // Blue, green, red, alpha from the low byte up.
  uint32_t at(int x, int y) const {
    uint32_t v;
    std::memcpy(&v, &bytes[(size_t(y) * width + x) * 4], 4);
    return v;
  }
  bool ink(int x, int y) const { return at(x, y) != 0; }
  // '#' for every pixel with ink, row by row.
  std::string map() const {
    std::string s;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) s += ink(x, y) ? '#' : '.';
      s += '\n';
    }
    return s;
  }
};

constexpr uint32_t kStartColour = 0x00123456;  // red 0x56, green 0x34, blue 0x12

// The pixel word a colour gives on an empty target at full coverage.
uint32_t Pixel(uint32_t colourref) {
  return (colourref >> 16 & 0xFF) | (colourref & 0xFF00) | (colourref & 0xFF) << 16 | 0xFF000000u;
}

TextStyle Style(int32_t size, uint32_t colour = kStartColour) {
  TextStyle s{};
  std::strcpy(s.face, "宋体");
  s.colour = colour;
  s.size = size;
  s.full_advance = size;
  s.weight = 400;
  s.wrap = 1;
  s.alpha = 255;
  return s;
}

class TextRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::use_box_glyphs_for_test();
    Use(Style(10));
  }
  void Use(const TextStyle& s) { renderer_.RecreateFont(&s); }
  TextStyle Current() {
    TextStyle s;
    renderer_.GetMetrics(&s);
    return s;
  }
  int32_t Width(const std::string& text) {
    int32_t w = 0, h = 0;
    renderer_.MeasureTextSize(0, 0, text.c_str(), &w, &h);
    return w;
  }

  test::HeadlessPlatform platform_;
  Watchdog watchdog_;
  CTextRenderer renderer_;
};

TEST_F(TextRendererTest, ColourTagsSetAndRestoreTheColour) {
  struct Case {
    const char* name;
    const char* text;
    uint32_t first, second;  // pixel words inside the first and second box
  };
  const Case cases[] = {
      {"color then /color", "<color=255>A</color>B", Pixel(0x0000FF), Pixel(kStartColour)},
      {"short name", "<c=65280>AB", Pixel(0x00FF00), Pixel(0x00FF00)},
      {"rgb is red, green, blue", "<rgb=0,0,255>AB", Pixel(0xFF0000), Pixel(0xFF0000)},
      {"rgb takes each part's low byte", "<rgb=256,511, 1>A</color>B", Pixel(0x0001FF00),
       Pixel(kStartColour)},
      {"two tags in one body", "<size=10;color=255>AB", Pixel(0x0000FF), Pixel(0x0000FF)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Use(Style(10));
    Surface s(20, 10);
    renderer_.DrawText(s.bytes.data(), s.width, s.height, 0, 0, c.text);
    EXPECT_EQ(s.at(2, 5), c.first);
    EXPECT_EQ(s.at(7, 5), c.second);
  }
}

TEST_F(TextRendererTest, TagsThatAreNotTakenAreDrawnAsText) {
  const std::string cases[] = {"<rgb=0,255>", "<rgb=1,2,3,4>", "<foo>", "<>", "<abc",
                               "<size=16", "a>b"};
  for (const auto& text : cases) {
    SCOPED_TRACE(text);
    Use(Style(10));
    EXPECT_EQ(Width(text), 5 * int32_t(text.size()));
    EXPECT_EQ(Current().colour, kStartColour);
  }
}

TEST_F(TextRendererTest, MixedSizesShareOneBaselineAtTheTallestSize) {
  Surface s(20, 24);
  renderer_.DrawText(s.bytes.data(), s.width, s.height, 0, 0, "<size=12>A<size=20>B");
  // A (12 px, 6 wide) sits on the baseline 20 rows down, as does B (20 px).
  EXPECT_EQ(s.map(),
            "....................\n"
            ".......########.....\n"
            ".......########.....\n"
            ".......########.....\n"
            ".......########.....\n"
            ".......########.....\n"
            ".......########.....\n"
            ".......########.....\n"
            ".......########.....\n"
            ".####..########.....\n"
            ".####..########.....\n"
            ".####..########.....\n"
            ".####..########.....\n"
            ".####..########.....\n"
            ".####..########.....\n"
            ".####..########.....\n"
            ".####..########.....\n"
            ".####..########.....\n"
            ".####..########.....\n"
            "....................\n"
            "....................\n"
            "....................\n"
            "....................\n"
            "....................\n");
}

TEST_F(TextRendererTest, BreakStartsTheNextLineAtTheLeftMargin) {
  TextStyle style = Style(10);
  style.left_margin = 3;
  Use(style);
  Surface s(40, 20);
  renderer_.DrawText(s.bytes.data(), s.width, s.height, 0, 0, "AB<break>C");
  EXPECT_TRUE(s.ink(1 + 3, 1));   // A starts at the left margin
  EXPECT_TRUE(s.ink(6 + 3, 1));   // B
  EXPECT_FALSE(s.ink(11 + 3, 1));  // nothing after the break on the first line
  EXPECT_TRUE(s.ink(1 + 3, 11));   // C on the second line, at the margin
  EXPECT_FALSE(s.ink(6 + 3, 11));
}

TEST_F(TextRendererTest, DoubleByteCharactersWrapWholeOrStop) {
  // Four half-width letters leave 8 of 28 pixels: the 10-pixel character
  // goes to the next line whole, or with wrap off is not drawn at all.
  for (uint32_t wrap : {1u, 0u}) {
    SCOPED_TRACE(wrap);
    TextStyle style = Style(10);
    style.wrap = wrap;
    Use(style);
    Surface s(28, 20);
    renderer_.DrawText(s.bytes.data(), s.width, s.height, 0, 0, "AAAA中A");
    for (int x = 20; x < 28; ++x)
      for (int y = 0; y < 10; ++y) ASSERT_FALSE(s.ink(x, y)) << x << "," << y;
    EXPECT_TRUE(s.ink(16, 5));  // the fourth letter is drawn either way
    EXPECT_EQ(s.ink(1, 11) && s.ink(8, 18), wrap == 1);
    EXPECT_EQ(s.ink(11, 11), wrap == 1);  // the letter after it follows
  }
}

TEST_F(TextRendererTest, ASpaceIsDrawnOnlyWithUnderline) {
  Surface plain(20, 10), underlined(20, 10);
  renderer_.DrawText(plain.bytes.data(), 20, 10, 0, 0, " A");
  for (int x = 0; x < 5; ++x) EXPECT_FALSE(plain.ink(x, 9)) << x;
  EXPECT_FALSE(plain.ink(2, 5));
  EXPECT_TRUE(plain.ink(6, 5));  // A one advance along
  Use(Style(10));
  renderer_.DrawText(underlined.bytes.data(), 20, 10, 0, 0, "<underline> A");
  for (int x = 0; x < 10; ++x) EXPECT_TRUE(underlined.ink(x, 9)) << x;
  EXPECT_FALSE(underlined.ink(2, 5));  // the space itself has no box
}

TEST_F(TextRendererTest, BlendOnOpaqueAndTransparentTargets) {
  struct Case {
    const char* name;
    uint32_t target;  // pixel word before
    uint32_t alpha;
    uint32_t expected;
  };
  // Colour: red 0x40, green 0x80, blue 0xFF.  Opaque target: blue 10, green 20, red 30.
  const Case cases[] = {
      {"empty target, full alpha", 0x00000000, 255, 0xFF4080FF},
      {"empty target, alpha 128", 0x00000000, 128, 0x7F4080FF},
      // (c * 255 + d * 0) >> 8 for each byte
      {"opaque target, full alpha", 0xFF1E140A, 255, 0xFF3F7FFE},
      // a = 255 * 128 >> 8 = 127: (c * 127 + d * 128) >> 8, alpha stays 255
      {"opaque target, alpha 128", 0xFF1E140A, 128, 0xFF2E4983},
      {"half-transparent target keeps the larger alpha", 0x401E140A, 128, 0x7F2E4983},
      // an empty target takes the colour bytes even at coverage 0
      {"alpha 0 leaves an empty target transparent", 0x00000000, 0, 0x004080FF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextStyle style = Style(10, 0x00FF8040);
    style.alpha = c.alpha;
    Use(style);
    Surface s(5, 10, c.target);
    renderer_.DrawText(s.bytes.data(), 5, 10, 0, 0, "A");
    EXPECT_EQ(s.at(2, 4), c.expected);
    EXPECT_EQ(s.at(0, 4), c.target);  // outside the box
  }
}

TEST_F(TextRendererTest, GlyphsAreClippedToTheTarget) {
  TextStyle style = Style(10);
  style.right_margin = -40;  // the layout may run past the target's edge
  Use(style);
  Surface s(8, 8);
  renderer_.DrawText(s.bytes.data(), 8, 8, -3, -4, "<size=20>中中");
  EXPECT_TRUE(s.ink(0, 0));
  EXPECT_TRUE(s.ink(7, 7));
  renderer_.DrawText(nullptr, 0, 0, 0, 0, "A");  // no target at all
}

// The plain-text path, for what other players type: tags and line feeds
// are characters like any other, and nothing in the text changes the style.
TEST_F(TextRendererTest, ThePlainPathReadsNoTagsAndBreaksNoLines) {
  const std::string cases[] = {"<size=40><c=255>A", "<color=255>A</color>", "<break>AB",
                               "a\nb\r\n", "<fontname=\"黑体\">中"};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    Use(Style(10));
    renderer_.SetPlainText(true);
    int32_t w = 0, h = 0;
    renderer_.MeasureTextSize(0, 0, text.c_str(), &w, &h);
    int32_t expected = 0;  // 5 a byte, 10 a double-byte character
    for (size_t i = 0; i < text.size();) {
      const bool double_byte = uint8_t(text[i]) >= 0x81;
      expected += double_byte ? 10 : 5;
      i += double_byte ? 2 : 1;
    }
    EXPECT_EQ(w, expected);
    EXPECT_EQ(h, 10);
    Surface s(200, 20);
    renderer_.DrawText(s.bytes.data(), s.width, s.height, 0, 0, text.c_str());
    renderer_.SetPlainText(false);
    EXPECT_EQ(Current().size, 10);
    EXPECT_EQ(Current().colour, kStartColour);
    // Nothing is drawn below the one line of size 10.
    for (int32_t y = 10; y < s.height; ++y)
      for (int32_t x = 0; x < s.width; ++x) ASSERT_EQ(s.at(x, y), 0u) << x << "," << y;
  }
}

TEST_F(TextRendererTest, MeasureOnATableOfTexts) {
  struct Case {
    const char* name;
    const char* text;
    int32_t width, right_margin, pitch, rowspace;
    uint32_t wrap;
    int32_t bottom;                // MeasureText(width, text)
    int32_t size_w, size_h;        // MeasureTextSize(0, 0, text)
  };
  const Case cases[] = {
      {"one line", "AB", 100, 0, 0, 0, 1, 10, 10, 10},
      {"wraps four letters a line", "AAAAAAAAAA", 20, 0, 0, 0, 1, 30, 50, 10},
      {"right margin", "AAAAAAAAAA", 20, 5, 0, 0, 1, 40, 55, 10},
      {"pitch not before the first", "AAAA", 100, 0, 2, 0, 1, 10, 26, 10},
      {"double pitch before a double byte", "A中A", 100, 0, 3, 0, 1, 10, 29, 10},
      {"rowspace between lines", "AAAAAAAAAA", 20, 0, 0, 3, 1, 36, 50, 10},
      {"line feed", "中a\nb", 100, 0, 0, 0, 1, 20, 15, 20},
      {"wrap off stops at the margin", "AAAAAA", 20, 0, 0, 0, 0, 10, 30, 10},
      {"tags change the size", "A<size=20>B\nC", 100, 0, 0, 0, 1, 40, 15, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextStyle style = Style(10);
    style.right_margin = c.right_margin;
    style.pitch = c.pitch;
    style.rowspace = c.rowspace;
    style.wrap = c.wrap;
    Use(style);
    EXPECT_EQ(renderer_.MeasureText(c.width, c.text), c.bottom);
    Use(style);
    int32_t w = 0, h = 0;
    renderer_.MeasureTextSize(0, 0, c.text, &w, &h);
    EXPECT_EQ(w, c.size_w);
    EXPECT_EQ(h, c.size_h);
  }
}

TEST_F(TextRendererTest, StoppingForLackOfRoomPutsTheWholeStyleBack) {
  TextStyle style = Style(10);
  style.wrap = 0;
  Use(style);
  Surface s(30, 10), after(30, 10);
  renderer_.DrawText(s.bytes.data(), 30, 10, 0, 0, "<color=255><size=8><bold>AAAAAAAAAA");
  const TextStyle back = Current();
  EXPECT_EQ(back.colour, kStartColour);
  EXPECT_EQ(back.size, 10);
  EXPECT_EQ(back.weight, 400);
  // The next text is drawn in the style's colour, not the tags'.
  renderer_.DrawText(after.bytes.data(), 30, 10, 0, 0, "A");
  EXPECT_EQ(after.at(2, 5), Pixel(kStartColour));
  // A text that runs to its end keeps what its tags set.
  renderer_.DrawText(after.bytes.data(), 30, 10, 0, 0, "<color=255>A");
  EXPECT_EQ(Current().colour, 255u);
}

TEST_F(TextRendererTest, FitTextToBoxOnATableOfCaptions) {
  struct Case {
    const char* name;
    const char* caption;
    int32_t w, h, pad_x, pad_y, fixed;
    const char* result;  // the caption afterwards
    int32_t x, y, size, pitch, rowspace;
  };
  const Case cases[] = {
      {"four Chinese characters on two lines", "测试文字", 100, 80, 0, 0, 0, "测试文字", 13, 9,
       26, 11, 10},
      {"one line in a wide flat box", "测试文字", 300, 40, 0, 0, 0, "测试文字", 26, 7, 26, 24, 0},
      {"one letter", "A", 40, 40, 0, 0, 0, "A", 13, 7, 26, 0, 0},
      {"fixed size too large: cut with ..", "ABCDEFGHIJ", 60, 30, 0, 0, 12, "ABCDEF..", 6, 9, 12,
       0, 0},
      {"fixed size cut between Chinese characters", "中文字幕测试", 60, 30, 0, 0, 12,
       "中文字..", 6, 9, 12, 0, 0},
      // The second character's trail byte is below 0x80: a byte count would
      // split it.
      {"cut never splits a character", "A\x81\x40" "BC", 40, 30, 0, 0, 14, "A..", 5, 8, 14, 4,
       0},
      {"too small for the box: shortened until it fits", "ABCDEFGHIJKLMNOPQRST", 100, 100, 0, 0,
       0, "ABCDEF..", 10, 40, 20, 0, 0},
      {"fixed size: a 4-byte caption keeps its first character", "AB中", 20, 30, 0, 0, 12, "A",
       7, 9, 12, 0, 0},
      {"fixed size: a caption that cannot fit at all becomes empty", "中文", 10, 30, 0, 0, 12, "",
       0, 0, 10, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char caption[64];
    std::strcpy(caption, c.caption);
    TextStyle style = Style(10);
    const TextOrigin at = FitTextToBox(c.w, c.h, caption, &style, c.pad_x, c.pad_y, c.fixed);
    EXPECT_STREQ(caption, c.result);
    if (!*c.result) continue;  // emptied: nothing else is set
    EXPECT_EQ(at.x, c.x);
    EXPECT_EQ(at.y, c.y);
    EXPECT_EQ(style.size, c.size);
    EXPECT_EQ(style.pitch, c.pitch);
    EXPECT_EQ(style.rowspace, c.rowspace);
    EXPECT_EQ(style.left_margin, c.x);
  }
}

TEST_F(TextRendererTest, AFittedCaptionFillsItsBoxOnTwoLines) {
  char caption[] = "测试文字";
  TextStyle style = Style(10);
  const TextOrigin at = FitTextToBox(100, 80, caption, &style, 0, 0, 0);
  Use(style);
  Surface s(100, 80);
  renderer_.DrawText(s.bytes.data(), 100, 80, at.x, at.y, caption);
  // Two characters a line, 26 px each with 22 between, centred both ways.
  for (int x : {13 + 1, 13 + 48 + 1}) {
    EXPECT_TRUE(s.ink(x, at.y + 1)) << x;
    EXPECT_TRUE(s.ink(x, at.y + 26 + 10 + 1)) << x;
  }
  EXPECT_FALSE(s.ink(88, at.y + 1));  // no third character on the first line
}

// Text from outside (chat, names) reaches the tag script and the layout.
TEST_F(TextRendererTest, LayoutThatCanNeverFitEnds) {
  // 16 px letters are 8 wide; 20 wide with a 15 px right margin leaves 5.
  TextStyle style = Style(16);
  style.right_margin = 15;
  Use(style);
  EXPECT_EQ(renderer_.MeasureText(20, "A"), 1);
  Use(style);
  EXPECT_EQ(renderer_.MeasureText(20, "中中中"), 1);
  Use(style);
  Surface s(20, 100);
  renderer_.DrawText(s.bytes.data(), 20, 100, 0, 0, "AAAA");
  EXPECT_EQ(s.map(), Surface(20, 100).map());
  // A pitch is not added before a line's first character, in the test either.
  style = Style(10);
  style.pitch = 50;
  Use(style);
  EXPECT_EQ(renderer_.MeasureText(12, "AAA"), 30);
}

TEST_F(TextRendererTest, FontNamesAreCutToTheFaceField) {
  struct Case {
    std::string tag;
    std::string face;
  };
  std::string chinese;
  for (int i = 0; i < 20; ++i) chinese += "字";
  const Case cases[] = {
      {"<fontname=" + std::string(40, 'x') + ">", std::string(31, 'x')},
      // 15 characters: the 16th would split at byte 31
      {"<fontname=\"" + chinese + "\">", chinese.substr(0, 30)},
      {"<fontname=\"黑体\">", "黑体"},
      {"<fontname=\"a\"b\">", "a\"b"},
      {"<fontname=\"open>", "\"open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    Use(Style(10));
    EXPECT_EQ(Width(c.tag + "A"), 5);
    EXPECT_EQ(std::string(Current().face), c.face);
  }
}

TEST_F(TextRendererTest, SizesOutsideTheRangeAreHandled) {
  struct Case {
    const char* text;
    int32_t size;   // afterwards
    int32_t width;  // measured
  };
  const Case cases[] = {
      {"<size=0>AB", 0, 0},
      {"<size=-4>AB中", -4, 0},  // advances of -1, -1 and -4: the pen never passes 0
      {"<size=5000>A", 300, 150},
      {"<size=99999999999999999999>A", 300, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Use(Style(10));
    EXPECT_EQ(Width(c.text), c.width);
    EXPECT_EQ(Current().size, c.size);
  }
  // Drawn: no ink at sizes of 0 or less, a clipped cell at 300.
  for (const char* text : {"<size=0>AB", "<size=-4>AB中"}) {
    Use(Style(10));
    Surface s(20, 20);
    renderer_.DrawText(s.bytes.data(), 20, 20, 5, 5, text);
    EXPECT_EQ(s.map(), Surface(20, 20).map()) << text;
  }
  TextStyle wide = Style(10);
  wide.right_margin = -1000;
  Use(wide);
  Surface big(20, 20);
  renderer_.DrawText(big.bytes.data(), 20, 20, 0, 0, "<size=5000>A");
  EXPECT_TRUE(big.ink(19, 19));
  // A style of 300 or more draws nothing at all.
  TextStyle huge = Style(10);
  huge.size = 300;
  Use(huge);
  Surface none(20, 20);
  renderer_.DrawText(none.bytes.data(), 20, 20, 0, 0, "A");
  EXPECT_EQ(none.map(), Surface(20, 20).map());
}

TEST_F(TextRendererTest, TagBodiesAreAtMost255Bytes) {
  const std::string taken = "<size=20" + std::string(248, ';') + ">A";     // body of 255
  const std::string too_long = "<size=20" + std::string(249, ';') + ">A";  // body of 256
  EXPECT_EQ(Width(taken), 10);
  Use(Style(10));
  EXPECT_EQ(Width(too_long), 5 * int32_t(too_long.size()));
  Use(Style(10));
  EXPECT_EQ(Width("<" + std::string(2000, 'a')), 5 * 2001);
  // Called directly with a longer body, only its first 255 bytes are read.
  Use(Style(10));
  std::string body(250, ' ');
  body += "bold;size=30";
  EXPECT_EQ(renderer_.ParseTag(body.c_str(), int32_t(body.size())), 1);
  EXPECT_EQ(Current().weight, 700);
  EXPECT_EQ(Current().size, 10);
}

// A bold letter is wider than half the size: its advance is a pixel more, so
// bold letters keep a gap between them; a double-byte character keeps its
// size, and the weight's end gives the letters their half back.
TEST_F(TextRendererTest, BoldSingleByteLettersAdvanceAPixelFurther) {
  struct Case {
    const char* text;
    int32_t width;
  };
  const Case cases[] = {
      {"AB", 10},          {"<bold>AB", 12},      {"<bold>A</bold>B", 11},
      {"<bold=400>AB", 10}, {"<bold=600>AB", 12}, {"<bold>中A", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Use(Style(10));
    EXPECT_EQ(Width(c.text), c.width);
  }
  TextStyle bold = Style(10);
  bold.weight = 700;
  Use(bold);
  EXPECT_EQ(Width("AB"), 12);
  // Drawn: the boxes (inset by 1 px) of the three bold letters, then a plain one.
  Use(Style(10));
  Surface s(24, 10);
  renderer_.DrawText(s.bytes.data(), 24, 10, 0, 0, "<bold>AAA</bold>A");
  std::string row;
  for (int x = 0; x < 24; ++x) row += s.ink(x, 5) ? '#' : '.';
  EXPECT_EQ(row, ".###...###...###...###..");
}

TEST_F(TextRendererTest, OddGbkBytesKeepTheirAdvances) {
  struct Case {
    const char* name;
    const char* text;
    int32_t width;
  };
  const Case cases[] = {
      {"a lead byte at the end is one half-width character", "A\x81", 10},
      {"a pair without a glyph keeps its full advance", "\x81\x30" "A", 15},
      {"0xFF starts a pair", "\xFF\xFF" "A", 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Use(Style(10));
    EXPECT_EQ(Width(c.text), c.width);
  }
  // Nothing is drawn for the pair without a glyph; the letter after it is.
  Use(Style(10));
  Surface s(20, 10);
  renderer_.DrawText(s.bytes.data(), 20, 10, 0, 0, "\x81\x30" "A");
  EXPECT_FALSE(s.ink(5, 5));
  EXPECT_TRUE(s.ink(12, 5));
}

TEST_F(TextRendererTest, ParseTagOnOddBodies) {
  struct Case {
    const char* body;
    int answer;
  };
  const Case cases[] = {
      {"bold", 1},          {"BOLD", 1},           {" size=12 ; color=5", 1},
      {"size=12;nosuch=1", 1}, {"nosuch=1;size=12", 0}, {"=", 0},
      {";;;", 0},           {"bold>size=9", 1},    {"//anything at all", 1},
      {"script:go()", 1},   {"size", 1},           {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Use(Style(10));
    EXPECT_EQ(renderer_.ParseTag(c.body, int32_t(std::strlen(c.body))), c.answer);
  }
  EXPECT_EQ(renderer_.ParseTag(nullptr, 5), 0);
  EXPECT_EQ(renderer_.ParseTag("bold", -1), 0);
}

TEST_F(TextRendererTest, TheScriptListKeepsTheLast64) {
  for (int i = 0; i < 200; ++i) {
    const std::string text = "<script:Run(" + std::to_string(i) + ")>A";
    EXPECT_EQ(Width(text), 5);
  }
  ASSERT_EQ(renderer_.scripts().size(), CTextRenderer::kMaxScripts);
  EXPECT_EQ(renderer_.scripts().front(), "script:run(199)");
  EXPECT_EQ(renderer_.script_index(), 0);
  renderer_.CreateGlyphBitmap();
  EXPECT_TRUE(renderer_.scripts().empty());
  EXPECT_EQ(renderer_.script_index(), -1);
}

TEST_F(TextRendererTest, ANewRendererHasTheDefaultColourAndAnEmptyStyle) {
  CTextRenderer fresh;
  TextStyle s;
  fresh.GetMetrics(&s);
  EXPECT_EQ(s.colour, 0xFF7D327Du);
  EXPECT_EQ(s.size, 0);
  EXPECT_EQ(s.face[0], 0);
  EXPECT_TRUE(fresh.HasGlyphBuffer());
  fresh.Lock();
  fresh.Unlock();
  // RecreateFont keeps the double-byte advance equal to the size.
  TextStyle changed = Style(10);
  changed.size = 20;
  fresh.RecreateFont(&changed);
  fresh.GetMetrics(&s);
  EXPECT_EQ(s.full_advance, 20);
}

}  // namespace text_renderer_test
