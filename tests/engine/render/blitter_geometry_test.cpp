// Where the blitter puts pixels: turning, scaling, clipping, frames of a
// strip, the destination box and its cached radius.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/engine_log.h"
#include "engine/render/blit_kernels.h"
#include "engine/render/blit_paths.h"
#include "tests/engine/render/blit_fixtures.h"
#include "tests/support/headless_platform.h"
#include "tests/support/temp_folder.h"

namespace blitter_geometry_test {

using namespace blit_test;

struct TurnCase {
  uint16_t width, height;
  double angle;
  std::vector<std::string> want;
};

// A mask picture (opaque pixels) centred at (4, 4) of an 8 x 8 destination.
// The mapping loses columns at these small sizes, and 90.0000001 degrees
// takes a truncated sine (1023) where 90 takes the exact 1024.
const TurnCase kTurnCases[] = {
    {4, 2, 0, {"........", "........", "........", "..abcd..", "..efgh..", "........", "........", "........"}},
    {4, 2, 90, {"........", "........", "........", "...dh...", "...cg...", "...bf...", "........", "........"}},
    {4, 2, 90.0000001, {"........", "........", "..dhh...", "..cgg...", "..cgg...", "..bff...", "........", "........"}},
    {4, 2, 180, {"........", "........", "........", "........", "...hgf..", "...dcb..", "........", "........"}},
    {4, 2, 270, {"........", "........", "....ea..", "....fb..", "....gc..", "....hd..", "........", "........"}},
    {4, 2, 45, {"........", "........", "....d...", "...cgh..", "..afg...", "...e....", "........", "........"}},
    {3, 3, 0, {"........", "........", "..abc...", "..def...", "..ghi...", "........", "........", "........"}},
    {3, 3, 90, {"........", "........", "........", "........", "..cfi...", "..beh...", "........", "........"}},
    {3, 3, 90.0000001, {"........", "........", "........", "..fii...", "..fii...", "..ehh...", "........", "........"}},
    {3, 3, 180, {"........", "........", "........", "........", "....ih..", "....fe..", "........", "........"}},
    {3, 3, 270, {"........", "........", "....gd..", "....he..", "....if..", "........", "........", "........"}},
    {3, 3, 45, {"........", "........", "..cc....", "..bfi...", "..dhi...", "...g....", "........", "........"}},
};

TEST(BlitterGeometry, TurnsByTheFixedPointMapping) {
  for (const TurnCase& c : kTurnCases) {
    const Picture p = LetterPicture(c.width, c.height, IMAGE_FLAG_TRANSPARENT);
    Canvas canvas(8, 8, 0);
    BlitRequest request = Request(4, 4, c.width, c.height, c.angle);
    BlitSurface(canvas.info(), &request, p.record(), 0, 0, c.width, c.height, 1, BLIT_NO_TINT);
    ExpectLetters(canvas, c.want,
                  std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                      std::to_string(c.angle));
  }
}

// Below one degree a mask counts as unturned and lies at the turned box's
// corner; a per-pixel-alpha picture compares the angle with 0 exactly and
// turns.  The inverting path turns even at 0, centred like the others.
TEST(BlitterGeometry, SmallAnglesAndTheInvertingSquare) {
  const Picture mask = LetterPicture(4, 2, IMAGE_FLAG_TRANSPARENT);
  Canvas canvas(8, 8, 0);
  BlitRequest request = Request(4, 4, 4, 2, 0.4);
  BlitSurface(canvas.info(), &request, mask.record(), 0, 0, 4, 2, 1, BLIT_NO_TINT);
  ExpectLetters(canvas, {"........", "........", "..abcd..", "..efgh..", "........", "........", "........", "........"},
                "mask at 0.4");

  const Picture alpha = LetterPicture(4, 2, IMAGE_FLAG_TRANSPARENT | IMAGE_FLAG_ALPHA);
  Canvas turned(8, 8, 0);
  request = Request(4, 4, 4, 2, 0.4);
  BlitSurface(turned.info(), &request, alpha.record(), 0, 0, 4, 2, 1, BLIT_NO_TINT);
  ExpectLetters(turned, {"........", "........", "....cd..", "..abgh..", "..efg...", "........", "........", "........"},
                "alpha picture at 0.4");

  Canvas inverted(8, 8, 0xFF000000);
  request = Request(4, 4, 4, 2, 0, BLIT_FLAG_INVERT);
  BlitSurface(inverted.info(), &request, mask.record(), 0, 0, 4, 2, 1, BLIT_NO_TINT);
  std::vector<std::pair<std::pair<int, int>, uint32_t>> drawn;
  for (int y = 3; y < 5; ++y)
    for (int x = 2; x < 6; ++x) drawn.push_back({{x, y}, 0xFFFFFFFF});
  ExpectCanvas(inverted, 0xFF000000, drawn, "inverted at 0");
}

TEST(BlitterGeometry, NearestScalingSamplesRoundedSteps) {
  struct Case {
    const char* name;
    uint16_t width, height;
    int32_t to_w, to_h;
    uint32_t flags;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"10 to 4 samples columns 0, 3, 6, 9", 10, 1, 4, 1, 0, {"adgj"}},
      {"the same, smooth, on the edge row", 10, 1, 4, 1, BLIT_FLAG_SMOOTH_SCALE, {"adgj"}},
      {"1 to 5 repeats column 0", 1, 2, 5, 2, 0, {"aaaaa", "bbbbb"}},
      {"2 x 2 to 4 x 3 rounds row 1 up", 2, 2, 4, 3, 0, {"aabb", "ccdd", "ccdd"}},
  };
  for (const Case& c : cases) {
    const Picture p = LetterPicture(c.width, c.height, 0);
    Canvas canvas(c.to_w, c.to_h, 0);
    // The box's corner is (0, 0) for a centre of half the size, rounded up.
    BlitRequest request = Request((c.to_w + 1) / 2, (c.to_h + 1) / 2, c.to_w, c.to_h, 0, c.flags);
    BlitSurface(canvas.info(), &request, p.record(), 0, 0, c.width, c.height, 1, BLIT_NO_TINT);
    ExpectLetters(canvas, c.want, c.name);
  }
}

