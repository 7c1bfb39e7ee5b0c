#include "engine/render/blitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "engine/core/engine_log.h"
#include "engine/render/blit_kernels.h"
#include "engine/render/blit_paths.h"

using namespace blit;

namespace {

int32_t ClampToInt32(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()));
}

struct Box {
  int64_t left, top, right, bottom;
};

// The destination box, in 64 bits so that no request overflows it; a turned
// request gets its radius computed and cached when it has none.
Box DestinationBox(BlitRequest* request) {
  const int64_t x = request->x, y = request->y;
  if (request->angle != 0) {
    if (request->radius < 1) {
      request->radius = int32_t(HalfDiagonal(request->width, request->height));
    }
    const int64_t r = request->radius;
    return {x - r, y - r, x + r, y + r};
  }
  const int64_t left = x - (int64_t(request->width) + 1) / 2;
  const int64_t top = y - (int64_t(request->height) + 1) / 2;
  return {left, top, left + request->width, top + request->height};
}

// --- scaling ----------------------------------------------------------------

// Rows of `stride` pixels of `size` bytes with the rectangle at (x, y).
struct Rows {
  const uint8_t* pixels;
  int64_t stride;
  int64_t height;
  int64_t x, y;
  int64_t w, h;
  const uint8_t* At(int64_t px, int64_t py, int64_t size) const {
    return pixels + ((y + py) * stride + x + px) * size;
  }
};

void CopyRect(uint8_t* out, const Rows& src, int64_t size) {
  const size_t row_bytes = size_t(src.w * size);
  for (int64_t j = 0; j < src.h; ++j) std::memcpy(out + j * row_bytes, src.At(0, j, size), row_bytes);
}

// Rounded 10-bit steps from the first to the last pixel on each axis.
void ScaleNearest32Into(uint8_t* out, const Rows& src, int64_t new_w, int64_t new_h) {
  if (src.w == new_w && src.h == new_h) return CopyRect(out, src, 4);
  const int64_t step_x = NearestStep10(src.w, new_w);
  const int64_t step_y = NearestStep10(src.h, new_h);
  // Locals, so that the byte stores cannot be taken to change them.
  const int64_t last_x = src.w - 1, last_y = src.h - 1;
  const size_t row_bytes = size_t(new_w) * 4;
  int64_t previous = -1;
  for (int64_t j = 0; j < new_h; ++j) {
    const int64_t sy = std::min((j * step_y + 512) >> 10, last_y);
    uint8_t* d = out + j * new_w * 4;
    if (sy == previous) {  // enlarged: the row above took the same source row
      std::memcpy(d, d - row_bytes, row_bytes);
      continue;
    }
    previous = sy;
    const uint8_t* row = src.At(0, sy, 4);
    for (int64_t i = 0, x10 = 512; i < new_w; ++i, x10 += step_x) {
      std::memcpy(d + i * 4, row + std::min(x10 >> 10, last_x) * 4, 4);
    }
  }
}

// 16.16 steps; inner samples are bilinear over the whole image, those on the
// rectangle's first and last rows and columns take the nearest pixel.
void ScaleBilinear32Into(uint8_t* out, const Rows& src, int64_t new_w, int64_t new_h) {
  if (src.w == new_w && src.h == new_h) return CopyRect(out, src, 4);
  const int64_t step_x = (src.w >= 2 && new_w >= 2) ? ((src.w - 1) << 16) / (new_w - 1) : 0;
  const int64_t step_y = (src.h >= 2 && new_h >= 2) ? ((src.h - 1) << 16) / (new_h - 1) : 0;
  auto at = [&src](int64_t x, int64_t y) {
    return LoadPixel(src.pixels + (y * src.stride + x) * 4);
  };
  for (int64_t j = 0; j < new_h; ++j) {
    const int64_t y16 = j * step_y;
    const int64_t sy = std::min(y16 >> 16, src.h - 1);
    const int64_t py = src.y + sy;
    uint8_t* d = out + j * new_w * 4;
    for (int64_t i = 0; i < new_w; ++i) {
      const int64_t x16 = i * step_x;
      const int64_t sx = std::min(x16 >> 16, src.w - 1);
      const int64_t px = src.x + sx;
      uint32_t v;
      if (sx != 0 && sy != 0 && sx != src.w - 1 && sy != src.h - 1) {
        v = Bilinear(at(px, py), at(px + 1, py), at(px, py + 1), at(px + 1, py + 1),
                     uint32_t(x16 >> 8) & 255, uint32_t(y16 >> 8) & 255);
      } else {
        v = at(px, py);
      }
      StorePixel(d + i * 4, v);
    }
  }
}

