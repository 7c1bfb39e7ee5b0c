// The drawing paths: each picks its per-pixel rule from the alpha factor's
// class (full at 1 and above, partial between, none at 0 and below) and the
// tint, then runs one traversal with it.
#include "engine/render/blit_paths.h"

#include <cstring>

#include "engine/render/blit_kernels.h"

using namespace blit;

namespace {

// Opaque sources (masks and plain indexed pictures): full draws the pixels
// as they are, partial weighs them by trunc(alpha * 255) over the tint or
// the destination, none draws nothing.  `min_tinted` and `min_plain` are the
// source alphas that take part.
template <bool kTurned, class Read, class Full>
void DrawOpaqueClasses(const BlitJob& job, Read read, Full full, uint32_t min_tinted,
                       uint32_t min_plain) {
  if (job.alpha >= 1) return Draw<kTurned>(job, read, full);
  if (!(job.alpha > 0)) return;
  const uint32_t a = AlphaFactor(job.alpha);
  if (HasTint(job.tint)) {
    Draw<kTurned>(job, read, OpaqueOverTint{a, min_tinted, TintColour(job.tint)});
  } else {
    Draw<kTurned>(job, read, OpaqueOverDst{a, min_plain});
  }
}

// The weight factor m of the per-pixel alpha paths (e = (src alpha * m) >> 8),
// or -1 when nothing is drawn.  Full and below 0 weigh by the source alpha
// alone.  An alpha of exactly 0 draws only tinted (as full), except in the
// turned paths, whose partial class starts at 0.
int AlphaWeight(const BlitJob& job, bool turned) {
  if (job.alpha >= 1 || job.alpha < 0) return 256;
  if (job.alpha > 0 || turned) return int(AlphaFactor(job.alpha));
  return HasTint(job.tint) ? 256 : -1;
}

// `inclusive`: the indexed paths tint pixels whose alpha reaches the
// threshold, the 32-bit ones those above it.
template <bool kTurned, class Read>
void DrawAlpha(const BlitJob& job, Read read, bool inclusive) {
  const int m = AlphaWeight(job, kTurned);
  if (m < 0) return;
  if (HasTint(job.tint)) {
    const uint32_t min = TintThreshold(job.tint) + (inclusive ? 0 : 1);
    Draw<kTurned>(job, read, AlphaOverTint{uint32_t(m), min, TintColour(job.tint)});
  } else {
    Draw<kTurned>(job, read, AlphaOverDst{uint32_t(m)});
  }
}

template <class Read>
void DrawAlphaOverOpaque(const BlitJob& job, Read read, bool inclusive) {
  const int m = AlphaWeight(job, false);
  if (m < 0) return;
  if (HasTint(job.tint)) {
    const uint32_t min = TintThreshold(job.tint) + (inclusive ? 0 : 1);
    Draw<false>(job, read, AlphaOverOpaqueTint{uint32_t(m), min, TintColour(job.tint)});
  } else {
    Draw<false>(job, read, AlphaOverOpaqueDst{uint32_t(m)});
  }
}

auto Fetch32(const BlitSource& src) {
  return [pixels = src.pixels, stride = src.stride](int64_t x, int64_t y) {
    return LoadPixel(pixels + (y * stride + x) * 4);
  };
}

}  // namespace

void BlitCopyRows32(const BlitJob& job) {
  const Placement p = PlaceUnrotated(job);
  if (p.empty()) return;
  for (int64_t j = 0; j < p.h; ++j) {
    std::memcpy(DstPixel(job, p.dx, p.dy + j), SrcPixel<4>(job.src, p.ox, p.oy + j),
                size_t(p.w) * 4);
  }
}

void BlitMask32(const BlitJob& job) {
  DrawOpaqueClasses<false>(job, Read32{}, CopyWhole{}, TintThreshold(job.tint) + 1, 1);
}

void BlitRotatedMask32(const BlitJob& job) {
  DrawOpaqueClasses<true>(job, Read32{}, CopyWhole{}, TintThreshold(job.tint) + 1, 1);
}

void BlitAlpha32(const BlitJob& job) { DrawAlpha<false>(job, Read32{}, false); }

void BlitRotatedAlpha32(const BlitJob& job) { DrawAlpha<true>(job, Read32{}, false); }

void BlitAlphaOverOpaque32(const BlitJob& job) { DrawAlphaOverOpaque(job, Read32{}, false); }

void BlitRotatedSmooth32(const BlitJob& job) { DrawRotatedSmooth(job, Fetch32(job.src)); }

void BlitInvert32(const BlitJob& job) {
  if (job.alpha == 0) return;
  DrawRotated(job, Read32{}, InvertCovered{});
}

void BlitInvertIndexed(const BlitJob& job) {
  // One-byte pixels carry no alpha byte; they count as opaque.
  if (job.pixel_size == 2) {
    DrawRotated(job, ReadIndexed<2>{job.palette}, InvertCovered{});
  } else {
    DrawRotated(job, ReadIndexed<1>{job.palette}, InvertCovered{});
  }
}

void BlitIndexed(const BlitJob& job) {
  DrawOpaqueClasses<false>(job, ReadIndexed<1>{job.palette}, OpaqueCopy{}, 0, 0);
}

void BlitRotatedIndexed(const BlitJob& job) {
  DrawOpaqueClasses<true>(job, ReadIndexed<1>{job.palette}, OpaqueCopy{}, 0, 0);
}

void BlitRotatedSmoothIndexed(const BlitJob& job) {
  DrawRotatedSmooth(job, [&job](int64_t x, int64_t y) {
    return job.palette[job.src.pixels[y * job.src.stride + x]];
  });
}

void BlitRotatedIndexedAlpha(const BlitJob& job) {
  DrawAlpha<true>(job, ReadIndexed<2>{job.palette}, true);
}

void BlitRotatedSmoothIndexedAlpha(const BlitJob& job) {
  DrawRotatedSmooth(job, [&job](int64_t x, int64_t y) {
    const uint8_t* p = job.src.pixels + (y * job.src.stride + x) * 2;
    const uint32_t e = job.palette[p[0]];
    return e ? (e & kColourMask) | (uint32_t(p[1]) << 24) : 0u;
  });
}

void BlitIndexedAlpha(const BlitJob& job) {
  DrawAlpha<false>(job, ReadIndexed<2>{job.palette}, true);
}

void BlitIndexedAlphaOverOpaque(const BlitJob& job) {
  DrawAlphaOverOpaque(job, ReadIndexed<2>{job.palette}, true);
}
