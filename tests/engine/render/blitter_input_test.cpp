// Requests and pictures the blitter must refuse or cut: each draws nothing
// or only what lies inside, and the guard words around the destination stay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>

#include "fuzz/blit_fuzz_input.h"
#include "tests/engine/render/blit_fixtures.h"
#include "tests/support/temp_folder.h"

namespace blitter_input_test {

using namespace blit_test;

// Feeds BlitSurface requests, pictures and source rectangles at or past the edge of what it
// accepts, and compares a small canvas with the exact pixels expected. A test builds a picture, a
// request and a canvas of known background, takes the record and the surface from them for the
// call, and then checks the canvas, so a stray write shows as a changed pixel. Tables hold the
// cases that differ only in their values. The last test does no drawing: it ties the seeds built
// by FuzzSeeds to the encoded files stored in the source tree.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// One refused call. The defaults describe a good 2 x 2 blit, so a row states only what it breaks:
// spoil changes the picture or the request, while the source rectangle and alpha go straight to
// BlitSurface. A null spoil leaves both objects good.
struct BadCase {
  const char* name;
  std::function<void(Picture&, BlitRequest&)> spoil;
  int32_t src_x = 0, src_y = 0, src_w = 2, src_h = 2;
  double alpha = 1;
};

TEST(BlitterInput, BadRequestsDrawNothing) {
  // The good picture is 2 x 2 at four bytes a pixel, 16 bytes: cut to 15, its last pixel is one
  // byte short, and a claim of two frames asks for 32.
  const BadCase cases[] = {
      {"zero source width", nullptr, 0, 0, 0, 2},
      {"zero source height (would read row -1)", nullptr, 0, 0, 2, 0},
      {"origin past the picture", nullptr, 2, 0, 2, 2},
      {"origin below the strip", nullptr, 0, 2, 2, 2},
      {"negative size", nullptr, 0, 0, -2, 2},
      {"NaN angle", [](Picture&, BlitRequest& r) { r.angle = kNaN; }},
      {"infinite angle", [](Picture&, BlitRequest& r) { r.angle = -kInf; }},
      {"NaN alpha", nullptr, 0, 0, 2, 2, kNaN},
      {"infinite alpha", nullptr, 0, 0, 2, 2, kInf},
      {"scaled wider than 16384", [](Picture&, BlitRequest& r) { r.width = 16385; }},
      {"scaled taller than 16384",
       [](Picture&, BlitRequest& r) {
         r.height = 16385;
         r.width = 1;
       }},
      {"scaled to width 0", [](Picture&, BlitRequest& r) { r.width = 0; }},
      {"scaled to a negative height", [](Picture&, BlitRequest& r) { r.height = -3; }},
      {"pixels shorter than the record says", [](Picture& p, BlitRequest&) { p.pixels.resize(15); }},
      {"more frames than pixels", [](Picture& p, BlitRequest&) { p.frames = 2; }},
      {"no pixels", [](Picture& p, BlitRequest&) { p.pixels.clear(); }},
      {"far-off centre", [](Picture&, BlitRequest& r) { r.x = kMax; r.y = kMin; }},
      {"far-off turned centre",
       [](Picture&, BlitRequest& r) {
         // Taking half the picture's extent off kMin leaves the range of int32_t; a wrapped result
         // could land anywhere, even on the canvas.
         r.x = kMin;
         r.angle = 45;
       }},
      {"huge unscaled request",
       [](Picture&, BlitRequest& r) {
         // The source width and height passed for this row are kMax too, so the request counts as
         // unscaled and the limit of 16384 on scaled sizes does not apply to it.
         r.x = kMin;
         r.width = kMax;
         r.height = kMax;
       },
       0, 0, kMax, kMax},
      {"clip rectangle moved far off",
       [](Picture&, BlitRequest& r) {
         // Whichever way scene_x shifts the clip rectangle, one edge leaves 32 bits: kMax + kMax
         // on the right, or kMin - kMax on the left.
         r.flags = BLIT_FLAG_CLIP;
         r.scene_x = kMax;
         r.x = kMin;
         r.clip = RECT{kMin, kMin, kMax, kMax};
       }},
  };
  for (const BadCase& c : cases) {
    // Picture, request and canvas are built anew for each row, and the record is taken only after
    // spoil has run, so it describes the spoiled picture.
    Picture p = LetterPicture(2, 2, IMAGE_FLAG_TRANSPARENT);
    BlitRequest request = Request(2, 2, 2, 2);
    if (c.spoil) c.spoil(p, request);
    Canvas canvas(4, 4, 0);
    BlitSurface(canvas.info(), &request, p.record(), c.src_x, c.src_y, c.src_w, c.src_h, c.alpha,
                BLIT_NO_TINT);
    ExpectCanvas(canvas, 0, {}, c.name);
  }
}

TEST(BlitterInput, NoDestinationIsNoDrawing) {
  const Picture p = LetterPicture(2, 2, 0);
  BlitRequest request = Request(2, 2, 2, 2);
  // No canvas stands behind this call, so returning from it is the whole check; the two calls
  // below share one canvas, which must keep its background.
  BlitSurface(SurfaceInfo{}, &request, p.record(), 0, 0, 2, 2, 1, BLIT_NO_TINT);
  Canvas canvas(4, 4, 0);
  // The copy still refers to the canvas's pixels, so the zero height alone has to stop the
  // drawing.
  SurfaceInfo flat = canvas.info();
  flat.height = 0;
  BlitSurface(flat, &request, p.record(), 0, 0, 2, 2, 1, BLIT_NO_TINT);
  BlitSurface(canvas.info(), nullptr, p.record(), 0, 0, 2, 2, 1, BLIT_NO_TINT);
  ExpectCanvas(canvas, 0, {}, "no destination");
}

// A negative origin (a negative frame index gives one) is cut like the far
// edges: the rest of the rectangle is drawn from the box's corner.
TEST(BlitterInput, NegativeSourceOriginIsCut) {
  const Picture p = LetterPicture(2, 2, IMAGE_FLAG_TRANSPARENT);
  Canvas canvas(4, 4, 0);
  BlitRequest request = Request(2, 2, 2, 2);
  // Columns -1 and 0 are asked for. Only column 0, a and c, exists, and it lands in column 1,
  // where the box of a 2 x 2 picture centred on (2, 2) begins.
  BlitSurface(canvas.info(), &request, p.record(), -1, 0, 2, 2, 1, BLIT_NO_TINT);
  ExpectLetters(canvas, {"....", ".a..", ".c..", "...."}, "x -1");
  Canvas upper(4, 4, 0);
  // Rows -2 and -1 both lie above the picture, so nothing is left to draw.
  BlitSurface(upper.info(), &request, p.record(), 0, -2, 2, 2, 1, BLIT_NO_TINT);
  ExpectLetters(upper, {"....", "....", "....", "...."}, "y -2");
}

// Indices at or past the palette's count are the transparent index in every
// indexed path; the smooth paths, which draw the transparent index, draw
// them as nothing (alpha 0).
TEST(BlitterInput, IndicesPastThePaletteAreTransparent) {
  Picture p;
  p.width = 2;
  p.height = 2;
  p.flags = IMAGE_FLAG_PALETTE | IMAGE_FLAG_TRANSPARENT;
  p.palette = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};  // two entries
  // Index 1 comes out as 0xFF405060 and index 0 as 0xFF102030; 2 is the first index past the
  // palette and 255 the largest a byte holds.
  p.pixels = {1, 2, 255, 0};
  for (uint32_t flags : {0u, BLIT_FLAG_INVERT}) {
    Canvas canvas(4, 4, 0xFF000000);
    BlitRequest request = Request(2, 2, 2, 2, 0, flags);
    BlitSurface(canvas.info(), &request, p.record(), 0, 0, 2, 2, 1, BLIT_NO_TINT);
    const uint32_t first = flags ? 0xFFFFFFFF : 0xFF405060, last = flags ? 0xFFFFFFFF : 0xFF102030;
    ExpectCanvas(canvas, 0xFF000000, {{{1, 1}, first}, {{2, 2}, last}}, "palette of two");
  }
  p.flags = IMAGE_FLAG_PALETTE | IMAGE_FLAG_ALPHA;
  // Index and alpha pairs. The two indices past the palette carry alpha 0xFF as well, so their
  // alpha byte cannot be what hides them.
  p.pixels = {1, 0xFF, 2, 0xFF, 255, 0xFF, 0, 0xFF};
  struct Case {
    double angle;
    uint32_t flags;
    std::vector<std::pair<std::pair<int, int>, uint32_t>> drawn;
  };
  // Turned by 90 degrees, the source shows only its right column, on the lower row: index 2, which
  // leaves no mark, at (1, 2) and index 0 at (2, 2). The smooth path brings full alpha out as 254,
  // hence 0xFE.
  const Case cases[] = {
      {0, 0, {{{1, 1}, 0xFF405060}, {{2, 2}, 0xFF102030}}},
      {90, 0, {{{2, 2}, 0xFF102030}}},
      {90, BLIT_FLAG_SMOOTH_ROTATE, {{{2, 2}, 0xFE102030}}},
  };
  for (const Case& c : cases) {
    Canvas canvas(4, 4, 0);
    BlitRequest request = Request(2, 2, 2, 2, c.angle, c.flags);
    BlitSurface(canvas.info(), &request, p.record(), 0, 0, 2, 2, 1, BLIT_NO_TINT);
    ExpectCanvas(canvas, 0, c.drawn, "alpha palette of two at " + std::to_string(c.angle));
  }
}

