// The canvas: every pixel it writes is checked.  Lines, rectangles and the
// key colour; the whole-buffer colour operations; pictures drawn plain, in a
// grid, in three parts and stretched; text through a renderer that several
// canvases share; and the buffer's release with and without a paint module.
#include "engine/core/canvas_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_core.h"
#include "engine/core/object_module.h"
#include "platform/glyph_source.h"
#include "tests/support/headless_platform.h"
#include "tests/support/recording_paint_module.h"

namespace canvas_object_test {

constexpr uint32_t kKey = ENGINE_EMPTY_COLOUR;

// Pixel word (blue, green, red, alpha from the low byte up) of an opaque
// COLORREF.
uint32_t Opaque(uint32_t colourref) {
  return (colourref >> 16 & 0xFF) | (colourref & 0xFF00) | (colourref & 0xFF) << 16 | 0xFF000000u;
}

uint32_t At(CCanvasObject& c, int x, int y) {
  uint32_t v;
  std::memcpy(&v, c.GetPixels() + (size_t(y) * c.GetPixelWidth() + x) * 4, 4);
  return v;
}
void Put(CCanvasObject& c, int x, int y, uint32_t v) {
  std::memcpy(c.GetPixels() + (size_t(y) * c.GetPixelWidth() + x) * 4, &v, 4);
}

// '#' for every opaque pixel, row by row.
std::string Map(CCanvasObject& c) {
  std::string s;
  for (int y = 0; y < c.GetPixelHeight(); ++y) {
    for (int x = 0; x < c.GetPixelWidth(); ++x) s += c.GetPixelAlpha(x, y) ? '#' : '.';
    s += '\n';
  }
  return s;
}

// The colour of column 0, row by row: one letter per distinct colour given.
std::string Column(CCanvasObject& c, const std::vector<uint32_t>& colours, bool across = false) {
  std::string s;
  const int n = across ? c.GetPixelWidth() : c.GetPixelHeight();
  for (int i = 0; i < n; ++i) {
    const uint32_t v = across ? At(c, i, 0) : At(c, 0, i);
    char ch = '?';
    for (size_t k = 0; k < colours.size(); ++k)
      if (v == Opaque(colours[k])) ch = char('a' + k);
    if (v >> 24 == 0) ch = '.';
    s += ch;
  }
  return s;
}

// A 32-bit picture of opaque COLORREFs, `w` wide, rows top to bottom.
struct Picture {
  ImageRecord record;
  std::vector<uint8_t> bytes;
  Picture(int w, int h, const std::vector<uint32_t>& colours) : bytes(colours.size() * 4) {
    for (size_t i = 0; i < colours.size(); ++i) {
      const uint32_t v = Opaque(colours[i]);
      std::memcpy(&bytes[i * 4], &v, 4);
    }
    record.width = uint16_t(w);
    record.height = uint16_t(h);
    record.pixels = bytes.data();
    record.size = uint32_t(bytes.size());
    record.transparent = kKey;
    record.frames = uint16_t(colours.size() / size_t(w * h));
    record.flags = IMAGE_FLAG_TRANSPARENT | IMAGE_FLAG_ALPHA;
    record.frames_per_row = 1;
  }
  ImageFrameRecord Frame(int frame = 0) {
    ImageFrameRecord f;
    f.serial = record.serial;
    f.image = &record;
    f.width = record.width;
    f.height = record.height;
    f.frame = frame;
    f.tint = kKey;
    return f;
  }
};

class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::use_box_glyphs_for_test(); }
  // A standalone canvas (no core: it frees its own buffer).
  CCanvasObject& Make(int w, int h, uint32_t fill = kKey) {
    canvases_.push_back(std::make_unique<CCanvasObject>());
    canvases_.back()->Create(w, h, fill, &renderer_);
    canvases_.back()->SetTextColour(0x0000FF, 1.0);
    return *canvases_.back();
  }

  test::HeadlessPlatform platform_;
  CTextRenderer renderer_;
  std::vector<std::unique_ptr<CCanvasObject>> canvases_;
};