// Truncating 10-bit steps over the whole rectangle; pixels of `size` bytes.
void ScaleIndexedInto(uint8_t* out, const Rows& src, int64_t new_w, int64_t new_h, int64_t size) {
  if (src.w == new_w && src.h == new_h) return CopyRect(out, src, size);
  const int64_t step_x = (src.w << 10) / new_w;
  const int64_t step_y = (src.h << 10) / new_h;
  for (int64_t j = 0; j < new_h; ++j) {
    const int64_t sy = std::min((j * step_y) >> 10, src.h - 1);
    const uint8_t* row = src.At(0, sy, size);
    uint8_t* d = out + j * new_w * size;
    for (int64_t i = 0; i < new_w; ++i) {
      const int64_t sx = std::min((i * step_x) >> 10, src.w - 1);
      std::memcpy(d + i * size, row + sx * size, size_t(size));
    }
  }
}

// The scaled source: one buffer for every call on the engine thread.  A very
// large one is let go when its call ends.
class ScaleScratch {
 public:
  // Null when the memory cannot be had.
  uint8_t* Get(size_t bytes) {
    if (bytes > capacity_) {
      buffer_.reset(new (std::nothrow) uint8_t[bytes]);
      capacity_ = buffer_ ? bytes : 0;
    }
    return buffer_.get();
  }
  void Trim() {
    if (capacity_ > kKeep) {
      buffer_.reset();
      capacity_ = 0;
    }
  }

 private:
  static constexpr size_t kKeep = size_t(16) << 20;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t capacity_ = 0;
};

thread_local ScaleScratch scratch;

struct ScratchTrim {
  ~ScratchTrim() { scratch.Trim(); }
};

bool ScaledSizeAllowed(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= kBlitMaxScaledSide && h <= kBlitMaxScaledSide;
}

bool RectInside(int64_t stride, int64_t height, int64_t x, int64_t y, int64_t w, int64_t h) {
  return stride > 0 && x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= stride && y + h <= height;
}

// Packed colours of the 256 indices: alpha 0xFF for a drawable index, all 0
// for the transparent index (when honoured) and for indices past the
// palette, so that a corrupt picture never reads beyond its palette.
void BuildPalette(const ImageRecord& image, bool honour_transparent, uint32_t* out) {
  const uint32_t count = std::min<uint32_t>(image.palette_count, 256);
  for (uint32_t i = 0; i < 256; ++i) {
    if (i >= count || (honour_transparent && i == image.transparent)) {
      out[i] = 0;
      continue;
    }
    const uint8_t* e = image.palette + i * 3;
    out[i] = kOpaque | (uint32_t(e[0]) << 16) | (uint32_t(e[1]) << 8) | e[2];
  }
}

using BlitPath = void (*)(const BlitJob&);

