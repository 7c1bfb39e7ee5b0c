// The loops under the blitter's paths.  A path is a traversal (unrotated,
// turned with nearest sampling, turned with bilinear sampling) over a source
// reader and a per-pixel operation; both are small value types, so every
// path compiles to one loop without indirect calls.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/render/blit_paths.h"
#include "engine/render/blit_pixels.h"
#include "engine/render/image_record.h"

namespace blit {

// Nearest scaling's step from one source pixel to the next, in 1/1024 of a
// pixel: the first and last pixels of `from` land on those of `to`.
inline int64_t NearestStep10(int64_t from, int64_t to) {
  return (from >= 2 && to >= 2) ? ((from - 1) << 10) / (to - 1) : 0;
}

// One source pixel: its colour bits, its alpha and whether it is the
// transparent index (or one past the palette).
struct Px {
  uint32_t colour;
  uint32_t alpha;
  bool keyed;
};

struct Read32 {
  static constexpr int64_t kSize = 4;
  Px operator()(const uint8_t* p) const {
    const uint32_t v = LoadPixel(p);
    return {v & kColourMask, v >> 24, false};
  }
};

// Indexed pixels of one byte (alpha 255) or two (index, alpha).
template <int64_t N>
struct ReadIndexed {
  static constexpr int64_t kSize = N;
  const uint32_t* palette;
  Px operator()(const uint8_t* p) const {
    const uint32_t e = palette[p[0]];
    return {e & kColourMask, N == 2 ? uint32_t(p[1]) : 255u, (e >> 24) == 0};
  }
};

// --- per-pixel operations; each gets the destination pixel and the source --

// Copied with its own alpha where that is not 0.
struct CopyWhole {
  void operator()(uint8_t* d, Px s) const {
    if (s.alpha && !s.keyed) StorePixel(d, s.colour | (s.alpha << 24));
  }
};

// Opaque where the source alpha reaches `min`: the colour weighed by e over
// the tint, or over the destination, or (e = 255 over anything) as it is.
struct OpaqueOverTint {
  uint32_t e, min, tint;
  void operator()(uint8_t* d, Px s) const {
    if (!s.keyed && s.alpha >= min) StorePixel(d, Mix(s.colour, tint, e) | kOpaque);
  }
};
struct OpaqueOverDst {
  uint32_t e, min;
  void operator()(uint8_t* d, Px s) const {
    if (!s.keyed && s.alpha >= min) StorePixel(d, Mix(s.colour, LoadPixel(d), e) | kOpaque);
  }
};
struct OpaqueCopy {
  void operator()(uint8_t* d, Px s) const {
    if (!s.keyed) StorePixel(d, s.colour | kOpaque);
  }
};

// Per-pixel alpha, weight e = (alpha * m) >> 8 (m = 256 at full alpha).
struct AlphaOverTint {
  uint32_t m, min, tint;
  void operator()(uint8_t* d, Px s) const {
    if (s.keyed || s.alpha < min) return;
    StorePixel(d, Mix(s.colour, tint, (s.alpha * m) >> 8) | kOpaque);
  }
};
struct AlphaOverDst {
  uint32_t m;
  void operator()(uint8_t* d, Px s) const {
    if (s.keyed || !s.alpha) return;
    const uint32_t e = (s.alpha * m) >> 8;
    const uint32_t dv = LoadPixel(d);
    const uint32_t da = dv >> 24;
    if (!da) {
      StorePixel(d, s.colour | (e << 24));
    } else {
      StorePixel(d, Mix(s.colour, dv, e) | (std::max(da, e) << 24));
    }
  }
};
// Only over destination pixels that are fully opaque, which stay so.
struct AlphaOverOpaqueTint {
  uint32_t m, min, tint;
  void operator()(uint8_t* d, Px s) const {
    if (s.keyed || s.alpha < min || (LoadPixel(d) >> 24) != 255) return;
    StorePixel(d, Mix(s.colour, tint, (s.alpha * m) >> 8) | kOpaque);
  }
};
struct AlphaOverOpaqueDst {
  uint32_t m;
  void operator()(uint8_t* d, Px s) const {
    if (s.keyed || !s.alpha) return;
    const uint32_t dv = LoadPixel(d);
    if ((dv >> 24) != 255) return;
    StorePixel(d, Mix(s.colour, dv, (s.alpha * m) >> 8) | kOpaque);
  }
};

struct InvertCovered {
  void operator()(uint8_t* d, Px s) const {
    if (!s.keyed && s.alpha) StorePixel(d, (~LoadPixel(d) & kColourMask) | kOpaque);
  }
};

// --- geometry ---------------------------------------------------------------

// trunc(sqrt((w/2)^2 + (h/2)^2)) in doubles; 0 unless both are positive.
inline int64_t HalfDiagonal(int64_t w, int64_t h) {
  if (w <= 0 || h <= 0) return 0;
  const double hw = double(w) / 2, hh = double(h) / 2;
  return int64_t(std::trunc(std::sqrt(hw * hw + hh * hh)));
}

// Cosine and sine scaled by `one` and truncated, exact at the right angles.
struct Turn {
  int64_t c, s;
};
inline constexpr double kAngleReduced = 360.0 * 1024 * 1024;
inline Turn TurnOf(double angle, int64_t one) {
  if (angle == 0) return {one, 0};
  if (angle == 90) return {0, one};
  if (angle == 180) return {-one, 0};
  if (angle == 270) return {0, -one};
  // A huge angle is reduced first: times pi it would overflow to infinity,
  // whose sine is not a number, and that number's conversion to an integer
  // is undefined.  (Smaller ones keep the historical, not quite periodic, turn.)
  if (std::fabs(angle) >= kAngleReduced) angle = std::fmod(angle, 360.0);
  const double rad = angle * 3.14159 / 180;
  const double f = double(one);
  return {int64_t(std::trunc(std::cos(rad) * f)), int64_t(std::trunc(std::sin(rad) * f))};
}

inline uint8_t* DstPixel(const BlitJob& job, int64_t x, int64_t y) {
  return job.dst + (y * job.dst_width + x) * 4;
}

template <int64_t kSize>
inline const uint8_t* SrcPixel(const BlitSource& src, int64_t x, int64_t y) {
  return src.pixels + ((src.y + y) * src.stride + src.x + x) * kSize;
}

// The source laid with its top-left at the box's and cut by the clip: the
// destination corner (dx, dy), the offset into the source and the size.
struct Placement {
  int64_t dx, dy, ox, oy, w, h;
  bool empty() const { return w <= 0 || h <= 0; }
};
inline Placement PlaceUnrotated(const BlitJob& job) {
  Placement p{job.left, job.top, 0, 0, job.src.w, job.src.h};
  if (p.dx < job.clip.left) {
    p.ox = job.clip.left - p.dx;
    p.w -= p.ox;
    p.dx = job.clip.left;
  }
  if (p.dx + p.w > job.clip.right) p.w = job.clip.right - p.dx;
  if (p.dy < job.clip.top) {
    p.oy = job.clip.top - p.dy;
    p.h -= p.oy;
    p.dy = job.clip.top;
  }
  if (p.dy + p.h > job.clip.bottom) p.h = job.clip.bottom - p.dy;
  return p;
}

template <class Read, class Op>
void DrawUnrotated(const BlitJob& job, Read read, Op op) {
  const Placement p = PlaceUnrotated(job);
  if (p.empty()) return;
  for (int64_t j = 0; j < p.h; ++j) {
    const uint8_t* s = SrcPixel<Read::kSize>(job.src, p.ox, p.oy + j);
    uint8_t* d = DstPixel(job, p.dx, p.dy + j);
    for (int64_t i = 0; i < p.w; ++i) op(d + i * 4, read(s + i * Read::kSize));
  }
}

// The rows and columns of the 2r square at (left, top) that lie in the clip.
struct SquareSpan {
  int64_t r, i0, i1, j0, j1;
  bool empty() const { return i0 >= i1 || j0 >= j1; }
};
inline SquareSpan SpanOf(const BlitJob& job) {
  const int64_t r = HalfDiagonal(job.src.w, job.src.h);
  return {r, std::max<int64_t>(0, job.clip.left - job.left),
          std::min<int64_t>(2 * r, job.clip.right - job.left),
          std::max<int64_t>(0, job.clip.top - job.top),
          std::min<int64_t>(2 * r, job.clip.bottom - job.top)};
}

// The steps k >= 0 for which lo <= v + k * dv < hi, as [first, last).
struct StepRange {
  int64_t first, last;
};
inline int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && (a < 0)); }
inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }
inline StepRange StepsWithin(int64_t v, int64_t dv, int64_t lo, int64_t hi) {
  if (dv == 0) return lo <= v && v < hi ? StepRange{0, INT64_MAX} : StepRange{0, 0};
  if (dv > 0) return {CeilDiv(lo - v, dv), FloorDiv(hi - 1 - v, dv) + 1};
  return {CeilDiv(v - (hi - 1), -dv), FloorDiv(v - lo, -dv) + 1};
}

