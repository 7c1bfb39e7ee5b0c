// The byte layout the blitter's fuzz target reads, and its writer for the
// seed corpus: a picture (flags, size, frames, transparent index, palette,
// pixels), a request, a source rectangle, an alpha factor and a tint, all
// little-endian.  Sizes are kept small so that every input runs quickly.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/render/blitter.h"

struct BlitFuzzInput {
  uint8_t image_flags = 0;
  uint8_t width = 0;   // of a frame
  uint8_t height = 0;
  uint8_t frames = 1;
  uint16_t transparent = 0;
  uint16_t palette_count = 0;  // entries that follow the fixed fields
  double angle = 0;
  int16_t x = 0, y = 0, scene_x = 0, scene_y = 0, width_drawn = 0, height_drawn = 0, radius = 0;
  uint16_t flags = 0;
  int16_t clip[4] = {0, 0, 0, 0};
  int16_t src[4] = {0, 0, 0, 0};  // x, y, w, h
  double alpha = 1;
  uint32_t tint = BLIT_NO_TINT;
  std::vector<uint8_t> palette;  // palette_count * 3 bytes
  std::vector<uint8_t> pixels;   // the rest
};

namespace blit_fuzz {

constexpr size_t kFixedSize = 1 + 1 + 1 + 1 + 2 + 2 + 8 + 7 * 2 + 2 + 4 * 2 + 4 * 2 + 8 + 4;

template <class T>
void Put(std::vector<uint8_t>& out, T v) {
  const size_t at = out.size();
  out.resize(at + sizeof v);
  std::memcpy(out.data() + at, &v, sizeof v);
}

template <class T>
T Take(const uint8_t*& p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  p += sizeof v;
  return v;
}

inline std::vector<uint8_t> Encode(const BlitFuzzInput& in) {
  std::vector<uint8_t> out;
  Put(out, in.image_flags);
  Put(out, in.width);
  Put(out, in.height);
  Put(out, in.frames);
  Put(out, in.transparent);
  Put(out, in.palette_count);
  Put(out, in.angle);
  for (int16_t v : {in.x, in.y, in.scene_x, in.scene_y, in.width_drawn, in.height_drawn, in.radius})
    Put(out, v);
  Put(out, in.flags);
  for (int16_t v : in.clip) Put(out, v);
  for (int16_t v : in.src) Put(out, v);
  Put(out, in.alpha);
  Put(out, in.tint);
  out.insert(out.end(), in.palette.begin(), in.palette.end());
  out.insert(out.end(), in.pixels.begin(), in.pixels.end());
  return out;
}

// False when the bytes are shorter than the fixed fields and the palette.
inline bool Decode(const uint8_t* data, size_t size, BlitFuzzInput* in) {
  if (size < kFixedSize) return false;
  const uint8_t* p = data;
  in->image_flags = Take<uint8_t>(p);
  in->width = Take<uint8_t>(p);
  in->height = Take<uint8_t>(p);
  in->frames = Take<uint8_t>(p);
  in->transparent = Take<uint16_t>(p);
  in->palette_count = Take<uint16_t>(p);
  in->angle = Take<double>(p);
  for (int16_t* v : {&in->x, &in->y, &in->scene_x, &in->scene_y, &in->width_drawn,
                     &in->height_drawn, &in->radius})
    *v = Take<int16_t>(p);
  in->flags = Take<uint16_t>(p);
  for (int16_t& v : in->clip) v = Take<int16_t>(p);
  for (int16_t& v : in->src) v = Take<int16_t>(p);
  in->alpha = Take<double>(p);
  in->tint = Take<uint32_t>(p);
  const size_t palette_bytes = size_t(in->palette_count) * 3;
  if (size - kFixedSize < palette_bytes) return false;
  in->palette.assign(p, p + palette_bytes);
  p += palette_bytes;
  in->pixels.assign(p, data + size);
  return true;
}

}  // namespace blit_fuzz