BlitPath Choose32(const BlitRequest& request, const ImageRecord& image, double alpha,
                  bool same_size) {
  const bool unturned = std::fabs(request.angle) < 1;  // the angle as an integer is 0
  const bool smooth = request.flags & BLIT_FLAG_SMOOTH_ROTATE;
  if ((request.flags & BLIT_FLAG_INVERT) && (image.flags & IMAGE_FLAG_TRANSPARENT)) {
    return BlitInvert32;
  }
  if (!(image.flags & IMAGE_FLAG_ALPHA)) {
    if (unturned) {
      return (!(image.flags & IMAGE_FLAG_TRANSPARENT) && alpha >= 1) ? BlitCopyRows32 : BlitMask32;
    }
    return smooth ? BlitRotatedSmooth32 : BlitRotatedMask32;
  }
  if (request.angle != 0) return smooth ? BlitRotatedSmooth32 : BlitRotatedAlpha32;
  if (!same_size) return nullptr;
  return (request.flags & BLIT_FLAG_OVER_OPAQUE) ? BlitAlphaOverOpaque32 : BlitAlpha32;
}

BlitPath ChooseIndexed(const BlitRequest& request, const ImageRecord& image, bool same_size) {
  const bool unturned = std::fabs(request.angle) < 1;
  const bool smooth = request.flags & BLIT_FLAG_SMOOTH_ROTATE;
  if ((request.flags & BLIT_FLAG_INVERT) && (image.flags & IMAGE_FLAG_TRANSPARENT)) {
    return BlitInvertIndexed;
  }
  if (!(image.flags & IMAGE_FLAG_ALPHA)) {
    if (unturned) return BlitIndexed;
    return smooth ? BlitRotatedSmoothIndexed : BlitRotatedIndexed;
  }
  if (!same_size) return nullptr;
  if (request.angle != 0) return smooth ? BlitRotatedSmoothIndexedAlpha : BlitRotatedIndexedAlpha;
  return (request.flags & BLIT_FLAG_OVER_OPAQUE) ? BlitIndexedAlphaOverOpaque : BlitIndexedAlpha;
}

bool IsTurnedPath(BlitPath path) {
  return path == BlitInvert32 || path == BlitInvertIndexed || path == BlitRotatedMask32 ||
         path == BlitRotatedSmooth32 || path == BlitRotatedAlpha32 ||
         path == BlitRotatedIndexed || path == BlitRotatedSmoothIndexed ||
         path == BlitRotatedIndexedAlpha || path == BlitRotatedSmoothIndexedAlpha;
}

}  // namespace

RECT GetRotatedBounds(BlitRequest* request) {
  if (!request) return RECT{};
  const Box b = DestinationBox(request);
  return RECT{ClampToInt32(b.left), ClampToInt32(b.top), ClampToInt32(b.right),
              ClampToInt32(b.bottom)};
}

RECT ComputeBlitClipRect(const SurfaceInfo& dst, const BlitRequest& request) {
  const RECT bounds{0, 0, std::max(dst.width, 0), std::max(dst.height, 0)};
  if (!(request.flags & BLIT_FLAG_CLIP)) return bounds;
  // The clip rectangle is kept in scene coordinates; the object's scene
  // position and its centre in the destination tell the offset.
  const int64_t ox = int64_t(request.scene_x) - request.x;
  const int64_t oy = int64_t(request.scene_y) - request.y;
  const RECT moved{ClampToInt32(request.clip.left - ox), ClampToInt32(request.clip.top - oy),
                   ClampToInt32(request.clip.right - ox), ClampToInt32(request.clip.bottom - oy)};
  return IntersectRect(moved, bounds);
}