// Each pixel of the square maps back to the source in 10-bit fixed point:
// sx = cx + (ux >> 10), sy = cy - (uy >> 10) with ux = dx c + dy s and
// uy = dy c - dx s; along a row ux grows by c and uy falls by s.  Each row
// yields only the run of pixels whose source lies inside the picture (both
// coordinates move linearly along the row), so the square's corners cost
// nothing: `visit(TurnedRun)` for each non-empty run.
struct TurnedRun {
  uint8_t* d;      // the run's first destination pixel
  int64_t ux, uy;  // its mapping
  int64_t n;       // pixels
};
template <class Visit>
void ForEachTurnedRun(const BlitJob& job, const Turn& t, Visit visit) {
  const SquareSpan span = SpanOf(job);
  if (span.empty()) return;
  const int64_t w = job.src.w, h = job.src.h, r = span.r;
  const int64_t cx = (w + 1) / 2, cy = (h + 1) / 2;
  for (int64_t j = span.j0; j < span.j1; ++j) {
    const int64_t dy = r - j, dx0 = span.i0 - r;
    const int64_t ux0 = dx0 * t.c + dy * t.s;
    const int64_t uy0 = dy * t.c - dx0 * t.s;
    // 0 <= cx + (ux >> 10) < w and 0 <= cy - (uy >> 10) < h.
    const StepRange kx = StepsWithin(ux0, t.c, -cx * 1024, (w - cx) * 1024);
    const StepRange ky = StepsWithin(uy0, -t.s, (cy - h + 1) * 1024, (cy + 1) * 1024);
    const int64_t first = std::max<int64_t>({0, kx.first, ky.first});
    const int64_t last = std::min<int64_t>({span.i1 - span.i0, kx.last, ky.last});
    if (first >= last) continue;
    visit(TurnedRun{DstPixel(job, job.left + span.i0 + first, job.top + j), ux0 + first * t.c,
                    uy0 - first * t.s, last - first});
  }
}