TEST_F(CanvasTest, CreateBuildsItsOwnRecordAndFormat) {
  CCanvasObject& c = Make(6, 4, 0x00FF00);
  EXPECT_EQ(c.GetKind(), 3u);
  EXPECT_EQ(c.GetWidth(), 6);
  EXPECT_EQ(c.GetHeight(), 4);
  ImageFrameRecord f;
  c.GetFrameRecord(&f);
  ASSERT_NE(f.image, nullptr);
  EXPECT_EQ(f.serial, 1u);
  EXPECT_EQ(f.image->serial, 1u);
  EXPECT_EQ(f.image->flags & ~IMAGE_FLAG_CHANGED, 9u);
  EXPECT_EQ(f.image->size, 6u * 4 * 4);
  EXPECT_EQ(f.image->pixels, c.GetPixels());
  EXPECT_EQ(f.tint, kKey);
  EXPECT_EQ(c.GetColourKey(), kKey);
  EXPECT_TRUE(f.image->flags & IMAGE_FLAG_CHANGED);
  EXPECT_EQ(At(c, 5, 3), Opaque(0x00FF00));
  TextStyle t;
  c.GetTextFormat(&t);
  EXPECT_EQ(t.size, 2);
  EXPECT_EQ(t.weight, 400);
  EXPECT_EQ(t.alpha, 255u);
  EXPECT_EQ(t.wrap, 1u);
  // A key-coloured canvas starts transparent black.
  EXPECT_EQ(At(Make(2, 2), 1, 1), 0u);
}

TEST_F(CanvasTest, PixelsColoursAndTheKey) {
  CCanvasObject& c = Make(3, 2);
  c.SetPixel(0, 0, 0x123456);
  EXPECT_EQ(At(c, 0, 0), 0xFF563412u);
  EXPECT_EQ(c.GetPixelColour(0, 0), 0x123456u);
  c.SetPixel(1, 0, kKey);  // the key writes a transparent pixel
  EXPECT_EQ(c.GetPixelAlpha(1, 0), 0);
  c.SetPixelAlpha(0, 0, 0.5);
  EXPECT_EQ(c.GetPixelAlpha(0, 0), 127);
  c.SetPixelAlpha(0, 0, 7.0);  // held to the byte
  EXPECT_EQ(c.GetPixelAlpha(0, 0), 255);
  // Outside the buffer: nothing written, 0 read.
  c.SetPixel(3, 0, 0x123456);
  c.SetPixel(-1, 1, 0x123456);
  EXPECT_EQ(Map(c), "#..\n...\n");
  EXPECT_EQ(c.GetPixelColour(-1, 0), 0u);
  EXPECT_EQ(c.GetPixelAlpha(0, 2), 0);

  c.SetFillColour(kKey);
  c.Clear();
  c.SetFillColour(0x00FF00);
  c.FillRect(0, 0, 2, 2);
  c.SetFillColour(kKey);
  c.FillRect(1, 1, 9, 9);  // key fill: transparent
  EXPECT_EQ(Map(c), "##.\n#..\n");
  // A new key makes the pixels already painted in it transparent at once.
  c.SetColourKey(0x00FF00);
  EXPECT_EQ(Map(c), "...\n...\n");
  EXPECT_EQ(c.GetColourKey(), 0x00FF00u);
}

TEST_F(CanvasTest, LinesStepAlongTheMajorAxis) {
  struct Case {
    int x1, y1, x2, y2;
    const char* map;
  } cases[] = {
      {0, 0, 4, 0, "#####.\n......\n......\n......\n"},
      {0, 0, 4, 2, "##....\n..##..\n......\n......\n"},  // the far end is not drawn
      {4, 2, 0, 0, "##....\n..##..\n......\n......\n"},
      {1, 0, 3, 3, ".#....\n.#....\n..#...\n......\n"},  // y major
      {2, -50, 2, 50, "..#...\n..#...\n..#...\n..#...\n"},
      {-100000, 3, 100000, 3, "......\n......\n......\n######\n"},
      {-2000000000, -1000000000, 2000000000, 1000000000, "##....\n..##..\n....##\n......\n"},
  };
  for (const Case& k : cases) {
    CCanvasObject& c = Make(6, 4);
    c.DrawLine(k.x1, k.y1, k.x2, k.y2);
    EXPECT_EQ(Map(c), k.map) << k.x1 << "," << k.y1 << " " << k.x2 << "," << k.y2;
  }
  CCanvasObject& c = Make(2, 1);
  c.DrawLine(0, 0, 1, 0);
  EXPECT_EQ(At(c, 1, 0), Opaque(0x0000FF));  // the text colour
}

