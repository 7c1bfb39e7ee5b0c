// The plain records that carry pictures between the parts of the engine: the
// in-memory picture, the frame record through which an image holder names one
// frame of a cached picture, and the description of a 32-bit drawing surface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/name_key.h"

constexpr uint32_t IMAGE_FLAG_TRANSPARENT = 0x1;
constexpr uint32_t IMAGE_FLAG_EXTRA_BLOCK = 0x2;  // the palette field holds a 32-byte block
constexpr uint32_t IMAGE_FLAG_PALETTE = 0x4;
constexpr uint32_t IMAGE_FLAG_ALPHA = 0x8;
constexpr uint32_t IMAGE_FLAG_DELAYS = 0x10;
constexpr uint32_t IMAGE_FLAG_EXTRA_PAIR = 0x20;
constexpr uint32_t IMAGE_FLAG_CHANGED = 0x200;

constexpr uint32_t IMAGE_NO_TRANSPARENT_INDEX = 256;
constexpr uint32_t ENGINE_EMPTY_COLOUR = 0xFF00FF;

// Owned blocks are allocated with new[]: pixels and palette (or the 32-byte
// extra block, owned with flag 2 as the palette is with flag 4) as uint8_t,
// delays as uint32_t.  FreeImageRecord releases them.
struct ImageRecord {
  uint32_t serial = 0;  // cache serial; 0 when not cached
  uint16_t width = 0;   // of one frame
  uint16_t height = 0;
  uint8_t* pixels = nullptr;
  uint32_t size = 0;  // bytes of pixels
  uint32_t transparent = 0;  // palette index (256: none) or COLORREF
  uint16_t frames = 0;
  uint32_t flags = 0;
  uint8_t* palette = nullptr;  // entries of red, green, blue
  uint16_t palette_count = 0;
  uint32_t* delays = nullptr;  // ms per frame
  uint16_t extra[2] = {0, 0};
  uint32_t frames_per_row = 0;  // above 1: frames lie in a grid of that many columns
  uint32_t load_time = 0;
  uint32_t reserved = 0;
};

struct ImageFrameRecord {
  uint32_t serial = 0;  // compared with the image's serial to tell a stale pointer
  ImageRecord* image = nullptr;
  int32_t source_x = 0;
  int32_t source_y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t frame = 0;
  uint32_t tint = 0;  // ENGINE_EMPTY_COLOUR: no tint
  NameKey key{};
};

struct SurfaceInfo {
  uint8_t* pixels = nullptr;  // blue, green, red, alpha; rows of width * 4 bytes
  int32_t width = 0;
  int32_t height = 0;
  uint32_t pixel_size = 0;
  uint32_t colour_key = ENGINE_EMPTY_COLOUR;
};

inline bool ImageIsIndexed(const ImageRecord& r) {
  return r.flags & (IMAGE_FLAG_PALETTE | IMAGE_FLAG_EXTRA_BLOCK);
}

// Bytes of one pixel: 4 for 32-bit records, 1 for indexed ones, 2 for
// indexed ones with an alpha byte.
inline uint32_t ImagePixelSize(const ImageRecord& r) {
  if (!ImageIsIndexed(r)) return 4;
  return (r.flags & IMAGE_FLAG_ALPHA) ? 2 : 1;
}

inline bool ImageIsGrid(const ImageRecord& r) { return r.frames_per_row > 1; }

// Byte offset of pixel (px, py) of frame `frame`, stacked or in a grid; false
// when the pixel lies outside the frame, the frame outside the record, or the
// bytes outside the pixel buffer.  Grid records are 32-bit.
inline bool ImagePixelOffset(const ImageRecord& r, int32_t frame, int32_t px, int32_t py,
                             size_t* offset) {
  if (!r.pixels || px < 0 || py < 0 || px >= r.width || py >= r.height) return false;
  if (frame < 0 || frame >= r.frames) return false;
  const uint64_t w = r.width, h = r.height;
  uint64_t index;
  uint32_t bytes;
  if (ImageIsGrid(r)) {
    const uint64_t n = r.frames_per_row;
    index = (py + (frame / n) * h) * (w * n) + (frame % n) * w + px;
    bytes = 4;
  } else {
    index = px + py * w + frame * h * w;
    bytes = ImagePixelSize(r);
  }
  if ((index + 1) * bytes > r.size) return false;
  *offset = static_cast<size_t>(index * bytes);
  return true;
}

// Takes one frame of a 32-bit record out as a new one-frame record.
ImageRecord* ExtractImageFrame(ImageRecord* out, const ImageRecord* source, int32_t frame);
// Frees what `target` owns, then makes it a deep copy of `source`.
void CopyImageSurface(const ImageRecord* source, ImageRecord* target, bool copy_pixels);
// Frees what the record owns and zeroes it.
void FreeImageRecord(ImageRecord* record);