// A finite angle too large to be multiplied by pi turns as its remainder
// of a full turn on every turned path, rather than through a sine of
// infinity (not a number, whose conversion to an integer is undefined).
TEST(BlitterInput, AHugeAngleTurnsAsItsRemainder) {
  // Times pi this is about 3.1e308, past the largest double (about 1.8e308), so the product would
  // be infinity. fmod is exact, so the remainder is the same direction.
  const double huge = 1e308;
  const double same = std::fmod(huge, 360.0);
  for (uint32_t image_flags : {0u, uint32_t(IMAGE_FLAG_ALPHA)}) {
    for (uint32_t flags : {0u, uint32_t(BLIT_FLAG_SMOOTH_ROTATE)}) {
      Picture p = LetterPicture(3, 3, image_flags);
      Canvas turned(8, 8, 0), expected(8, 8, 0);
      BlitRequest a = Request(4, 4, 3, 3, huge, flags);
      BlitRequest b = Request(4, 4, 3, 3, same, flags);
      BlitSurface(turned.info(), &a, p.record(), 0, 0, 3, 3, 1, BLIT_NO_TINT);
      BlitSurface(expected.info(), &b, p.record(), 0, 0, 3, 3, 1, BLIT_NO_TINT);
      EXPECT_EQ(Letters(turned), Letters(expected)) << image_flags << " " << flags;
      EXPECT_TRUE(turned.guards_intact());
    }
  }
}