TEST(BlitterGeometry, ScaleFunctionsOfTheirOwn) {
  // 32-bit: rounded steps from first to last; indexed: truncating steps over
  // the whole width.
  std::vector<uint32_t> row(10);
  for (uint32_t i = 0; i < 10; ++i) row[i] = i;
  auto scaled = ScaleRectNearest32(reinterpret_cast<const uint8_t*>(row.data()), 10, 1, 0, 0, 10,
                                   1, 4, 1);
  ASSERT_TRUE(scaled);
  uint32_t got[4];
  std::memcpy(got, scaled.get(), sizeof got);
  EXPECT_EQ(std::vector<uint32_t>(got, got + 4), (std::vector<uint32_t>{0, 3, 6, 9}));

  const uint8_t indices[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  auto cells = ScaleRectNearest(indices, 10, 1, 0, 0, 10, 1, 4, 1, IMAGE_FLAG_PALETTE);
  ASSERT_TRUE(cells);
  EXPECT_EQ(std::vector<uint8_t>(cells.get(), cells.get() + 4), (std::vector<uint8_t>{0, 2, 5, 7}));
  const uint8_t pairs[8] = {1, 0x10, 2, 0x20, 3, 0x30, 4, 0x40};
  cells = ScaleRectNearest(pairs, 4, 1, 1, 0, 3, 1, 2, 1, IMAGE_FLAG_PALETTE | IMAGE_FLAG_ALPHA);
  ASSERT_TRUE(cells);
  EXPECT_EQ(std::vector<uint8_t>(cells.get(), cells.get() + 4),
            (std::vector<uint8_t>{2, 0x20, 3, 0x30}));

  // No size, or a rectangle outside the pixels: nothing.
  EXPECT_FALSE(ScaleRectNearest32(reinterpret_cast<const uint8_t*>(row.data()), 10, 1, 0, 0, 10,
                                  1, 0, 1));
  EXPECT_FALSE(ScaleRectNearest32(reinterpret_cast<const uint8_t*>(row.data()), 10, 1, 5, 0, 6,
                                  1, 4, 1));
  EXPECT_FALSE(ScaleRectNearest(indices, 10, 1, -1, 0, 4, 1, 4, 1, IMAGE_FLAG_PALETTE));
}

// Bilinear scaling of 3 x 3 to 5 x 5 in half steps: the rectangle's first and
// last rows and columns take the nearest (truncated) pixel, the inner ones
// mix four neighbours.
TEST(BlitterGeometry, BilinearScalingInsideAndOnTheEdges) {
  auto P = [](uint32_t x, uint32_t y) { return 0xFF000000u | (y * 0x40) << 8 | x * 0x40; };
  std::vector<uint32_t> px;
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 3; ++x) px.push_back(P(x, y));
  const Picture p = Picture32(3, 3, px);
  Canvas canvas(5, 5, 0);
  BlitRequest request = Request(3, 3, 5, 5, 0, BLIT_FLAG_SMOOTH_SCALE);
  BlitSurface(canvas.info(), &request, p.record(), 0, 0, 3, 3, 1, BLIT_NO_TINT);
  const uint32_t want[5][5] = {
      {P(0, 0), P(0, 0), P(1, 0), P(1, 0), P(2, 0)},
      {P(0, 0), P(0, 0), P(1, 0), P(1, 0), P(2, 0)},
      {P(0, 1), P(0, 1), P(1, 1), 0xFF004060, P(2, 1)},
      {P(0, 1), P(0, 1), 0xFF006040, 0xFF006060, P(2, 1)},
      {P(0, 2), P(0, 2), P(1, 2), P(1, 2), P(2, 2)},
  };
  std::vector<std::pair<std::pair<int, int>, uint32_t>> drawn;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) drawn.push_back({{x, y}, want[y][x]});
  ExpectCanvas(canvas, 0, drawn, "bilinear 3x3 to 5x5");
}

