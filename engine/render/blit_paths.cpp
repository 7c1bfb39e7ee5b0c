// The drawing paths: each picks its per-pixel rule from the alpha factor's
// class (full at 1 and above, partial between, none at 0 and below) and the
// tint, then runs one traversal with it.
#include "engine/render/blit_paths.h"

#include <algorithm>
#include <cstring>

#include "engine/render/blit_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

using namespace blit;

namespace {

// Opaque sources (masks and plain indexed pictures): full draws the pixels
// as they are, partial weighs them by trunc(alpha * 255) over the tint or
// the destination, none draws nothing.  Partial draws only source pixels
// whose alpha reaches `min_tinted` (tinted) or `min_plain` (untinted).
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

#if defined(__x86_64__)
// The row blend below, eight pixels a step where the CPU has AVX2 (checked at
// run time).  Every operation stays within its 128-bit lane, so each lane is
// the four-pixel step exactly.  Answers how many pixels it blended.
__attribute__((target("avx2"))) int64_t BlendRowAlpha32Avx2(uint8_t* d, const uint8_t* s,
                                                              int64_t n, uint32_t m) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i colour = _mm256_set1_epi32(int(kColourMask));
  const __m256i m16 = _mm256_set1_epi32(int(m));
  const __m256i full = _mm256_set1_epi16(255);
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 4));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i * 4));
    const __m256i sa = _mm256_srli_epi32(sv, 24);
    const __m256i da = _mm256_srli_epi32(dv, 24);
    const __m256i e = _mm256_srli_epi32(_mm256_mullo_epi16(sa, m16), 8);
    const __m256i e2 = _mm256_or_si256(e, _mm256_slli_epi32(e, 16));
    const __m256i e_lo = _mm256_unpacklo_epi32(e2, e2), e_hi = _mm256_unpackhi_epi32(e2, e2);
    const __m256i f_lo = _mm256_sub_epi16(full, e_lo), f_hi = _mm256_sub_epi16(full, e_hi);
    const __m256i lo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(sv, zero), e_lo),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), f_lo)),
        8);
    const __m256i hi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(sv, zero), e_hi),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), f_hi)),
        8);
    const __m256i mixed = _mm256_and_si256(_mm256_packus_epi16(lo, hi), colour);
    const __m256i blend =
        _mm256_or_si256(mixed, _mm256_slli_epi32(_mm256_max_epi16(da, e), 24));
    const __m256i copy =
        _mm256_or_si256(_mm256_and_si256(sv, colour), _mm256_slli_epi32(e, 24));
    const __m256i onto_clear = _mm256_cmpeq_epi32(da, zero);
    __m256i out = _mm256_blendv_epi8(blend, copy, onto_clear);
    out = _mm256_blendv_epi8(out, dv, _mm256_cmpeq_epi32(sa, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i * 4), out);
  }
  return i;
}
#endif

// The untinted per-pixel alpha rule along a row: skip alpha 0, copy onto a
// transparent destination with alpha e, else mix with weight e and keep the
// larger alpha.  Four pixels at a time without branches where SSE2 is there
// (random alpha defeats branch prediction), the same rule one by one after.
void BlendRowAlpha32(uint8_t* d, const uint8_t* s, int64_t n, uint32_t m) {
  int64_t i = 0;
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) i = BlendRowAlpha32Avx2(d, s, n, m);
#endif
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i colour = _mm_set1_epi32(int(kColourMask));
  const __m128i m16 = _mm_set1_epi32(int(m));
  const __m128i full = _mm_set1_epi16(255);
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i * 4));
    const __m128i sa = _mm_srli_epi32(sv, 24);
    const __m128i da = _mm_srli_epi32(dv, 24);
    const __m128i e = _mm_srli_epi32(_mm_mullo_epi16(sa, m16), 8);  // (sa * m) >> 8
    // e and 255 - e in every 16-bit lane of its pixel's channels.
    const __m128i e2 = _mm_or_si128(e, _mm_slli_epi32(e, 16));
    const __m128i e_lo = _mm_unpacklo_epi32(e2, e2), e_hi = _mm_unpackhi_epi32(e2, e2);
    const __m128i f_lo = _mm_sub_epi16(full, e_lo), f_hi = _mm_sub_epi16(full, e_hi);
    const __m128i lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), e_lo),
                      _mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), f_lo)),
        8);
    const __m128i hi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), e_hi),
                      _mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), f_hi)),
        8);
    const __m128i mixed = _mm_and_si128(_mm_packus_epi16(lo, hi), colour);
    const __m128i blend = _mm_or_si128(mixed, _mm_slli_epi32(_mm_max_epi16(da, e), 24));
    const __m128i copy = _mm_or_si128(_mm_and_si128(sv, colour), _mm_slli_epi32(e, 24));
    const __m128i onto_clear = _mm_cmpeq_epi32(da, zero);
    __m128i out = _mm_or_si128(_mm_and_si128(onto_clear, copy), _mm_andnot_si128(onto_clear, blend));
    const __m128i skip = _mm_cmpeq_epi32(sa, zero);
    out = _mm_or_si128(_mm_and_si128(skip, dv), _mm_andnot_si128(skip, out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4), out);
  }