TEST_F(CanvasTest, RectanglesAreOrderedAndClamped) {
  struct Case {
    const char* name;
    void (*draw)(CCanvasObject&);
    const char* map;
  } cases[] = {
      {"fill excludes right and bottom", [](CCanvasObject& c) { c.FillRect(0, 0, 2, 2); },
       "##...\n##...\n.....\n.....\n"},
      {"filled rect is inclusive", [](CCanvasObject& c) { c.DrawRect(2, 2, 0, 0, true); },
       "###..\n###..\n###..\n.....\n"},
      {"x1 = x2 draws nothing", [](CCanvasObject& c) { c.DrawRect(1, 0, 1, 3, false); },
       ".....\n.....\n.....\n.....\n"},
      {"clamped to the last row and column",
       [](CCanvasObject& c) { c.DrawRect(2, 1, 100, 100, false); },
       ".....\n..###\n..#.#\n..###\n"},
      {"wholly outside", [](CCanvasObject& c) { c.DrawRect(7, 0, 9, 3, true); },
       ".....\n.....\n.....\n.....\n"},
      {"dotted", [](CCanvasObject& c) { c.DrawDottedRect(0, 0, 4, 3); },
       "#.#.#\n.....\n#...#\n#.#.#\n"},
      {"border", [](CCanvasObject& c) { c.DrawBorder(0x0000FF, 1); },
       "#####\n#...#\n#...#\n#####\n"},
      {"thick border", [](CCanvasObject& c) { c.DrawBorder(0x0000FF, 100); },
       "#####\n#####\n#####\n#####\n"},
      {"dotted border", [](CCanvasObject& c) { c.DrawDottedBorder(0x0000FF); },
       "#.#.#\n.....\n#...#\n#.#.#\n"},
  };
  for (const Case& k : cases) {
    CCanvasObject& c = Make(5, 4);
    c.SetFillColour(0x0000FF);
    k.draw(c);
    EXPECT_EQ(Map(c), k.map) << k.name;
  }
}

TEST_F(CanvasTest, ColourOperationsSkipTransparentPixels) {
  struct Case {
    const char* name;
    void (*run)(CCanvasObject&);
    uint32_t first;
  } cases[] = {
      // Pixel 0 is blue 200, green 100, red 50; a = trunc(127.5) = 127.
      {"tint", [](CCanvasObject& c) { c.TintPixels(0x0000FF, 0.5); },
       0xFF000000u | 151u << 16 | 50u << 8 | 100u},
      {"darken", [](CCanvasObject& c) { c.DarkenPixels(); }, 0xFF000000u | 25u << 16 | 50u << 8 | 100u},
      {"invert", [](CCanvasObject& c) { c.InvertRect(0, 0, 5, 5); },
       0xFF000000u | 205u << 16 | 155u << 8 | 55u},
      {"key", [](CCanvasObject& c) { c.SetColourKey(0xC86432); }, 50u << 16 | 100u << 8 | 200u},
  };
  for (const Case& k : cases) {
    CCanvasObject& c = Make(2, 1);
    Put(c, 0, 0, 0xFF000000u | 50u << 16 | 100u << 8 | 200u);
    Put(c, 1, 0, 0x001E140Au);
    k.run(c);
    EXPECT_EQ(At(c, 0, 0), k.first) << k.name;
    EXPECT_EQ(At(c, 1, 0), 0x001E140Au) << k.name;
  }
}

TEST_F(CanvasTest, MaskTakesTheTransparencyOfAPictureOfTheSameSize) {
  std::vector<uint8_t> mask32 = {1, 1, 1, 0, 1, 1, 1, 255, 1, 1, 1, 255, 1, 1, 1, 255,
                                 1, 1, 1, 255, 1, 1, 1, 0};  // two stacked 3 x 1 frames
  std::vector<uint8_t> indexed = {3, 0, 3, 255, 3, 255};      // index, alpha
  std::vector<uint8_t> palette(12, 0);
  struct Case {
    const char* name;
    uint8_t* pixels;
    uint32_t size, flags;
    uint16_t width, frames;
    int frame;
    const char* map;
  } cases[] = {
      {"32-bit", mask32.data(), 24, IMAGE_FLAG_ALPHA, 3, 2, 0, ".##\n"},
      {"32-bit second frame", mask32.data(), 24, IMAGE_FLAG_ALPHA, 3, 2, 1, "##.\n"},
      {"indexed with alpha", indexed.data(), 6, IMAGE_FLAG_PALETTE | IMAGE_FLAG_ALPHA, 3, 1, 0,
       ".##\n"},
      {"indexed without alpha", indexed.data(), 6, IMAGE_FLAG_PALETTE, 3, 1, 0, "###\n"},
      {"other size", mask32.data(), 24, IMAGE_FLAG_ALPHA, 2, 3, 0, "###\n"},
  };
  for (const Case& k : cases) {
    CCanvasObject& c = Make(3, 1, 0x00FF00);
    ImageRecord r;
    r.width = k.width;
    r.height = 1;
    r.pixels = k.pixels;
    r.size = k.size;
    r.frames = k.frames;
    r.flags = k.flags;
    r.palette = palette.data();
    r.palette_count = 4;
    ImageFrameRecord f;
    f.image = &r;
    f.frame = k.frame;
    c.MaskWithFrame(&f);
    EXPECT_EQ(Map(c), k.map) << k.name;
  }
}

