// The blitter's drawing paths, one per kind of source and drawing.  BlitSurface
// chooses one after it has cut the source, placed the box, scaled the source
// and cut the clip; each path then draws with its own per-pixel rules.
#pragma once

#include <cstdint>

#include "engine/core/rect.h"

// Where a path reads: a buffer of rows of `stride` pixels, with the current
// source rectangle at (x, y) of size w x h inside it.
struct BlitSource {
  const uint8_t* pixels = nullptr;
  int64_t stride = 0;  // pixels a row
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
};

// Everything a path needs.  The destination is 32-bit with rows of
// dst_width pixels; (left, top) is the top-left corner of the destination
// box, or of the turned square for the paths that turn.
struct BlitJob {
  uint8_t* dst = nullptr;
  int32_t dst_width = 0;
  int32_t dst_height = 0;
  int64_t left = 0;
  int64_t top = 0;
  RECT clip{};  // inside the destination, not empty
  BlitSource src;
  double angle = 0;
  double alpha = 0;
  uint32_t tint = 0;
  // Indexed sources: one or two bytes a pixel, and a packed colour for each
  // of the 256 indices with alpha 0xFF for a drawable index and 0 for the
  // transparent one and those past the palette's count.
  uint32_t pixel_size = 4;
  const uint32_t* palette = nullptr;
  bool over_opaque_destination = false;  // see BlitRequest
};

void BlitCopyRows32(const BlitJob& job);
void BlitMask32(const BlitJob& job);
void BlitRotatedMask32(const BlitJob& job);
void BlitRotatedSmooth32(const BlitJob& job);
void BlitRotatedAlpha32(const BlitJob& job);
void BlitAlpha32(const BlitJob& job);
// BlitAlpha32 of the source scaled to drawn_w x drawn_h by nearest sampling
// (ScaleRectNearest32's steps), without the scaled copy; untinted only.
void BlitScaledAlpha32(const BlitJob& job, int32_t drawn_w, int32_t drawn_h);
void BlitAlphaOverOpaque32(const BlitJob& job);
void BlitInvert32(const BlitJob& job);

void BlitInvertIndexed(const BlitJob& job);
void BlitIndexed(const BlitJob& job);
void BlitRotatedIndexed(const BlitJob& job);
void BlitRotatedSmoothIndexed(const BlitJob& job);  // palette without a transparent index
void BlitRotatedIndexedAlpha(const BlitJob& job);
void BlitRotatedSmoothIndexedAlpha(const BlitJob& job);  // palette without a transparent index
void BlitIndexedAlpha(const BlitJob& job);
void BlitIndexedAlphaOverOpaque(const BlitJob& job);