TEST(BlitterGeometry, Samplers) {
  uint32_t px[4] = {0xFF000000, 0xFF0000FF, 0x00000000, 0x80FF00FF};
  const SurfaceInfo s{reinterpret_cast<uint8_t*>(px), 2, 2, 4, ENGINE_EMPTY_COLOUR};
  // fx = 0x40, fy = 0xC0: w11 = 0x30, w01 = 0x10, w10 = 0x90, w00 = 0x30.
  EXPECT_EQ(SampleBilinear(s, 0x4000, 0xC000), 0x572F003Fu);
  EXPECT_EQ(SampleBilinear(s, 0, 0), px[0]);
  EXPECT_EQ(SampleNearestClamped(s, 1, 1), px[3]);
  // Outside: the edge pixel with alpha 0.
  EXPECT_EQ(SampleNearestClamped(s, 5, 1), 0x00FF00FFu);
  EXPECT_EQ(SampleNearestClamped(s, Fixed16{-1}, Fixed16{0x1FFFF}), 0x00000000u);
  EXPECT_EQ(SampleNearestClamped(s, Fixed16{0x1FFFF}, Fixed16{0}), px[1]);

  uint8_t d[4] = {0x10, 0x20, 0x30, 0x00};
  BlendPixelAlpha(d, 0x80405060, 255);  // onto alpha 0: the colours, alpha (255 * 128) >> 8
  EXPECT_EQ(blit_test::WithAlpha(d[0] | d[1] << 8 | d[2] << 16, d[3]), 0x7F405060u);
  BlendPixelAlpha(d, 0xFF000000, 0x40);  // ea 63: alpha max(63, 192)
  EXPECT_EQ(blit_test::WithAlpha(d[0] | d[1] << 8 | d[2] << 16, d[3]), 0xC0303C48u);
}