TEST_F(CanvasTest, ScalePixelsRescalesTheBufferButNotTheObject) {
  CCanvasObject& c = Make(2, 1);
  Put(c, 0, 0, Opaque(0x0000FF));
  Put(c, 1, 0, Opaque(0x00FF00));
  c.SetColourKey(0x123456);
  c.ScalePixels(0, 10);
  EXPECT_EQ(c.GetPixelWidth(), 2);
  EXPECT_EQ(c.GetColourKey(), 0x123456u);
  c.ScalePixels(4, 2);
  EXPECT_EQ(c.GetPixelWidth(), 4);
  EXPECT_EQ(c.GetPixelHeight(), 2);
  EXPECT_EQ(c.GetWidth(), 2);  // the object keeps its size
  EXPECT_EQ(c.GetColourKey(), kKey);
  EXPECT_EQ(Column(c, {0x0000FF, 0x00FF00}, true), "aabb");
  ImageFrameRecord f;
  c.GetFrameRecord(&f);
  EXPECT_EQ(f.width, 4);
  EXPECT_EQ(f.image->size, 32u);
}

TEST_F(CanvasTest, DrawImageSizesAndGrids) {
  Picture pic(2, 2, {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF});
  const std::vector<uint32_t> colours = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
  auto rows = [&](CCanvasObject& c) {
    std::string s;
    for (int y = 0; y < c.GetPixelHeight(); ++y) {
      for (int x = 0; x < c.GetPixelWidth(); ++x) {
        char ch = '.';
        for (size_t k = 0; k < colours.size(); ++k)
          if (At(c, x, y) == Opaque(colours[k])) ch = char('a' + k);
        s += ch;
      }
      s += '\n';
    }
    return s;
  };
  struct Case {
    const char* name;
    int x, y, w, h;
    const char* map;
  } cases[] = {
      {"0: the buffer's size", 0, 0, 0, 0, "aabb\naabb\nccdd\nccdd\n"},
      {"negative: the frame's size", 1, 1, -1, -1, "....\n.ab.\n.cd.\n....\n"},
      {"given", 0, 2, 4, -5, "....\n....\naabb\nccdd\n"},
  };
  for (const Case& k : cases) {
    CCanvasObject& c = Make(4, 4);
    ImageFrameRecord f = pic.Frame();
    c.DrawImage(&f, k.x, k.y, k.w, k.h, 0, 1.0);
    EXPECT_EQ(rows(c), k.map) << k.name;
  }
  // A frame record without a picture draws nothing.
  CCanvasObject& empty = Make(2, 2);
  ImageFrameRecord none;
  empty.DrawImage(&none, 0, 0, 0, 0, 0, 1.0);
  empty.DrawImage(nullptr, 0, 0, 0, 0, 0, 1.0);
  EXPECT_EQ(Map(empty), "..\n..\n");

  // Four 1 x 1 frames: stacked, then in a grid of two columns.
  Picture stacked(1, 1, colours);
  Picture grid(1, 1, colours);
  grid.record.frames_per_row = 2;
  for (Picture* p : {&stacked, &grid}) {
    for (int frame = 0; frame < 4; ++frame) {
      CCanvasObject& c = Make(1, 1);
      ImageFrameRecord f = p->Frame(frame);
      c.DrawImage(&f, 0, 0, 0, 0, 0, 1.0);
      EXPECT_EQ(At(c, 0, 0), Opaque(colours[frame])) << frame;
    }
  }
}