template <class Read, class Op>
void DrawRotated(const BlitJob& job, Read read, Op op) {
  const Turn t = TurnOf(job.angle, 1024);
  const int64_t cx = (job.src.w + 1) / 2, cy = (job.src.h + 1) / 2;
  ForEachTurnedRun(job, t, [&](TurnedRun run) {
    for (int64_t k = 0; k < run.n; ++k, run.d += 4, run.ux += t.c, run.uy -= t.s) {
      op(run.d, read(SrcPixel<Read::kSize>(job.src, cx + (run.ux >> 10), cy - (run.uy >> 10))));
    }
  });
}

// The same square in 16.16, sampling bilinearly inside the source and the
// nearest pixel on its border rows and columns, put down with BlendPixel.
// `fetch(x, y)` gives the packed pixel at source-buffer coordinates.
template <class Fetch>
void DrawRotatedSmooth(const BlitJob& job, Fetch fetch) {
  const SquareSpan span = SpanOf(job);
  if (span.empty()) return;
  const Turn t = TurnOf(job.angle, 65536);
  const int64_t w = job.src.w, h = job.src.h, r = span.r;
  const int64_t cx16 = (w + 1) << 15, cy16 = (h + 1) << 15;
  const int64_t ox = job.src.x, oy = job.src.y;
  const uint32_t alpha8 = AlphaByte(job.alpha);
  for (int64_t j = span.j0; j < span.j1; ++j) {
    const int64_t dy = r - j, dx0 = span.i0 - r;
    int64_t x16 = cx16 + dx0 * t.c + dy * t.s;
    int64_t y16 = cy16 - (dy * t.c - dx0 * t.s);
    uint8_t* d = DstPixel(job, job.left + span.i0, job.top + j);
    for (int64_t i = span.i0; i < span.i1; ++i, d += 4, x16 += t.c, y16 += t.s) {
      const int64_t sx = x16 >> 16, sy = y16 >> 16;
      if (sx < 0 || sx >= w || sy < 0 || sy >= h) continue;
      uint32_t sample;
      if (sx == 0 || sy == 0 || sx == w - 1 || sy == h - 1) {
        sample = fetch(ox + sx, oy + sy);
      } else {
        sample = Bilinear(fetch(ox + sx, oy + sy), fetch(ox + sx + 1, oy + sy),
                          fetch(ox + sx, oy + sy + 1), fetch(ox + sx + 1, oy + sy + 1),
                          uint32_t(x16 >> 8) & 255, uint32_t(y16 >> 8) & 255);
      }
      BlendPixel(d, sample, alpha8);
    }
  }
}

// The tint that means none is the engine's empty colour; any other value
// tints, with its alpha threshold in bits 24-31.
inline bool HasTint(uint32_t tint) { return tint != ENGINE_EMPTY_COLOUR; }
inline uint32_t TintThreshold(uint32_t tint) { return tint >> 24; }

// trunc(alpha * 255) for an alpha factor in [0, 1).
inline uint32_t AlphaFactor(double alpha) { return uint32_t(std::trunc(alpha * 255)); }

template <bool kTurned, class Read, class Op>
void Draw(const BlitJob& job, Read read, Op op) {
  if constexpr (kTurned) {
    DrawRotated(job, read, op);
  } else {
    DrawUnrotated(job, read, op);
  }
}

}  // namespace blit
