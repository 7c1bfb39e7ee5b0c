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
// run time), the last few through masked loads and stores.  Every operation
// stays within its 128-bit lane, so each lane is the four-pixel step
// exactly.  At full weight (m = 256) eight opaque source pixels take the
// short form of the same rule: weight e = 255 makes each channel
// (x * 255) >> 8, which is x - 1 (0 stays 0), with alpha 255, over a drawn
// pixel, and the pixel as it is over a clear one; eight clear ones leave the
// destination alone.
#define TAVREL_AVX2 __attribute__((target("avx2"), always_inline)) inline
// The per-pixel rule on eight pixels.
TAVREL_AVX2 __m256i Blend8(__m256i sv, __m256i dv, __m256i m16) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i colour = _mm256_set1_epi32(int(kColourMask));
  const __m256i full = _mm256_set1_epi16(255);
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
  const __m256i over = _mm256_or_si256(mixed, _mm256_slli_epi32(_mm256_max_epi16(da, e), 24));
  const __m256i copy = _mm256_or_si256(_mm256_and_si256(sv, colour), _mm256_slli_epi32(e, 24));
  const __m256i out = _mm256_blendv_epi8(over, copy, _mm256_cmpeq_epi32(da, zero));
  return _mm256_blendv_epi8(out, dv, _mm256_cmpeq_epi32(sa, zero));
}

// The same at full weight (m = 256), where each pixel's weight is its own
// alpha: the weights come straight from the alpha bytes, the copy onto a
// clear pixel is the source pixel itself and the larger alpha is the
// larger alpha byte.
TAVREL_AVX2 __m256i BlendFull8(__m256i sv, __m256i dv) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alpha = _mm256_set1_epi32(int(kOpaque));
  const __m256i low_bytes = _mm256_set1_epi16(0x00FF);
  // Each pixel's alpha byte (3 or 7 of its eight-byte half) in its four
  // 16-bit channel lanes.
  const __m256i spread_lo = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7,
                                             -1, 3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1,
                                             7, -1);
  const __m256i spread_hi = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15,
                                             -1, 15, -1, 11, -1, 11, -1, 11, -1, 11, -1, 15, -1,
                                             15, -1, 15, -1, 15, -1);
  const __m256i e_lo = _mm256_shuffle_epi8(sv, spread_lo);
  const __m256i e_hi = _mm256_shuffle_epi8(sv, spread_hi);
  const __m256i f_lo = _mm256_xor_si256(e_lo, low_bytes);  // 255 - e
  const __m256i f_hi = _mm256_xor_si256(e_hi, low_bytes);
  const __m256i lo = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(sv, zero), e_lo),
                       _mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), f_lo)),
      8);
  const __m256i hi = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(sv, zero), e_hi),
                       _mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), f_hi)),
      8);
  const __m256i mixed = _mm256_packus_epi16(lo, hi);
  const __m256i over = _mm256_blendv_epi8(mixed, _mm256_max_epu8(sv, dv), alpha);
  const __m256i sa = _mm256_and_si256(sv, alpha);
  const __m256i out =
      _mm256_blendv_epi8(over, sv, _mm256_cmpeq_epi32(_mm256_and_si256(dv, alpha), zero));
  return _mm256_blendv_epi8(out, dv, _mm256_cmpeq_epi32(sa, zero));
}

// The same for eight opaque source pixels at full weight over eight
// pixels that are not clear: each colour byte weighed by 255/256, whatever
// lies below.
TAVREL_AVX2 __m256i OpaqueOverOpaque8(__m256i sv) {
  return _mm256_subs_epu8(sv, _mm256_set1_epi32(0x00010101));
}

// The same for eight opaque source pixels at full weight.
TAVREL_AVX2 __m256i OpaqueOver8(__m256i sv, __m256i dv) {
  const __m256i onto_clear = _mm256_cmpeq_epi32(
      _mm256_and_si256(dv, _mm256_set1_epi32(int(kOpaque))), _mm256_setzero_si256());
  return _mm256_blendv_epi8(_mm256_subs_epu8(sv, _mm256_set1_epi32(0x00010101)), sv, onto_clear);
}