TEST_F(CanvasTest, ThreeImagesFillTheHeightOrShareItInHalves) {
  Picture top(1, 3, {0x0000FF, 0x0000FF, 0x0000FF});
  Picture middle(1, 1, {0x00FF00});
  Picture bottom(1, 3, {0xFF0000, 0xFF0000, 0xFF0000});
  const std::vector<uint32_t> colours = {0x0000FF, 0x00FF00, 0xFF0000};
  struct Case {
    int height;
    const char* column;
  } cases[] = {{8, "aaabbccc"}, {6, "aaaccc"}, {5, "aa.cc"}, {4, "aacc"}, {1, "."}};
  for (const Case& k : cases) {
    CCanvasObject& c = Make(2, k.height);
    ImageFrameRecord t = top.Frame(), m = middle.Frame(), b = bottom.Frame();
    c.DrawThreeImages(&t, &m, &b);
    EXPECT_EQ(Column(c, colours), k.column) << k.height;
    EXPECT_EQ(At(c, 1, 0), At(c, 0, 0));  // over the full width
  }
}

TEST_F(CanvasTest, StretchedPicturesKeepTheirCaps) {
  // Rows (columns) a, b, c, d; the extra value moves the caps.
  const std::vector<uint32_t> colours = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
  Picture down(1, 4, colours);
  Picture across(4, 1, colours);
  struct Case {
    int extra, extent;
    const char* line;
  } cases[] = {
      {-1, 6, "abbccd"},  // above the caps: the middle stretched
      {-1, 2, "ad"},      // at the caps
      {-1, 1, "a"},       // below: the second half is empty
      {0, 8, "ab....cd"},  // a cap of half the picture leaves no middle
      {1, 10, "abc....bcd"},
      {0, 3, "abd"},  // odd: the second half ends at the far edge
  };
  for (const Case& k : cases) {
    down.record.extra[1] = uint16_t(int16_t(k.extra));
    across.record.extra[0] = uint16_t(int16_t(k.extra));
    CCanvasObject& v = Make(1, k.extent);
    v.DrawStretchedV(down.Frame());
    EXPECT_EQ(Column(v, colours), k.line) << "down " << k.extra << " " << k.extent;
    CCanvasObject& h = Make(k.extent, 1);
    h.DrawStretchedH(across.Frame());
    EXPECT_EQ(Column(h, colours, true), k.line) << "across " << k.extra << " " << k.extent;
  }
}

// Records the lines that wrapping hands to centring.
class LineProbe : public CCanvasObject {
 public:
  void DrawTextCentred(int32_t cx, int32_t cy, const char* text) override {
    lines.push_back(text);
    centres.push_back(cy);
    CCanvasObject::DrawTextCentred(cx, cy, text);
  }
  std::vector<std::string> lines;
  std::vector<int32_t> centres;
};

TEST_F(CanvasTest, WrappedTextEndsInDotsWithoutSplittingACharacter) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"中文中文中文中文中", {"中文中文", "中文中.."}},
      {"中文中文中文中a中", {"中文中文", "中文..."}},
      {"中文中文中文中abc", {"中文中文", "中文中.."}},
      {"中文中文abc", {"中文中文", "abc"}},  // the last line, nothing left: no dots
  };
  for (const Case& k : cases) {
    LineProbe c;
    c.Create(40, 20, kKey, &renderer_);
    c.SetFont(10, 400, "");
    c.DrawTextWrapped(k.text, 0);
    EXPECT_EQ(c.lines, k.lines) << k.text;
    EXPECT_EQ(c.centres, (std::vector<int32_t>{5, 15})) << k.text;
  }
  // A character wider than the line never fits: nothing, and no endless loop.
  LineProbe narrow;
  narrow.Create(4, 20, kKey, &renderer_);
  narrow.SetFont(10, 400, "");
  narrow.DrawTextWrapped("中", 0);
  EXPECT_TRUE(narrow.lines.empty());
}