TEST(BlitterGeometry, ClipsAtEachEdgeAndToTheMovedClipRectangle) {
  struct Case {
    const char* name;
    int32_t x, y;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"left", 0, 2, {"....", "b...", "d...", "...."}},
      {"top", 2, 0, {".cd.", "....", "....", "...."}},
      {"right", 4, 2, {"....", "...a", "...c", "...."}},
      {"bottom", 2, 4, {"....", "....", "....", ".ab."}},
      {"outside", 9, -7, {"....", "....", "....", "...."}},
  };
  const Picture p = LetterPicture(2, 2, 0);
  for (const Case& c : cases) {
    for (double angle : {0.0, 90.0}) {
      Canvas canvas(4, 4, 0);
      BlitRequest request = Request(c.x, c.y, 2, 2, angle, angle ? BLIT_FLAG_SMOOTH_ROTATE : 0);
      BlitSurface(canvas.info(), &request, p.record(), 0, 0, 2, 2, 1, BLIT_NO_TINT);
      if (angle == 0) ExpectLetters(canvas, c.want, c.name);
      EXPECT_TRUE(canvas.guards_intact()) << c.name << " turned";
    }
  }

  // The view has moved: the object at scene (10, 20) is drawn at (2, 2).
  // Its clip rectangle, in scene coordinates, covers scene column 10 and
  // rows 20 and 21, that is destination column 2, rows 2 and 3.
  Canvas canvas(4, 4, 0);
  BlitRequest request = Request(2, 2, 2, 2, 0, BLIT_FLAG_CLIP);
  request.scene_x = 10;
  request.scene_y = 20;
  request.clip = RECT{10, 20, 11, 22};
  EXPECT_EQ(ComputeBlitClipRect(canvas.info(), request), (RECT{2, 2, 3, 4}));
  BlitSurface(canvas.info(), &request, p.record(), 0, 0, 2, 2, 1, BLIT_NO_TINT);
  ExpectLetters(canvas, {"....", "....", "..d.", "...."}, "moved clip");
  // Without the flag the clip rectangle is the destination.
  request.flags = 0;
  EXPECT_EQ(ComputeBlitClipRect(canvas.info(), request), (RECT{0, 0, 4, 4}));
  // A clip rectangle off the destination leaves nothing.
  request.flags = BLIT_FLAG_CLIP;
  request.clip = RECT{100, 20, 110, 22};
  EXPECT_TRUE(IsRectEmpty(ComputeBlitClipRect(canvas.info(), request)));
}

TEST(BlitterGeometry, FramesOfAStrip) {
  // Frame 2 of three 2 x 2 frames starts at row 4.
  Picture strip = LetterPicture(2, 6, IMAGE_FLAG_TRANSPARENT);
  strip.height = 2;
  strip.frames = 3;
  Canvas canvas(4, 4, 0);
  BlitRequest request = Request(2, 2, 2, 2);
  BlitSurface(canvas.info(), &request, strip.record(), 0, 4, 2, 2, 1, BLIT_NO_TINT);
  ExpectLetters(canvas, {"....", ".ij.", ".kl.", "...."}, "frame 2");

  // 300 frames of 300 rows: 90000 rows, past what 16 bits hold.
  std::vector<uint32_t> rows(90000);
  for (uint32_t i = 0; i < rows.size(); ++i) rows[i] = 0xFF000000u | (i + 1);
  Picture tall = Picture32(1, 300, rows, 0, 300);
  Canvas one(1, 1, 0);
  request = Request(1, 1, 1, 1);
  BlitSurface(one.info(), &request, tall.record(), 0, 299 * 300, 1, 1, 1, BLIT_NO_TINT);
  EXPECT_EQ(one.at(0, 0), 0xFF000000u | 89701);
}

