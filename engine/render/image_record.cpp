#include "engine/render/image_record.h"

#include <cstring>

namespace {

bool OwnsPalette(const ImageRecord& r) {
  return r.flags & (IMAGE_FLAG_EXTRA_BLOCK | IMAGE_FLAG_PALETTE);
}

// With the extra block flag the palette field holds that 32-byte block
// whatever the palette flag says (count x 3 bytes of it would read past it).
uint32_t PaletteBytes(const ImageRecord& r) {
  return (r.flags & IMAGE_FLAG_EXTRA_BLOCK) ? 32 : r.palette_count * 3u;
}

}  // namespace

ImageRecord* ExtractImageFrame(ImageRecord* out, const ImageRecord* source, int32_t frame) {
  if (!out || !source) return out;
  const uint32_t w = source->width, h = source->height;
  ImageRecord r;
  r.width = source->width;
  r.height = source->height;
  r.size = w * h * 4;
  r.pixels = new uint8_t[r.size]();
  r.transparent = source->transparent;
  r.frames = 1;
  r.flags = source->flags & ~IMAGE_FLAG_DELAYS;
  r.extra[0] = source->extra[0];
  r.extra[1] = source->extra[1];
  r.frames_per_row = 1;
  *out = r;

  // A frame that the source does not hold leaves the new frame blank rather
  // than reading past the source's pixels.
  const uint64_t n = source->frames_per_row > 1 ? source->frames_per_row : 1;
  const uint64_t stride = uint64_t(w) * n * 4;
  const uint64_t row_bytes = uint64_t(w) * 4;
  if (!source->pixels || frame < 0 || frame >= source->frames || ImagePixelSize(*source) != 4)
    return out;
  const uint64_t first_row = (frame / n) * h;
  const uint64_t column = (frame % n) * row_bytes;
  if ((first_row + h) * stride > source->size) return out;
  for (uint32_t y = 0; y < h; ++y)
    std::memcpy(out->pixels + y * row_bytes, source->pixels + (first_row + y) * stride + column,
                row_bytes);
  return out;
}

void CopyImageSurface(const ImageRecord* source, ImageRecord* target, bool copy_pixels) {
  if (!source || !target || source == target) return;
  FreeImageRecord(target);
  *target = *source;
  // Blocks the flags do not mark as owned stay shared, as the words say.
  if (source->flags & IMAGE_FLAG_DELAYS) target->delays = nullptr;
  if (OwnsPalette(*source)) target->palette = nullptr;
  target->pixels = nullptr;
  if ((source->flags & IMAGE_FLAG_DELAYS) && source->delays) {
    target->delays = new uint32_t[source->frames];
    std::memcpy(target->delays, source->delays, source->frames * sizeof(uint32_t));
  }
  if (OwnsPalette(*source) && source->palette) {
    target->palette = new uint8_t[PaletteBytes(*source)];
    std::memcpy(target->palette, source->palette, PaletteBytes(*source));
  }
  if (copy_pixels && source->pixels) {
    target->pixels = new uint8_t[source->size];
    std::memcpy(target->pixels, source->pixels, source->size);
  } else {
    target->size = 0;
  }
  target->frames_per_row = 1;
  target->load_time = 0;
  target->reserved = 0;
}

void FreeImageRecord(ImageRecord* record) {
  if (!record) return;
  if ((record->flags & IMAGE_FLAG_DELAYS) && record->delays) delete[] record->delays;
  if (OwnsPalette(*record)) delete[] record->palette;
  delete[] record->pixels;
  *record = ImageRecord{};
}