TEST_F(CanvasTest, TextUsesItsOwnFormatOnASharedRenderer) {
  TextStyle own{};
  own.size = 14;
  own.colour = 0x00FF00;
  own.weight = 700;
  own.alpha = 255;
  renderer_.RecreateFont(&own);

  CCanvasObject& a = Make(40, 20);
  a.SetFont(10, 400, "");
  a.SetTextColour(0xFF0000, 1.0);
  a.DrawText(2, 3, "ab");
  TextStyle after;
  renderer_.GetMetrics(&after);
  EXPECT_EQ(after.size, 14);
  EXPECT_EQ(after.colour, 0x00FF00u);
  EXPECT_EQ(after.weight, 700);

  // The same text straight through the renderer in the canvas's format.
  std::vector<uint8_t> expect(40 * 20 * 4, 0);
  TextStyle format;
  a.GetTextFormat(&format);
  renderer_.RecreateFont(&format);
  renderer_.DrawText(expect.data(), 40, 20, 2, 3, "ab");
  renderer_.RecreateFont(&own);
  EXPECT_EQ(std::memcmp(expect.data(), a.GetPixels(), expect.size()), 0);
  EXPECT_EQ(At(a, 3, 4), Opaque(0xFF0000));  // inside the first box

  // Centred by the estimate: "ab" at size 10 is 10 wide, so it starts at
  // (cx - 5, cy - 5).
  CCanvasObject& b = Make(40, 20);
  b.SetFont(10, 400, "");
  b.SetTextColour(0xFF0000, 1.0);
  b.DrawTextCentred(7, 8, "ab");
  EXPECT_EQ(std::memcmp(a.GetPixels(), b.GetPixels(), expect.size()), 0);
  EXPECT_EQ(b.EstimateTextWidth("中a"), 10 + 5);
  b.SetSpacing(2, -1);
  EXPECT_EQ(b.EstimateTextWidth("中a"), 14 + 7);

  EXPECT_GT(b.MeasureTextHeight("ab", 40), 0);
  renderer_.GetMetrics(&after);
  EXPECT_EQ(after.size, 14);
}

TEST_F(CanvasTest, FittedTextAdoptsTheFittedFormat) {
  CCanvasObject& c = Make(80, 30);
  TextStyle before;
  c.GetTextFormat(&before);
  c.DrawTextFitted("abcd", 0, 0, 0);
  TextStyle fitted = before;
  char caption[] = "abcd";
  const TextOrigin origin = FitTextToBox(80, 30, caption, &fitted, 0, 0, 0);
  TextStyle now;
  c.GetTextFormat(&now);
  EXPECT_EQ(std::memcmp(&now, &fitted, sizeof now), 0);
  EXPECT_NE(now.size, before.size);

  CCanvasObject& d = Make(80, 30);
  d.SetTextFormat(&fitted);
  d.DrawText(origin.x, origin.y, "abcd");
  EXPECT_EQ(std::memcmp(c.GetPixels(), d.GetPixels(), 80 * 30 * 4), 0);

  // A text beyond 255 bytes is cut on a character boundary, not overflowed.
  std::string long_text(300, 'x');
  for (size_t i = 1; i < long_text.size(); i += 2) long_text.replace(i - 1, 2, "中");
  c.DrawTextFitted(long_text.c_str(), 12, 2, 2);
}

TEST_F(CanvasTest, FaceNamesAreCutOnACharacterBoundary) {
  CCanvasObject& c = Make(4, 4);
  const std::string face = "中文中文中文中文中文中文中文中文中文中文";  // 40 bytes
  c.SetFont(12, 700, face.c_str());
  TextStyle t;
  c.GetTextFormat(&t);
  EXPECT_EQ(std::string(t.face), face.substr(0, 30));
  TextStyle in{};
  std::memcpy(in.face, face.data(), 32);  // no terminator
  c.SetTextFormat(&in);
  c.GetTextFormat(&t);
  EXPECT_EQ(std::string(t.face), face.substr(0, 30));
  c.SetFont(12, 700, "abc");
  c.GetTextFormat(&t);
  EXPECT_STREQ(t.face, "abc");
}