// The row's source pixels, one after the other.
struct Contiguous {
  const uint8_t* s;
  TAVREL_AVX2 __m256i Load(int64_t i) const {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 4));
  }
  TAVREL_AVX2 __m256i LoadMasked(int64_t i, __m256i mask) const {
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(s + i * 4), mask);
  }
};
// `kOverOpaque`: no destination pixel of the row is clear, so eight opaque
// source pixels at full weight are written without reading what they cover.
template <bool kFull, class Source, bool kOverOpaque = false>
__attribute__((target("avx2"))) void BlendRowAlpha32Avx2(uint8_t* d, Source src, int64_t n,
                                                           uint32_t m) {
  const __m256i alpha = _mm256_set1_epi32(int(kOpaque));
  const __m256i m16 = _mm256_set1_epi32(int(m));
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = src.Load(i);
    const __m256i sa = _mm256_and_si256(sv, alpha);
    if (_mm256_testz_si256(sa, sa)) continue;  // all clear
    const bool all_opaque = kFull && _mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, alpha)) == -1;
    if (kOverOpaque && all_opaque) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i * 4), OpaqueOverOpaque8(sv));
      continue;
    }
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i * 4));
    __m256i out;
    if (all_opaque) {
      out = OpaqueOver8(sv, dv);
    } else if (kFull) {
      out = BlendFull8(sv, dv);
    } else {
      out = Blend8(sv, dv, m16);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i * 4), out);
  }
  if (i < n) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(int(n - i)), lanes);
    const __m256i sv = src.LoadMasked(i, mask);
    const __m256i dv = _mm256_maskload_epi32(reinterpret_cast<const int*>(d + i * 4), mask);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(d + i * 4), mask,
                           kFull ? BlendFull8(sv, dv) : Blend8(sv, dv, m16));
  }
}
#undef TAVREL_AVX2
#endif

#if defined(__x86_64__)
// Read by a static initializer, which may run before the runtime has set up
// its CPU model: that is done first, or the answer may be wrong.
bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
const bool avx2 = CpuHasAvx2();
#endif

// The untinted per-pixel alpha rule along a row: skip alpha 0, copy onto a
// transparent destination with alpha e, else mix with weight e and keep the
// larger alpha.  Four pixels at a time without branches where SSE2 is there
// (random alpha defeats branch prediction), the same rule one by one after.

void BlendRowAlpha32(uint8_t* d, const uint8_t* s, int64_t n, uint32_t m,
                     bool over_opaque = false) {
#if defined(__x86_64__)
  if (avx2) {
    if (m == 256 && over_opaque)
      BlendRowAlpha32Avx2<true, Contiguous, true>(d, Contiguous{s}, n, m);
    else if (m == 256)
      BlendRowAlpha32Avx2<true>(d, Contiguous{s}, n, m);
    else
      BlendRowAlpha32Avx2<false>(d, Contiguous{s}, n, m);
    return;
  }
#endif
  int64_t i = 0;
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
                    uint32_t(m), job.over_opaque_destination);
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
// and blends it.  The columns' source offsets are worked out once; a row that
// takes the same source row as the one above reuses its line.
void BlitScaledAlpha32(const BlitJob& job, int32_t drawn_w, int32_t drawn_h) {
  const int m = AlphaWeight(job, false);
  BlitJob placed = job;
  placed.src.w = drawn_w;
  placed.src.h = drawn_h;
  const Placement p = PlaceUnrotated(placed);
  if (m < 0 || p.empty()) return;
  const int64_t w = job.src.w, h = job.src.h;
  const int64_t step_x = NearestStep10(w, drawn_w);
  const int64_t step_y = NearestStep10(h, drawn_h);
  constexpr int64_t kLine = 1024;
  uint32_t line[kLine];
  int32_t column[kLine];
  auto columns = [&](int64_t first, int64_t n) {
    int64_t x10 = (p.ox + first) * step_x + 512;
    for (int64_t k = 0; k < n; ++k, x10 += step_x) column[k] = int32_t(std::min(x10 >> 10, w - 1));
  };
  const bool one_line = p.w <= kLine;
  if (one_line) columns(0, p.w);
  int64_t previous = -1;
  for (int64_t j = 0; j < p.h; ++j) {
    const int64_t sy = std::min(((p.oy + j) * step_y + 512) >> 10, h - 1);
    const uint8_t* row = SrcPixel<4>(job.src, 0, sy);
    uint8_t* d = DstPixel(job, p.dx, p.dy + j);
    for (int64_t done = 0; done < p.w;) {
      const int64_t n = std::min(kLine, p.w - done);
      if (!one_line) columns(done, n);
      if (!(one_line && sy == previous)) {
        for (int64_t k = 0; k < n; ++k) std::memcpy(&line[k], row + int64_t(column[k]) * 4, 4);
      }
      BlendRowAlpha32(d + done * 4, reinterpret_cast<const uint8_t*>(line), n, uint32_t(m));
      done += n;
    }
    previous = sy;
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