TEST(BlitterGeometry, BoxAndCachedRadius) {
  BlitRequest request = Request(10, 10, 5, 3);
  EXPECT_EQ(GetRotatedBounds(&request), (RECT{7, 8, 12, 11}));
  EXPECT_EQ(request.radius, 0);
  request.angle = 30;
  EXPECT_EQ(GetRotatedBounds(&request), (RECT{8, 8, 12, 12}));  // trunc(sqrt(6.25 + 2.25))
  EXPECT_EQ(request.radius, 2);
  request.radius = 5;  // a cached radius is kept
  EXPECT_EQ(GetRotatedBounds(&request), (RECT{5, 5, 15, 15}));
  request.width = 0;
  request.radius = 0;
  EXPECT_EQ(GetRotatedBounds(&request), (RECT{10, 10, 10, 10}));

  // Drawing writes the radius back when it turns.
  const Picture p = LetterPicture(4, 2, IMAGE_FLAG_TRANSPARENT);
  Canvas canvas(8, 8, 0);
  request = Request(4, 4, 4, 2, 45);
  BlitSurface(canvas.info(), &request, p.record(), 0, 0, 4, 2, 1, BLIT_NO_TINT);
  EXPECT_EQ(request.radius, 2);
}

TEST(BlitterGeometry, IndexedPictureWithoutPaletteIsLoggedOnce) {
  test::HeadlessPlatform platform;
  Picture p;
  p.width = 2;
  p.height = 2;
  p.flags = IMAGE_FLAG_PALETTE;
  p.pixels = {1, 2, 3, 4};
  for (int32_t scaled : {2, 3}) {
    Canvas canvas(4, 4, 0xFF123456);
    BlitRequest request = Request(2, 2, scaled, scaled);
    BlitSurface(canvas.info(), &request, p.record(), 0, 0, 2, 2, 1, BLIT_NO_TINT);
    ExpectCanvas(canvas, 0xFF123456, {}, "no palette");
  }
  const std::string log =
      test::read_text(platform.folders().program() + GameLogFileName());
  size_t lines = 0;
  for (size_t at = log.find("256color pic without rgbquad!"); at != std::string::npos;
       at = log.find("256color pic without rgbquad!", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u) << log;  // one for each call
}

// The turned paths walk, per row, only the run whose source lies inside the
// picture: every angle, size and clip draws exactly the pixels the plain
// per-pixel mapping of the whole square would.
TEST(BlitterGeometry, TurnedRowsDrawWhatThePerPixelMappingDraws) {
  const double angles[] = {1, 13, 30, 45, 60, 89.5, 90, 90.0000001, 135, 180, 199, 270, 300, 359};
  const int sizes[][2] = {{1, 1}, {2, 5}, {7, 3}, {8, 8}, {13, 9}, {71, 96}};
  const RECT clips[] = {{0, 0, 160, 160}, {5, 3, 40, 77}, {60, 60, 61, 160}};
  for (const auto& size : sizes) {
    const int w = size[0], h = size[1];
    std::vector<uint32_t> src(size_t(w * h));
    for (int i = 0; i < w * h; ++i) src[size_t(i)] = 0xFF000000u | uint32_t(i + 1);
    for (double angle : angles) {
      for (const RECT& clip : clips) {
        std::vector<uint32_t> dst(160 * 160, 0);
        BlitJob job;
        job.dst = reinterpret_cast<uint8_t*>(dst.data());
        job.dst_width = job.dst_height = 160;
        job.left = 20;
        job.top = 10;
        job.clip = clip;
        job.src = {reinterpret_cast<const uint8_t*>(src.data()), w, 0, 0, int32_t(w), int32_t(h)};
        job.angle = angle;
        job.alpha = 1;
        job.tint = BLIT_NO_TINT;
        BlitRotatedMask32(job);

        std::vector<uint32_t> want(160 * 160, 0);
        const int64_t r = blit::HalfDiagonal(w, h), cx = (w + 1) / 2, cy = (h + 1) / 2;
        const blit::Turn t = blit::TurnOf(angle, 1024);
        for (int64_t j = 0; j < 2 * r; ++j) {
          for (int64_t i = 0; i < 2 * r; ++i) {
            const int64_t x = job.left + i, y = job.top + j;
            if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) continue;
            const int64_t dx = i - r, dy = r - j;
            const int64_t sx = cx + ((dx * t.c + dy * t.s) >> 10);
            const int64_t sy = cy - ((dy * t.c - dx * t.s) >> 10);
            if (sx < 0 || sx >= w || sy < 0 || sy >= h) continue;
            want[size_t(y * 160 + x)] = src[size_t(sy * w + sx)];
          }
        }
        ASSERT_EQ(dst, want) << w << "x" << h << " at " << angle << " clip " << clip.left;
      }
    }
  }
}