// Canvases made by the object module, released with and without a paint
// module to hand their pictures to.
// A canvas cleared to transparent is known to draw nothing, so the paint
// module passes over it; whatever writes a pixel afterwards, through the
// canvas or through its raw pixels, makes it drawn again.
TEST_F(CanvasTest, OnlyACanvasClearedToTransparentIsKnownBlank) {
  CCanvasObject& opaque = Make(8, 6, 0x00FF00);
  EXPECT_FALSE(opaque.GetImage()->IsKnownBlank());
  const std::pair<const char*, std::function<void(CCanvasObject&)>> writers[] = {
      {"text", [](CCanvasObject& c) { c.SetFont(6, 400, ""); c.DrawText(0, 0, "ab"); }},
      {"pixel", [](CCanvasObject& c) { c.SetPixel(1, 1, 0x0000FF); }},
      {"pixel alpha", [](CCanvasObject& c) { c.SetPixelAlpha(1, 1, 1.0); }},
      {"raw pixels", [](CCanvasObject& c) { c.GetPixels()[3] = 0xFF; }},
      {"rectangle", [](CCanvasObject& c) { c.DrawRect(0, 0, 2, 2, true); }},
      {"rescaled", [](CCanvasObject& c) { c.ScalePixels(4, 3); }},
  };
  for (const auto& [name, write] : writers) {
    CCanvasObject& c = Make(8, 6);
    EXPECT_TRUE(c.GetImage()->IsKnownBlank()) << name;
    write(c);
    EXPECT_FALSE(c.GetImage()->IsKnownBlank()) << name;
    c.Clear();
    EXPECT_TRUE(c.GetImage()->IsKnownBlank()) << name;
    // Clearing a canvas known blank writes nothing, so what was written must
    // be gone after the first clear and stay gone after another.
    c.Clear();
    for (int32_t y = 0; y < c.GetPixelHeight(); ++y)
      for (int32_t x = 0; x < c.GetPixelWidth(); ++x)
        ASSERT_EQ(c.GetPixelAlpha(x, y), 0) << name << " at " << x << "," << y;
  }
}

// A canvas filled with a colour covers what lies below it; whatever may write
// a transparent pixel afterwards makes that unknown until it is looked at
// again (the paint module passes over what such a canvas covers).
TEST_F(CanvasTest, AFilledCanvasCoversUntilATransparentPixelIsWritten) {
  const std::pair<const char*, std::function<void(CCanvasObject&)>> writers[] = {
      {"pixel alpha", [](CCanvasObject& c) { c.SetPixelAlpha(1, 1, 0.0); }},
      {"raw pixels", [](CCanvasObject& c) { c.GetPixels()[4 * 9 + 3] = 0; }},
      {"keyed pixel", [](CCanvasObject& c) { c.SetPixel(1, 1, kKey); }},
      {"cleared to the key", [](CCanvasObject& c) { c.SetFillColour(kKey); c.Clear(); }},
  };
  for (const auto& [name, write] : writers) {
    CCanvasObject& c = Make(8, 6, 0x00FF00);
    c.SetColourKey(kKey);
    CImageHolder* image = c.GetImage();
    EXPECT_TRUE(image->CoversWhole(0, 0, 8, 6)) << name;
    EXPECT_TRUE(image->CoversWhole(0, 0, 8, 6)) << name;  // the answer kept
    write(c);
    EXPECT_FALSE(image->CoversWhole(0, 0, 8, 6)) << name;
    EXPECT_FALSE(image->IsKnownOpaque()) << name;
  }
  // Cleared to the key: nothing of it covers anything.
  EXPECT_FALSE(Make(8, 6).GetImage()->CoversWhole(0, 0, 1, 1));
}

TEST(CanvasModule, CreateCanvasSharesTheRendererAndReleasesTheBuffer) {
  test::HeadlessPlatform platform;
  for (bool with_paint : {false, true}) {
    GameCore core;
    auto* paint = new test::RecordingPaintModule;
    if (with_paint) {
      ASSERT_EQ(core.LoadModule(paint, 1, 0), ORVALIS_RETURN_SUCCESS);
    } else {
      delete paint;
      paint = nullptr;
    }
    auto* module = new CObjectModule;
    ASSERT_EQ(core.LoadModule(module, 1, 0), ORVALIS_RETURN_SUCCESS);
    ASSERT_NE(module->GetTextRenderer(), nullptr);
    CCanvasObject* a = module->CreateCanvas(8, 6, 0x00FF00, nullptr);
    CCanvasObject* b = module->CreateCanvas(3, 2, kKey, a);
    EXPECT_EQ(module->FindById(a->GetId()), a);
    EXPECT_EQ(a->GetPixelColour(7, 5), 0x00FF00u);
    a->SetFont(4, 400, "");
    EXPECT_GT(a->MeasureTextHeight("x", 8), 0);  // it was given the module's renderer
    module->RemoveObject(b->GetId());
    if (paint) {
      EXPECT_EQ(paint->freed_images, 1);
    }
    // `a` goes with the module; under ASan either way leaks nothing.
  }
}

}  // namespace canvas_object_test