void BlitSurface(const SurfaceInfo& dst, BlitRequest* request, const ImageRecord& image,
                 int32_t src_x, int32_t src_y, int32_t src_w, int32_t src_h, double alpha,
                 uint32_t tint) {
  if (!request || !dst.pixels || dst.width <= 0 || dst.height <= 0) return;
  // The integer conversions of a non-finite angle or alpha are undefined.
  if (!std::isfinite(request->angle) || !std::isfinite(alpha)) return;

  // The source rectangle, cut to the picture.  A strip of frames is one tall
  // picture; its height is a 32-bit product (16 bits would wrap).  A
  // negative origin is cut like the far edges rather than read before the
  // pixels, and an empty rectangle draws nothing.
  const int64_t image_w = image.width;
  const int64_t image_h = int64_t(image.height) * std::max<int64_t>(image.frames, 1);
  const int64_t pixel_size = ImagePixelSize(image);
  if (!image.pixels || image_w * image_h * pixel_size > image.size) return;
  int64_t sx = src_x, sy = src_y, sw = src_w, sh = src_h;
  if (sx < 0) {
    sw += sx;
    sx = 0;
  }
  if (sy < 0) {
    sh += sy;
    sy = 0;
  }
  sh = std::min(sh, image_h - sy);
  sw = std::min(sw, image_w - sx);
  if (sw <= 0 || sh <= 0) return;

  const Box box = DestinationBox(request);
  const bool indexed = ImageIsIndexed(image);
  if (indexed && !image.palette) {
    WriteGameLog("256color pic without rgbquad!");
    return;
  }

  // Scaling, once, into the scratch buffer, when the request's size differs
  // from the rectangle asked for.
  ScratchTrim trim;
  BlitSource src{image.pixels, image_w, int32_t(sx), int32_t(sy), int32_t(sw), int32_t(sh)};
  const int64_t req_w = request->width, req_h = request->height;
  const bool scaled = req_w != src_w || req_h != src_h;
  // The job for the path, drawing `src` (as it is when asked) inside `clip`.
  auto make_job = [&](const RECT& clip) {
    BlitJob job;
    job.dst = dst.pixels;
    job.dst_width = dst.width;
    job.dst_height = dst.height;
    job.left = box.left;
    job.top = box.top;
    job.clip = clip;
    job.src = src;
    job.angle = request->angle;
    job.alpha = alpha;
    job.tint = tint;
    job.pixel_size = uint32_t(pixel_size);
    job.over_opaque_destination = request->over_opaque_destination;
    return job;
  };
  // An unturned, untinted per-pixel-alpha picture scaled by nearest sampling
  // is drawn straight from its pixels, without the scaled copy.
  if (scaled && !indexed && (image.flags & IMAGE_FLAG_ALPHA) && request->angle == 0 &&
      !(request->flags & (BLIT_FLAG_SMOOTH_SCALE | BLIT_FLAG_OVER_OPAQUE)) &&
      !((request->flags & BLIT_FLAG_INVERT) && (image.flags & IMAGE_FLAG_TRANSPARENT)) &&
      !HasTint(tint)) {
    if (!ScaledSizeAllowed(req_w, req_h)) return;
    const RECT clip = ComputeBlitClipRect(dst, *request);
    if (IsRectEmpty(clip)) return;
    BlitScaledAlpha32(make_job(clip), int32_t(req_w), int32_t(req_h));
    return;
  }
  if (scaled) {
    if (!ScaledSizeAllowed(req_w, req_h)) return;
    uint8_t* out = scratch.Get(size_t(req_w * req_h * pixel_size));
    if (!out) return;
    const Rows rows{image.pixels, image_w, image_h, sx, sy, sw, sh};
    if (indexed) {
      ScaleIndexedInto(out, rows, req_w, req_h, pixel_size);
    } else if (request->flags & BLIT_FLAG_SMOOTH_SCALE) {
      ScaleBilinear32Into(out, rows, req_w, req_h);
    } else {
      ScaleNearest32Into(out, rows, req_w, req_h);
    }
    src = BlitSource{out, req_w, 0, 0, int32_t(req_w), int32_t(req_h)};
  }

  const RECT clip = ComputeBlitClipRect(dst, *request);
  if (IsRectEmpty(clip)) return;

  const bool same_size = req_w == src.w && req_h == src.h;
  const BlitPath path = indexed ? ChooseIndexed(*request, image, same_size)
                                : Choose32(*request, image, alpha, same_size);
  // An unturned per-pixel-alpha picture cut smaller than its unscaled
  // request has no path.
  if (!path) return;

  BlitJob job = make_job(clip);
  // The inverting paths turn even at angle 0, where the box is not the
  // square; the square is still centred on the request's centre.
  if (IsTurnedPath(path) && request->angle == 0) {
    const int64_t r = request->radius >= 1 ? request->radius
                                           : HalfDiagonal(request->width, request->height);
    job.left = int64_t(request->x) - r;
    job.top = int64_t(request->y) - r;
  }
  uint32_t palette[256];
  if (indexed) {
    const bool smooth = path == BlitRotatedSmoothIndexed || path == BlitRotatedSmoothIndexedAlpha;
    BuildPalette(image, !smooth, palette);
    job.palette = palette;
  }
  path(job);
}