// The turned per-pixel-alpha path blends whole gathered lines: the same
// pixels as the per-pixel rule over the turned mapping, for random alpha
// over a random destination, at every weight class and angle.
TEST(BlitterGeometry, TurnedAlphaLinesEqualThePerPixelRule) {
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const int sizes[][2] = {{1, 1}, {5, 3}, {71, 96}, {300, 7}};
  const RECT clips[] = {{0, 0, 320, 320}, {7, 11, 150, 90}};
  for (const auto& size : sizes) {
    const int w = size[0], h = size[1];
    std::vector<uint32_t> src(size_t(w * h));
    for (size_t i = 0; i < src.size(); ++i) {
      uint32_t& px = src[i];
      px = next();
      if (px % 5 == 0) px &= 0x00FFFFFFu;                 // some fully clear pixels
      if ((i / size_t(w)) % 3 == 0) px |= 0xFF000000u;  // and opaque rows
    }
    for (double angle : {90.0, 180.0, 270.0, 1.0, 12.0, 45.0, 133.7, 199.0, 300.0, -30.0}) {
      for (double alpha : {1.0, 0.5, 0.0}) {
        for (const RECT& clip : clips) {
          std::vector<uint32_t> dst(320 * 320), want;
          for (uint32_t& px : dst) {
            px = next();
            if (px % 3 == 0) px &= 0x00FFFFFFu;
          }
          want = dst;
          BlitJob job;
          job.dst = reinterpret_cast<uint8_t*>(dst.data());
          job.dst_width = job.dst_height = 320;
          job.left = 3;
          job.top = 2;
          job.clip = clip;
          job.src = {reinterpret_cast<const uint8_t*>(src.data()), w, 0, 0, int32_t(w), int32_t(h)};
          job.angle = angle;
          job.alpha = alpha;
          job.tint = BLIT_NO_TINT;
          BlitRotatedAlpha32(job);
          job.dst = reinterpret_cast<uint8_t*>(want.data());
          const uint32_t m = alpha >= 1 ? 256 : uint32_t(std::trunc(alpha * 255));
          blit::DrawRotated(job, blit::Read32{}, blit::AlphaOverDst{m});
          ASSERT_EQ(dst, want) << w << "x" << h << " at " << angle << " alpha " << alpha;
        }
      }
    }
  }
}

