// The software blitter: every image the engine shows is drawn into a 32-bit
// surface here, placed at a centre and size, scaled, turned, alpha-blended,
// tinted, masked, inverted or clipped, in integer fixed point per pixel.
// The source is any image record (32-bit or indexed, with or without alpha,
// any frame of a stacked strip); the destination is always 32-bit.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/rect.h"
#include "engine/render/image_record.h"

// Drawing flags of a request; other bits are ignored by the blitter.
constexpr uint32_t BLIT_FLAG_CLIP = 0x2;             // clip to the request's clip rectangle
constexpr uint32_t BLIT_FLAG_OVER_OPAQUE = 0x8;      // alpha images: only over opaque pixels
constexpr uint32_t BLIT_FLAG_SMOOTH_ROTATE = 0x20;   // bilinear sampling when turned
constexpr uint32_t BLIT_FLAG_INVERT = 0x800;         // invert what the image covers
constexpr uint32_t BLIT_FLAG_SMOOTH_SCALE = 0x4000;  // bilinear scaling (32-bit images)

// Tint value meaning "no tint"; otherwise a COLORREF with the alpha threshold
// in bits 24-31.
constexpr uint32_t BLIT_NO_TINT = ENGINE_EMPTY_COLOUR;

// Scaled sources larger than this on either side are not drawn.
constexpr int32_t kBlitMaxScaledSide = 16384;

struct BlitRequest {
  double angle = 0;  // degrees, counter-clockwise on screen, about the centre
  int32_t x = 0;     // centre in destination pixels
  int32_t y = 0;
  int32_t scene_x = 0;  // the object's scene position; places the clip rectangle
  int32_t scene_y = 0;
  int32_t width = 0;  // drawn size
  int32_t height = 0;
  int32_t radius = 0;  // cached half diagonal; computed and written back when below 1
  uint32_t flags = 0;
  RECT clip{};  // in scene coordinates; used with BLIT_FLAG_CLIP
  // The caller knows the destination holds no transparent pixel where the
  // request draws: an opaque source pixel blended at full weight then comes
  // out the same whatever lies under it, and that pixel is not read.
  bool over_opaque_destination = false;
};

// Draws the source rectangle (src_x, src_y, src_w, src_h) of `image` (frames
// stacked one below the other) into `dst` as `request` says.  Draws nothing
// for a request it cannot honour; may write the request's radius.
void BlitSurface(const SurfaceInfo& dst, BlitRequest* request, const ImageRecord& image,
                 int32_t src_x, int32_t src_y, int32_t src_w, int32_t src_h, double alpha,
                 uint32_t tint);

// The destination box: the unrotated rectangle at angle 0, else the square
// of the half diagonal about the centre (computing and caching the radius).
// Coordinates beyond the 32-bit range are clamped to it.
RECT GetRotatedBounds(BlitRequest* request);

// The rectangle drawing is limited to: the destination, or with
// BLIT_FLAG_CLIP the request's clip rectangle moved into destination
// coordinates and cut to the destination (all zero when nothing is left).
RECT ComputeBlitClipRect(const SurfaceInfo& dst, const BlitRequest& request);

// Nearest-neighbour scaling of a rectangle of 32-bit pixels (rounded 10-bit
// steps) into a new new_w x new_h buffer; null when either is 0 or below, or
// when the rectangle does not lie inside the `stride` x `height` pixels.
std::unique_ptr<uint8_t[]> ScaleRectNearest32(const uint8_t* pixels, int32_t stride,
                                              int32_t height, int32_t src_x, int32_t src_y,
                                              int32_t src_w, int32_t src_h, int32_t new_w,
                                              int32_t new_h);
// The same for indexed pixels (one byte, or two with IMAGE_FLAG_ALPHA in
// `image_flags`), with truncating steps; the result holds new_w x new_h
// pixels of that size in a buffer of new_w x new_h x 2 bytes.
std::unique_ptr<uint8_t[]> ScaleRectNearest(const uint8_t* pixels, int32_t stride, int32_t height,
                                            int32_t src_x, int32_t src_y, int32_t src_w,
                                            int32_t src_h, int32_t new_w, int32_t new_h,
                                            uint32_t image_flags);

// A 16.16 fixed-point coordinate.
struct Fixed16 {
  int64_t value;
};

// The bilinear sample at 16.16 (x, y): four neighbours weighted in 8-bit
// steps, two channels at a time.  Neighbours past the surface's edge read the
// edge pixel.
uint32_t SampleBilinear(const SurfaceInfo& surface, int64_t x16, int64_t y16);
// The pixel at (x, y) clamped to the surface; its alpha byte is 0 when the
// coordinate lay outside.  The fixed-point form uses the integer parts.
uint32_t SampleNearestClamped(const SurfaceInfo& surface, int32_t x, int32_t y);
uint32_t SampleNearestClamped(const SurfaceInfo& surface, Fixed16 x, Fixed16 y);

// Puts `sample` down on the pixel at `dst` with its alpha scaled by alpha8.
void BlendPixelAlpha(uint8_t* dst, uint32_t sample, uint8_t alpha8);