// Steps of pictures wider than 32768 pixels overflow 32 bits; they are
// computed in 64.
TEST(BlitterInput, WidePictureScalesWithoutOverflow) {
  std::vector<uint32_t> row(40000);
  // A colour is its column plus one, so each drawn pixel tells which column was read.
  for (uint32_t i = 0; i < row.size(); ++i) row[i] = 0xFF000000u | (i + 1);
  const Picture p = Picture32(40000, 1, row);
  for (uint32_t flags : {0u, BLIT_FLAG_SMOOTH_SCALE}) {
    Canvas canvas(3, 1, 0);
    // Centred on 2, a picture 3 wide starts at column 0 and fills the canvas. Its outer pixels
    // read the first and last columns, so the middle one falls at 39999 / 2 = 19999.5, where the
    // two filters part.
    BlitRequest request = Request(2, 1, 3, 1, 0, flags);
    BlitSurface(canvas.info(), &request, p.record(), 0, 0, 40000, 1, 1, BLIT_NO_TINT);
    // Nearest rounds to column 20000, bilinear truncates to 19999.
    ExpectCanvas(canvas, 0,
                 {{{0, 0}, 0xFF000001}, {{1, 0}, 0xFF000000u | (flags ? 20000 : 20001)},
                  {{2, 0}, 0xFF000000u | 40000}},
                 flags ? "wide, bilinear" : "wide, nearest");
  }
}