// A nearest-scaled per-pixel-alpha picture is drawn without its scaled copy:
// the same pixels as scaling it first (ScaleRectNearest32) and blending the
// copy by the per-pixel rule, for every size class (enlarged, reduced, one
// pixel, rows longer than the line), weight class, source cut and clip.
TEST(BlitterGeometry, ScaledAlphaEqualsScalingThenBlending) {
  uint32_t seed = 777;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  struct Size {
    int32_t w, h, to_w, to_h;
  } const sizes[] = {{32, 32, 64, 64}, {64, 64, 32, 32}, {7, 5, 3, 9}, {1, 1, 5, 4},
                     {5, 4, 1, 1},     {300, 2, 1500, 3}, {5, 300, 5, 7}, {71, 96, 71, 95}};
  struct Placing {
    const char* name;
    int32_t x, y;     // the request's centre
    bool clip;        // the clip rectangle below, in scene coordinates
    RECT rect;
    int32_t cut;      // source pixels left off on the left and top
  } const placings[] = {
      {"inside", 400, 200, false, {}, 0},
      {"over the top-left edge", 3, 2, false, {}, 0},
      {"clipped", 400, 200, true, {390, 195, 410, 260}, 0},
      {"cut source", 800, 300, false, {}, 1},
  };
  constexpr int32_t kDstW = 1600, kDstH = 400;
  std::vector<uint32_t> base(size_t(kDstW) * kDstH);
  for (uint32_t& px : base) {
    px = next();
    if (px % 3 == 0) px &= 0x00FFFFFFu;
  }
  for (const Size& size : sizes) {
    // Every other row opaque (the wide loops' short form), the rest random.
    std::vector<uint32_t> src(size_t(size.w) * size.h);
    for (size_t i = 0; i < src.size(); ++i) {
      uint32_t& px = src[i];
      px = next();
      if (px % 5 == 0) px &= 0x00FFFFFFu;  // clear
      if (px % 7 == 0 || (i / size_t(size.w)) % 2 == 0) px |= 0xFF000000u;  // opaque
    }
    const Picture picture = Picture32(uint16_t(size.w), uint16_t(size.h), src,
                                      IMAGE_FLAG_TRANSPARENT | IMAGE_FLAG_ALPHA);
    for (const Placing& at : placings) {
      for (const double alpha : {1.0, 0.5, 0.0, -1.0}) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " to " << size.to_w << "x"
                                        << size.to_h << ", " << at.name << ", alpha " << alpha);
        std::vector<uint32_t> dst = base, want = base;
        const SurfaceInfo surface{reinterpret_cast<uint8_t*>(dst.data()), kDstW, kDstH, 4,
                                  ENGINE_EMPTY_COLOUR};
        BlitRequest request = Request(at.x, at.y, size.to_w, size.to_h, 0,
                                      at.clip ? BLIT_FLAG_CLIP : 0);
        request.clip = at.rect;
        // The source rectangle asked for reaches past the picture by `cut`:
        // the scaling takes the rectangle cut to the picture.
        const int32_t sx = std::min(at.cut, size.w - 1), sy = std::min(at.cut, size.h - 1);
        BlitSurface(surface, &request, picture.record(), sx, sy, size.w, size.h, alpha,
                    BLIT_NO_TINT);

        if (alpha == 0) {
          ASSERT_EQ(dst, want);  // untinted at alpha 0: nothing
          continue;
        }
        const int32_t sw = size.w - sx, sh = size.h - sy;
        const auto scaled = ScaleRectNearest32(picture.pixels.data(), size.w, size.h, sx, sy, sw,
                                               sh, size.to_w, size.to_h);
        ASSERT_TRUE(scaled);
        BlitJob job;
        job.dst = reinterpret_cast<uint8_t*>(want.data());
        job.dst_width = kDstW;
        job.dst_height = kDstH;
        job.left = at.x - (size.to_w + 1) / 2;
        job.top = at.y - (size.to_h + 1) / 2;
        job.clip = ComputeBlitClipRect(surface, request);
        job.src = {scaled.get(), size.to_w, 0, 0, size.to_w, size.to_h};
        job.alpha = alpha;
        job.tint = BLIT_NO_TINT;
        const uint32_t m = alpha >= 1 || alpha < 0 ? 256 : uint32_t(std::trunc(alpha * 255));
        blit::DrawUnrotated(job, blit::Read32{}, blit::AlphaOverDst{m});
        ASSERT_EQ(dst, want);
      }
    }
  }
}

}  // namespace blitter_geometry_test