std::unique_ptr<uint8_t[]> ScaleRectNearest32(const uint8_t* pixels, int32_t stride,
                                              int32_t height, int32_t src_x, int32_t src_y,
                                              int32_t src_w, int32_t src_h, int32_t new_w,
                                              int32_t new_h) {
  if (!pixels || !ScaledSizeAllowed(new_w, new_h)) return nullptr;
  if (!RectInside(stride, height, src_x, src_y, src_w, src_h)) return nullptr;
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[size_t(new_w) * new_h * 4]);
  if (!out) return nullptr;
  ScaleNearest32Into(out.get(), Rows{pixels, stride, height, src_x, src_y, src_w, src_h}, new_w,
                     new_h);
  return out;
}

std::unique_ptr<uint8_t[]> ScaleRectNearest(const uint8_t* pixels, int32_t stride, int32_t height,
                                            int32_t src_x, int32_t src_y, int32_t src_w,
                                            int32_t src_h, int32_t new_w, int32_t new_h,
                                            uint32_t image_flags) {
  if (!pixels || !ScaledSizeAllowed(new_w, new_h)) return nullptr;
  if (!RectInside(stride, height, src_x, src_y, src_w, src_h)) return nullptr;
  const int64_t size = (image_flags & IMAGE_FLAG_ALPHA) ? 2 : 1;
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[size_t(new_w) * new_h * 2]());
  if (!out) return nullptr;
  ScaleIndexedInto(out.get(), Rows{pixels, stride, height, src_x, src_y, src_w, src_h}, new_w,
                   new_h, size);
  return out;
}

uint32_t SampleNearestClamped(const SurfaceInfo& surface, int32_t x, int32_t y) {
  if (!surface.pixels || surface.width <= 0 || surface.height <= 0) return 0;
  const int32_t cx = std::clamp(x, 0, surface.width - 1);
  const int32_t cy = std::clamp(y, 0, surface.height - 1);
  const uint32_t v = LoadPixel(surface.pixels + (int64_t(cy) * surface.width + cx) * 4);
  return (cx != x || cy != y) ? (v & kColourMask) : v;
}

uint32_t SampleNearestClamped(const SurfaceInfo& surface, Fixed16 x, Fixed16 y) {
  return SampleNearestClamped(surface, ClampToInt32(x.value >> 16), ClampToInt32(y.value >> 16));
}

uint32_t SampleBilinear(const SurfaceInfo& surface, int64_t x16, int64_t y16) {
  if (!surface.pixels || surface.width <= 0 || surface.height <= 0) return 0;
  const int64_t x = x16 >> 16, y = y16 >> 16;
  auto at = [&surface](int64_t px, int64_t py) {
    px = std::clamp<int64_t>(px, 0, surface.width - 1);
    py = std::clamp<int64_t>(py, 0, surface.height - 1);
    return LoadPixel(surface.pixels + (py * surface.width + px) * 4);
  };
  return Bilinear(at(x, y), at(x + 1, y), at(x, y + 1), at(x + 1, y + 1),
                  uint32_t(x16 >> 8) & 255, uint32_t(y16 >> 8) & 255);
}

void BlendPixelAlpha(uint8_t* dst, uint32_t sample, uint8_t alpha8) {
  if (dst) BlendPixel(dst, sample, alpha8);
}
