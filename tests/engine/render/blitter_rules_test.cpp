// The per-pixel rules of every drawing path, chosen through BlitSurface: one
// row per source kind, flags, angle, alpha class and tint, on a 2 x 2 source
// drawn at the middle of a 4 x 4 destination.
#include <gtest/gtest.h>

#include "tests/engine/render/blit_fixtures.h"

namespace blitter_rules_test {

using namespace blit_test;

enum class Source { k32, kIndexed, kIndexedAlpha };

// 32-bit source, row by row: opaque, alpha 128, alpha 64, alpha 0.
constexpr uint32_t A0 = 0xFF336699, A = 0x80406080, B0 = 0x40102030, B = 0x00FFFFFF;
// Indexed source: indices 1, 2, 3, 0 with 0 the transparent index; with
// alpha bytes 0xFF, 0x80, 0x00, 0x80.
constexpr uint32_t P0 = 0x112233, P1 = 0xC08040, P2 = 0x102030, P3 = 0x55AAFF;

constexpr uint32_t D = 0xFF204060;   // opaque destination
constexpr uint32_t D0 = 0x00204060;  // transparent destination
constexpr uint32_t DQ = 0x40204060;  // destination at alpha 64
constexpr uint32_t NT = BLIT_NO_TINT;
constexpr uint32_t kBlue = 0x0000FF, kRed = 0xFF0000;  // as packed colours

// Where the source lands: unturned, (x, y) -> (1 + x, 1 + y); turned 90
// degrees the 2 x 2 source shows only its right column, on the lower row.
const std::pair<int, int> U00{1, 1}, U10{2, 1}, U01{1, 2}, U11{2, 2};
const std::pair<int, int> T10{1, 2}, T11{2, 2};

Picture MakeSource(Source kind, uint32_t extra_flags) {
  if (kind == Source::k32) return Picture32(2, 2, {A0, A, B0, B}, extra_flags);
  Picture p;
  p.width = 2;
  p.height = 2;
  p.transparent = 0;
  p.palette = {0x11, 0x22, 0x33, 0xC0, 0x80, 0x40, 0x10, 0x20, 0x30, 0x55, 0xAA, 0xFF};
  if (kind == Source::kIndexed) {
    p.flags = IMAGE_FLAG_PALETTE | extra_flags;
    p.pixels = {1, 2, 3, 0};
  } else {
    p.flags = IMAGE_FLAG_PALETTE | IMAGE_FLAG_ALPHA | extra_flags;
    p.pixels = {1, 0xFF, 2, 0x80, 3, 0x00, 0, 0x80};
  }
  return p;
}

struct RuleCase {
  const char* name;
  Source source;
  uint32_t image_flags;  // besides the kind's own
  uint32_t flags;
  double angle;
  double alpha;
  uint32_t tint;
  uint32_t dst;
  std::vector<std::pair<std::pair<int, int>, uint32_t>> drawn;
};

constexpr uint32_t kTr = IMAGE_FLAG_TRANSPARENT, kAl = IMAGE_FLAG_TRANSPARENT | IMAGE_FLAG_ALPHA;

const RuleCase kRuleCases[] = {
    // 32-bit sources.
    {"invert turns through the square even at angle 0", Source::k32, kTr, BLIT_FLAG_INVERT, 0, 1,
     NT, D, {{U00, Inverted(D)}, {U10, Inverted(D)}, {U01, Inverted(D)}}},
    {"invert draws nothing at alpha exactly 0", Source::k32, kTr, BLIT_FLAG_INVERT, 0, 0, NT, D,
     {}},
    {"invert needs the transparency flag", Source::k32, 0, BLIT_FLAG_INVERT, 0, 1, NT, D,
     {{U00, A0}, {U10, A}, {U01, B0}, {U11, B}}},
    {"row copy keeps every alpha byte", Source::k32, 0, 0, 0, 1, NT, D,
     {{U00, A0}, {U10, A}, {U01, B0}, {U11, B}}},
    {"mask full copies alpha != 0 whole, tint ignored", Source::k32, kTr, 0, 0, 1, 0x80000000, D,
     {{U00, A0}, {U10, A}, {U01, B0}}},
    {"mask partial, black tint T 128: above 128 only, (src * 127) >> 8", Source::k32, kTr, 0, 0,
     0.5, 0x80000000, D, {{U00, 0xFF19324B}}},
    {"mask partial without tint: over the destination", Source::k32, kTr, 0, 0, 0.5, NT, D,
     {{U00, Opaque(Over(A0, D, 127))}, {U10, Opaque(Over(A, D, 127))},
      {U01, Opaque(Over(B0, D, 127))}}},
    {"mask partial without flag 1 is a mask too", Source::k32, 0, 0, 0, 0.5, NT, D,
     {{U00, Opaque(Over(A0, D, 127))}, {U10, Opaque(Over(A, D, 127))},
      {U01, Opaque(Over(B0, D, 127))}}},
    {"mask none at 0", Source::k32, kTr, 0, 0, 0, NT, D, {}},
    {"mask none below 0, tinted", Source::k32, kTr, 0, 0, -1, 0x80000000, D, {}},
    {"turned mask", Source::k32, kTr, 0, 90, 1, NT, D, {{T10, A}}},
    {"turned mask, partial", Source::k32, kTr, 0, 90, 0.5, NT, D,
     {{T10, Opaque(Over(A, D, 127))}}},
    {"turned mask, smooth", Source::k32, 0, BLIT_FLAG_SMOOTH_ROTATE, 90, 1, NT, D,
     {{T10, WithAlpha(Over(A, D, 127), 128)}, {T11, WithAlpha(Over(B, D, 0), 255)}}},
    {"turned alpha, full", Source::k32, kAl, 0, 90, 1, NT, D, {{T10, Opaque(Over(A, D, 128))}}},
    {"turned alpha counts alpha 0 as partial", Source::k32, kAl, 0, 90, 0, NT, D,
     {{T10, Opaque(Over(A, D, 0))}}},
    {"turned alpha draws below 0 as full", Source::k32, kAl, 0, 90, -0.5, NT, D,
     {{T10, Opaque(Over(A, D, 128))}}},
    {"turned alpha, tinted above T", Source::k32, kAl, 0, 90, 1, 0x7FFF0000, D,
     {{T10, Opaque(Over(A, kBlue, 128))}}},
    {"turned alpha, smooth at 0.5", Source::k32, kAl, BLIT_FLAG_SMOOTH_ROTATE, 90, 0.5, NT, D,
     {{T10, WithAlpha(Over(A, D, 63), 192)}, {T11, WithAlpha(Over(B, D, 0), 255)}}},
    {"turned alpha, smooth, ignores the tint", Source::k32, kAl, BLIT_FLAG_SMOOTH_ROTATE, 90, 0.5,
     0x00FF0000, D, {{T10, WithAlpha(Over(A, D, 63), 192)}, {T11, WithAlpha(Over(B, D, 0), 255)}}},
    {"alpha full: weight is the source alpha", Source::k32, kAl, 0, 0, 1, NT, D,
     {{U00, Opaque(Over(A0, D, 255))}, {U10, Opaque(Over(A, D, 128))},
      {U01, Opaque(Over(B0, D, 64))}}},
    {"alpha partial onto alpha 0: copied with alpha (src alpha * a) >> 8", Source::k32, kAl, 0, 0,
     0.5, NT, D0, {{U00, WithAlpha(A0, 126)}, {U10, WithAlpha(A, 63)}, {U01, WithAlpha(B0, 31)}}},
    {"alpha partial keeps the larger alpha", Source::k32, kAl, 0, 0, 0.5, NT, DQ,
     {{U00, WithAlpha(Over(A0, DQ, 126), 126)}, {U10, WithAlpha(Over(A, DQ, 63), 64)},
      {U01, WithAlpha(Over(B0, DQ, 31), 64)}}},
    {"alpha tinted: above T over the tint", Source::k32, kAl, 0, 0, 1, 0x60FF0000, D,
     {{U00, Opaque(Over(A0, kBlue, 255))}, {U10, Opaque(Over(A, kBlue, 128))}}},
    {"alpha tinted: T 128 excludes alpha 128", Source::k32, kAl, 0, 0, 1, 0x80FF0000, D,
     {{U00, Opaque(Over(A0, kBlue, 255))}}},
    {"alpha tinted at alpha exactly 0 draws as full", Source::k32, kAl, 0, 0, 0, 0x60FF0000, D,
     {{U00, Opaque(Over(A0, kBlue, 255))}, {U10, Opaque(Over(A, kBlue, 128))}}},
    {"alpha untinted at alpha exactly 0 draws nothing", Source::k32, kAl, 0, 0, 0, NT, D, {}},
    {"alpha below 0 draws as full", Source::k32, kAl, 0, 0, -2, NT, D,
     {{U00, Opaque(Over(A0, D, 255))}, {U10, Opaque(Over(A, D, 128))},
      {U01, Opaque(Over(B0, D, 64))}}},
    {"alpha over opaque keeps the destination's alpha", Source::k32, kAl, BLIT_FLAG_OVER_OPAQUE, 0,
     0.5, NT, D,
     {{U00, Opaque(Over(A0, D, 126))}, {U10, Opaque(Over(A, D, 63))},
      {U01, Opaque(Over(B0, D, 31))}}},
    {"alpha over opaque skips a destination below 255", Source::k32, kAl, BLIT_FLAG_OVER_OPAQUE,
     0, 1, NT, 0xFE204060, {}},
    {"alpha over opaque, tinted", Source::k32, kAl, BLIT_FLAG_OVER_OPAQUE, 0, 1, 0x60FF0000, D,
     {{U00, Opaque(Over(A0, kBlue, 255))}, {U10, Opaque(Over(A, kBlue, 128))}}},
    // Indexed sources.
    {"indexed invert, whatever the alpha", Source::kIndexed, kTr, BLIT_FLAG_INVERT, 0, 0, NT, D,
     {{U00, Inverted(D)}, {U10, Inverted(D)}, {U01, Inverted(D)}}},
    {"indexed invert skips alpha bytes of 0", Source::kIndexedAlpha, kTr, BLIT_FLAG_INVERT, 0, 1,
     NT, D, {{U00, Inverted(D)}, {U10, Inverted(D)}}},
    {"indexed full: palette colour, opaque", Source::kIndexed, 0, 0, 0, 1, NT, D,
     {{U00, Opaque(P1)}, {U10, Opaque(P2)}, {U01, Opaque(P3)}}},
    {"indexed partial, tinted: over the tint with no threshold", Source::kIndexed, 0, 0, 0, 0.5,
     0xFF000000, D,
     {{U00, Opaque(Over(P1, 0, 127))}, {U10, Opaque(Over(P2, 0, 127))},
      {U01, Opaque(Over(P3, 0, 127))}}},
    {"indexed partial without tint: over the destination", Source::kIndexed, 0, 0, 0, 0.5, NT, D,
     {{U00, Opaque(Over(P1, D, 127))}, {U10, Opaque(Over(P2, D, 127))},
      {U01, Opaque(Over(P3, D, 127))}}},
    {"indexed none", Source::kIndexed, 0, 0, 0, 0, NT, D, {}},
    {"turned indexed", Source::kIndexed, 0, 0, 90, 1, NT, D, {{T10, Opaque(P2)}}},
    {"turned indexed, smooth: transparent index drawn, 254 at alpha 1", Source::kIndexed, 0,
     BLIT_FLAG_SMOOTH_ROTATE, 90, 1, NT, D,
     {{T10, WithAlpha(Over(P2, D, 254), 254)}, {T11, WithAlpha(Over(P0, D, 254), 254)}}},
    {"turned indexed alpha", Source::kIndexedAlpha, 0, 0, 90, 1, NT, D,
     {{T10, Opaque(Over(P2, D, 128))}}},
    {"turned indexed alpha, smooth: the pixel's own alpha", Source::kIndexedAlpha, 0,
     BLIT_FLAG_SMOOTH_ROTATE, 90, 1, NT, D,
     {{T10, WithAlpha(Over(P2, D, 127), 128)}, {T11, WithAlpha(Over(P0, D, 127), 128)}}},
    {"indexed alpha skips alpha 0 and the transparent index", Source::kIndexedAlpha, 0, 0, 0, 1,
     NT, D, {{U00, Opaque(Over(P1, D, 255))}, {U10, Opaque(Over(P2, D, 128))}}},
    {"indexed alpha tinted at T 0 draws alpha 0 too", Source::kIndexedAlpha, 0, 0, 0, 1,
     0x000000FF, D,
     {{U00, Opaque(Over(P1, kRed, 255))}, {U10, Opaque(Over(P2, kRed, 128))},
      {U01, Opaque(Over(P3, kRed, 0))}}},
    {"indexed alpha tinted: T 128 includes alpha 128", Source::kIndexedAlpha, 0, 0, 0, 1,
     0x800000FF, D, {{U00, Opaque(Over(P1, kRed, 255))}, {U10, Opaque(Over(P2, kRed, 128))}}},
    {"indexed alpha partial onto alpha 0", Source::kIndexedAlpha, 0, 0, 0, 0.5, NT, D0,
     {{U00, WithAlpha(P1, 126)}, {U10, WithAlpha(P2, 63)}}},
    {"indexed alpha over opaque", Source::kIndexedAlpha, 0, BLIT_FLAG_OVER_OPAQUE, 0, 1, NT, D,
     {{U00, Opaque(Over(P1, D, 255))}, {U10, Opaque(Over(P2, D, 128))}}},
    {"indexed alpha over opaque skips a destination below 255", Source::kIndexedAlpha, 0,
     BLIT_FLAG_OVER_OPAQUE, 0, 1, NT, DQ, {}},
};

TEST(BlitterRules, EveryPathDrawsItsPixels) {
  for (const RuleCase& c : kRuleCases) {
    const Picture source = MakeSource(c.source, c.image_flags);
    Canvas canvas(4, 4, c.dst);
    BlitRequest request = Request(2, 2, 2, 2, c.angle, c.flags);
    BlitSurface(canvas.info(), &request, source.record(), 0, 0, 2, 2, c.alpha, c.tint);
    ExpectCanvas(canvas, c.dst, c.drawn, c.name);
  }
}

// An unturned per-pixel-alpha picture cut smaller than its unscaled request
// has no path; a mask still draws what is left.
TEST(BlitterRules, CutAlphaPictureOfUnscaledRequestDrawsNothing) {
  const Picture alpha = MakeSource(Source::k32, kAl);
  Canvas canvas(4, 4, D);
  BlitRequest request = Request(2, 2, 2, 2);
  BlitSurface(canvas.info(), &request, alpha.record(), 1, 0, 2, 2, 1, NT);
  ExpectCanvas(canvas, D, {}, "cut alpha picture");

  const Picture mask = MakeSource(Source::k32, kTr);
  BlitSurface(canvas.info(), &request, mask.record(), 1, 0, 2, 2, 1, NT);
  ExpectCanvas(canvas, D, {{U00, A}}, "cut mask");
}

// Long rows go through the blitter's wide loops; each pixel must come out
// as it does when drawn alone (through the one-pixel loop the table above
// checks), for every pairing of source and destination alpha.
TEST(BlitterRules, LongRowsMatchPixelsDrawnAlone) {
  const uint32_t alphas[] = {0x00, 0x01, 0x40, 0x80, 0xFE, 0xFF};
  std::vector<uint32_t> src, dst;
  for (uint32_t sa : alphas) {
    for (uint32_t da : alphas) {
      src.push_back(sa << 24 | (0x9A3C51 + sa * 0x010203));
      dst.push_back(da << 24 | (0x2468AC ^ da * 0x030201));
    }
  }
  // Ten more (46 in all, an even width so the picture is centred exactly),
  // so that the eight-, four- and one-pixel loops all run.
  for (uint32_t k = 0; k < 10; ++k) {
    src.push_back((k * 29 % 256) << 24 | 0x13579B);
    dst.push_back((k % 3 == 0 ? 0u : 255 - k * 23) << 24 | 0xECA864);
  }
  const int32_t n = int32_t(src.size());
  for (const uint32_t flags : {0u, BLIT_FLAG_OVER_OPAQUE}) {
    for (const double alpha : {1.0, 0.5, 0.0, -1.0}) {
      const Picture row = Picture32(uint16_t(n), 1, src, IMAGE_FLAG_TRANSPARENT | IMAGE_FLAG_ALPHA);
      Canvas canvas(n, 1, 0);
      for (int32_t i = 0; i < n; ++i) canvas.set(i, 0, dst[i]);
      BlitRequest request = Request(n / 2, 1, n, 1, 0, flags);
      BlitSurface(canvas.info(), &request, row.record(), 0, 0, n, 1, alpha, BLIT_NO_TINT);
      for (int32_t i = 0; i < n; ++i) {
        const Picture one = Picture32(1, 1, {src[i]}, IMAGE_FLAG_TRANSPARENT | IMAGE_FLAG_ALPHA);
        Canvas alone(1, 1, dst[i]);
        BlitRequest single = Request(1, 1, 1, 1, 0, flags);
        BlitSurface(alone.info(), &single, one.record(), 0, 0, 1, 1, alpha, BLIT_NO_TINT);
        EXPECT_EQ(canvas.at(i, 0), alone.at(0, 0))
            << "pixel " << i << " alpha " << alpha << " flags " << flags;
      }
      EXPECT_TRUE(canvas.guards_intact());
    }
  }
}

// A caller that knows no pixel under the picture is clear may say so: the
// opaque runs are then written without reading what they cover, and every
// pixel still comes out as it does without the hint (opaque over a pixel
// that is not clear is not a plain copy: each colour byte loses a step).
TEST(BlitterRules, OverOpaqueDestinationHintChangesNoPixel) {
  std::vector<uint32_t> src, dst;
  const uint32_t mixed[] = {0x00, 0xFF, 0x01, 0x80, 0xFF, 0xFE, 0x00, 0xFF};
  for (uint32_t k = 0; k < 38; ++k) {
    // Opaque runs of 16 and 8 (wide loop), a mixed run, a tail of 6.
    const uint32_t sa = (k >= 16 && k < 24) ? mixed[k - 16] : 0xFF;
    src.push_back(sa << 24 | (0x00A0B0C0 + k * 0x00030507));
    const uint32_t da[] = {0x01, 0x40, 0xFE, 0xFF};
    dst.push_back(da[k % 4] << 24 | (0x00123456 ^ k * 0x00010203));
  }
  src[3] = 0xFF000000;  // a black pixel: its colour bytes stay 0
  const int32_t n = int32_t(src.size());
  for (const double alpha : {1.0, 0.5}) {
    const Picture row = Picture32(uint16_t(n), 1, src, IMAGE_FLAG_TRANSPARENT | IMAGE_FLAG_ALPHA);
    Canvas hinted(n, 1, 0), plain(n, 1, 0);
    for (int32_t i = 0; i < n; ++i) {
      hinted.set(i, 0, dst[i]);
      plain.set(i, 0, dst[i]);
    }
    BlitRequest request = Request(n / 2, 1, n, 1, 0, 0);
    BlitSurface(plain.info(), &request, row.record(), 0, 0, n, 1, alpha, BLIT_NO_TINT);
    request.over_opaque_destination = true;
    BlitSurface(hinted.info(), &request, row.record(), 0, 0, n, 1, alpha, BLIT_NO_TINT);
    for (int32_t i = 0; i < n; ++i)
      EXPECT_EQ(hinted.at(i, 0), plain.at(i, 0)) << "pixel " << i << " alpha " << alpha;
    if (alpha == 1.0) {
      EXPECT_EQ(plain.at(0, 0), Opaque(src[0] - 0x00010101));
    }
    EXPECT_TRUE(hinted.guards_intact());
  }
}

}  // namespace blitter_rules_test