#endif
  const AlphaOverDst op{m};
  const Read32 read;
  for (; i < n; ++i) op(d + i * 4, read(s + i * 4));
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
  // Whole rows of both buffers follow each other: one copy for them all.
  if (p.w == job.dst_width && p.w == job.src.stride) {
    std::memcpy(DstPixel(job, p.dx, p.dy), SrcPixel<4>(job.src, p.ox, p.oy),
                size_t(p.w) * size_t(p.h) * 4);
    return;
  }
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

void BlitAlpha32(const BlitJob& job) {
  const int m = AlphaWeight(job, false);
  if (m < 0 || HasTint(job.tint)) return DrawAlpha<false>(job, Read32{}, false);
  const Placement p = PlaceUnrotated(job);
  if (p.empty()) return;
  for (int64_t j = 0; j < p.h; ++j) {
    BlendRowAlpha32(DstPixel(job, p.dx, p.dy + j), SrcPixel<4>(job.src, p.ox, p.oy + j), p.w,
                    uint32_t(m));
  }
}

// A turned row's source pixels are gathered into a line by the fixed-point
// mapping and blended as an unturned row: the per-pixel rule's very pixels,
// with the row blend's wide loops.
void BlitRotatedAlpha32(const BlitJob& job) {
  const int m = AlphaWeight(job, true);
  if (m < 0 || HasTint(job.tint)) return DrawAlpha<true>(job, Read32{}, false);
  const Turn t = TurnOf(job.angle, 1024);
  const int64_t cx = (job.src.w + 1) / 2, cy = (job.src.h + 1) / 2;
  const uint8_t* const origin = SrcPixel<4>(job.src, 0, 0);
  const int64_t stride = job.src.stride;
  ForEachTurnedRun(job, t, [&](TurnedRun run) {
    uint32_t line[256];
    for (int64_t done = 0; done < run.n;) {
      const int64_t n = std::min<int64_t>(256, run.n - done);
      for (int64_t k = 0; k < n; ++k, run.ux += t.c, run.uy -= t.s) {
        line[k] = LoadPixel(origin + ((cy - (run.uy >> 10)) * stride + cx + (run.ux >> 10)) * 4);
      }
      BlendRowAlpha32(run.d + done * 4, reinterpret_cast<const uint8_t*>(line), n, uint32_t(m));
      done += n;
    }
  });
}

// The nearest-scaled picture drawn without its scaled copy: each visible row
// gathers its source pixels by the scaler's rounded 10-bit steps into a line
// and blends it.  A row that takes the same source row as the one above
// reuses its line.
void BlitScaledAlpha32(const BlitJob& job, int32_t drawn_w, int32_t drawn_h) {
  const int m = AlphaWeight(job, false);
  BlitJob placed = job;
  placed.src.w = drawn_w;
  placed.src.h = drawn_h;
  const Placement p = PlaceUnrotated(placed);
  if (m < 0 || p.empty()) return;
  const int64_t w = job.src.w, h = job.src.h;
  const int64_t step_x = (w >= 2 && drawn_w >= 2) ? ((w - 1) << 10) / (drawn_w - 1) : 0;
  const int64_t step_y = (h >= 2 && drawn_h >= 2) ? ((h - 1) << 10) / (drawn_h - 1) : 0;
  constexpr int64_t kLine = 1024;
  uint32_t line[kLine];
  int64_t previous = -1;
  for (int64_t j = 0; j < p.h; ++j) {
    const int64_t sy = std::min(((p.oy + j) * step_y + 512) >> 10, h - 1);
    const uint8_t* row = SrcPixel<4>(job.src, 0, sy);
    uint8_t* d = DstPixel(job, p.dx, p.dy + j);
    for (int64_t done = 0; done < p.w;) {
      const int64_t n = std::min(kLine, p.w - done);
      if (!(sy == previous && n == p.w)) {
        int64_t x10 = (p.ox + done) * step_x + 512;
        for (int64_t k = 0; k < n; ++k, x10 += step_x)
          line[k] = LoadPixel(row + std::min(x10 >> 10, w - 1) * 4);
      }
      BlendRowAlpha32(d + done * 4, reinterpret_cast<const uint8_t*>(line), n, uint32_t(m));
      done += n;
    }
    previous = p.w <= kLine ? sy : -1;
  }
}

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