// The fuzz target's seeds: one picture of each kind through the main paths.
std::vector<std::pair<std::string, BlitFuzzInput>> FuzzSeeds() {
  // Builds a 3 x 2 picture of two frames stored one below the other, four rows in all, which is
  // why the source rectangle starts at row 2. The bytes follow a fixed formula, because the stored
  // corpus must match them exactly.
  auto base = [](uint8_t flags, uint8_t bytes_per_pixel) {
    BlitFuzzInput in;
    in.image_flags = flags;
    in.width = 3;
    in.height = 2;
    in.frames = 2;
    in.transparent = 0;
    in.x = in.scene_x = 8;
    in.y = in.scene_y = 8;
    in.width_drawn = 3;
    in.height_drawn = 2;
    in.src[2] = 3;
    in.src[3] = 2;
    in.src[1] = 2;  // the second frame
    for (int i = 0; i < 3 * 4 * bytes_per_pixel; ++i) in.pixels.push_back(uint8_t(i * 37 + 128));
    if (flags & IMAGE_FLAG_PALETTE) {
      in.palette_count = 4;
      for (int i = 0; i < 12; ++i) in.palette.push_back(uint8_t(i * 21));
    }
    return in;
  };
  std::vector<std::pair<std::string, BlitFuzzInput>> seeds;
  BlitFuzzInput in = base(0, 4);
  seeds.push_back({"copy", in});
  in = base(IMAGE_FLAG_TRANSPARENT, 4);
  // A mask ignores its tint at full alpha, so the tint needs a partial alpha to matter.
  in.alpha = 0.5;
  in.tint = 0x80000000;
  seeds.push_back({"mask_tinted", in});
  in = base(IMAGE_FLAG_TRANSPARENT | IMAGE_FLAG_ALPHA, 4);
  in.flags = BLIT_FLAG_OVER_OPAQUE;
  seeds.push_back({"alpha_over_opaque", in});
  // Goes on from the previous seed rather than from base: the picture stays, and the drawing flags
  // are replaced, not added to.
  in.flags = BLIT_FLAG_SMOOTH_ROTATE;
  in.angle = 33;
  seeds.push_back({"alpha_smooth_turned", in});
  in = base(IMAGE_FLAG_TRANSPARENT, 4);
  in.flags = BLIT_FLAG_INVERT | BLIT_FLAG_CLIP;
  in.clip[0] = 6;
  in.clip[1] = 6;
  in.clip[2] = 9;
  in.clip[3] = 9;
  seeds.push_back({"invert_clipped", in});
  in = base(0, 4);
  in.flags = BLIT_FLAG_SMOOTH_SCALE;
  in.width_drawn = 7;
  in.height_drawn = 5;
  seeds.push_back({"bilinear_scaled", in});
  in = base(IMAGE_FLAG_PALETTE | IMAGE_FLAG_TRANSPARENT, 1);
  in.angle = 90;
  seeds.push_back({"indexed_turned", in});
  in = base(IMAGE_FLAG_PALETTE | IMAGE_FLAG_ALPHA, 2);
  in.width_drawn = 5;
  in.height_drawn = 5;
  seeds.push_back({"indexed_alpha_scaled", in});
  in = base(IMAGE_FLAG_PALETTE | IMAGE_FLAG_ALPHA, 2);
  in.angle = -20;
  in.flags = BLIT_FLAG_SMOOTH_ROTATE;
  in.alpha = 0.75;
  seeds.push_back({"indexed_alpha_smooth_turned", in});
  return seeds;
}

// Writes the seed corpus when TAVREL_WRITE_CORPUS names its folder;
// otherwise checks that the stored seeds are still these.
TEST(BlitterInput, FuzzSeedCorpus) {
  const auto seeds = FuzzSeeds();
  // Writing does not end the test: the comparison below still runs, and needs TAVREL_SOURCE_DIR
  // set as well.
  if (const char* write_to = std::getenv("TAVREL_WRITE_CORPUS")) {
    for (const auto& [name, in] : seeds) {
      const std::vector<uint8_t> bytes = blit_fuzz::Encode(in);
      test::write_text(std::string(write_to) + "/" + name, std::string(bytes.begin(), bytes.end()));
    }
  }
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  // Has to stop the test here, since building a std::string from a null pointer is undefined.
  ASSERT_NE(source, nullptr);
  for (const auto& [name, in] : seeds) {
    const std::string stored =
        test::read_text(std::string(source) + "/fuzz/corpus/blitter/" + name);
    const std::vector<uint8_t> bytes = blit_fuzz::Encode(in);
    // The whole encoding is compared, so a change to a seed or to Encode fails here until the
    // corpus is written again.
    EXPECT_EQ(stored, std::string(bytes.begin(), bytes.end())) << name;
    BlitFuzzInput back;
    EXPECT_TRUE(blit_fuzz::Decode(bytes.data(), bytes.size(), &back));
    EXPECT_EQ(back.pixels, in.pixels);
    EXPECT_EQ(back.palette, in.palette);
  }
}

}  // namespace blitter_input_test
