// The planes of an engine image frame: splitting and joining colour and
// alpha, the run-length code and the choice between it and zlib.
#include <zlib.h>

#include <cstring>

#include "engine/render/pps_image.h"

namespace {

constexpr uint32_t kRleMaxCount = 16383;  // 6 + 8 bits of count

template <uint32_t kUnit>
bool SameUnit(const uint8_t* a, const uint8_t* b) {
  if constexpr (kUnit == 1) return *a == *b;
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// The mark of a unit: 0 when neither neighbour equals it, else its value made
// non-zero, so units of one run share a mark and two runs of different
// values never do.
template <uint32_t kUnit>
uint32_t RunMark(const uint8_t* plane, uint32_t i, uint32_t n) {
  const uint8_t* u = plane + size_t(i) * kUnit;
  const bool in_run =
      (i > 0 && SameUnit<kUnit>(u - kUnit, u)) || (i + 1 < n && SameUnit<kUnit>(u, u + kUnit));
  if (!in_run) return 0;
  if constexpr (kUnit == 1) return uint32_t(u[0]) + 1;
  return (uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16) | 0x1000000u;
}

// Bytes of the token for a segment of `c` units.
template <uint32_t kUnit>
uint32_t TokenSize(uint32_t c, bool run) {
  return (c < 64 ? 1 : 2) + (run ? kUnit : c * kUnit);
}

template <uint32_t kUnit>
uint8_t* EmitToken(uint8_t* out, const uint8_t* units, uint32_t c, bool run) {
  const uint8_t op = run ? 0 : 1;
  if (c < 64) {
    *out++ = uint8_t(c << 2 | op);
  } else {
    *out++ = uint8_t((c << 2 | (op + 2)) & 0xFF);
    *out++ = uint8_t(c >> 6);
  }
  const uint32_t bytes = run ? kUnit : c * kUnit;
  std::memcpy(out, units, bytes);
  return out + bytes;
}

// Walks the segments of the plane: a segment ends where the mark changes or
// at 16383 units, so a long run becomes several run tokens.  `emit(start,
// count, run)` is called once per segment, in order.
template <uint32_t kUnit, typename Emit>
void WalkSegments(const uint8_t* plane, uint32_t n, Emit&& emit) {
  if (n == 0) return;  // the count starts at 1: an empty plane would emit a unit past its end
  uint32_t previous = RunMark<kUnit>(plane, 0, n);
  uint32_t count = 1;
  for (uint32_t i = 1; i < n; ++i) {
    const uint32_t mark = RunMark<kUnit>(plane, i, n);
    if (mark != previous || count == kRleMaxCount) {
      emit(i - count, count, previous != 0);
      count = 0;
    }
    previous = mark;
    ++count;
  }
  emit(n - count, count, previous != 0);
}

template <uint32_t kUnit>
std::unique_ptr<uint8_t[]> RleEncode(const uint8_t* plane, uint32_t n, uint32_t* out_size) {
  uint64_t total = 0;
  WalkSegments<kUnit>(plane, n,
                      [&](uint32_t, uint32_t c, bool run) { total += TokenSize<kUnit>(c, run); });
  *out_size = 0;
  if (total > UINT32_MAX) return nullptr;
  std::unique_ptr<uint8_t[]> out(new uint8_t[total ? total : 1]);
  uint8_t* w = out.get();
  WalkSegments<kUnit>(plane, n, [&](uint32_t start, uint32_t c, bool run) {
    w = EmitToken<kUnit>(w, plane + size_t(start) * kUnit, c, run);
  });
  *out_size = uint32_t(total);
  return out;
}

// Fills `count` units with the one at `unit`, doubling the copied span.
void FillUnits(uint8_t* out, const uint8_t* unit, uint32_t unit_size, uint32_t count) {
  const size_t total = size_t(count) * unit_size;
  if (total == 0) return;
  if (unit_size == 1) {
    std::memset(out, unit[0], total);
    return;
  }
  std::memcpy(out, unit, unit_size);
  size_t done = unit_size;
  while (done < total) {
    const size_t step = done < total - done ? done : total - done;
    std::memcpy(out + done, out, step);
    done += step;
  }
}

}  // namespace

std::unique_ptr<uint8_t[]> RleEncodeBytes(const uint8_t* plane, uint32_t unit_count,
                                          uint32_t* out_size) {
  return RleEncode<1>(plane, unit_count, out_size);
}

std::unique_ptr<uint8_t[]> RleEncodePixels24(const uint8_t* plane, uint32_t unit_count,
                                             uint32_t* out_size) {
  return RleEncode<3>(plane, unit_count, out_size);
}

bool RleDecodePlane(const uint8_t* code, uint32_t code_size, uint32_t unit, uint8_t* plane,
                    uint32_t plane_size) {
  uint32_t in = 0;
  uint32_t out = 0;
  while (in < code_size) {
    const uint8_t first = code[in++];
    const uint32_t op = first & 3;
    uint32_t count = first >> 2;
    if (op >= 2) {
      if (in >= code_size) return false;
      count |= uint32_t(code[in++]) << 6;
    }
    const uint64_t bytes = uint64_t(count) * unit;
    if (bytes > plane_size - out) return false;
    if (op & 1) {  // literal: the units follow
      if (bytes > code_size - in) return false;
      std::memcpy(plane + out, code + in, bytes);
      in += uint32_t(bytes);
    } else {  // run: one unit follows
      if (unit > code_size - in) return false;
      FillUnits(plane + out, code + in, unit, count);
      in += unit;
    }
    out += uint32_t(bytes);
  }
  return out == plane_size;
}

std::unique_ptr<uint8_t[]> PackBestOfRleZlib(const uint8_t* plane, uint32_t n, uint32_t image_flags,
                                             PpsFrameHeader* header, uint32_t* out_size) {
  const bool indexed = image_flags & (IMAGE_FLAG_EXTRA_BLOCK | IMAGE_FLAG_PALETTE);
  uint32_t rle_size = 0, zlib_size = 0;
  auto rle =
      indexed ? RleEncodeBytes(plane, n, &rle_size) : RleEncodePixels24(plane, n / 3, &rle_size);
  auto packed = ZlibPackBuffer(plane, n, &zlib_size);
  *out_size = 0;
  if (!rle || !packed) return nullptr;
  if (zlib_size < rle_size) {
    header->flags |= PPS_FRAME_COLOUR_ZLIB;
    *out_size = zlib_size;
    return packed;
  }
  header->flags |= PPS_FRAME_COLOUR_RLE;
  *out_size = rle_size;
  return rle;
}

bool DecodePlaneByFlags(const uint8_t* part, uint32_t part_size, uint16_t frame_flags,
                        uint8_t* plane, uint32_t plane_size) {
  if (frame_flags & PPS_FRAME_COLOUR_ZLIB) {
    uLongf produced = plane_size;
    return uncompress(plane, &produced, part, part_size) == Z_OK && produced == plane_size;
  }
  return RleDecodePlane(part, part_size, (frame_flags & PPS_FRAME_INDEXED) ? 1 : 3, plane,
                        plane_size);
}

void SplitColourAlpha(const uint8_t* frame, uint32_t pixel_count, bool indexed, uint8_t* colour,
                      uint8_t* alpha) {
  if (indexed) {
    for (uint32_t i = 0; i < pixel_count; ++i) {
      colour[i] = frame[2 * i];
      if (alpha) alpha[i] = frame[2 * i + 1];
    }
    return;
  }
  for (uint32_t i = 0; i < pixel_count; ++i) {
    const uint8_t* p = frame + size_t(i) * 4;
    uint8_t* c = colour + size_t(i) * 3;
    c[0] = p[0];
    c[1] = p[1];
    c[2] = p[2];
    if (alpha) alpha[i] = p[3];
  }
}

void JoinColourAlpha(const uint8_t* colour, const uint8_t* alpha, uint32_t pixel_count,
                     bool indexed, uint8_t* frame) {
  // Forward order: a pixel's bytes are read before anything at or past them
  // is written, also when the colour plane is the frame's own tail.
  if (indexed) {
    for (uint32_t i = 0; i < pixel_count; ++i) {
      const uint8_t index = colour[i];
      frame[2 * i] = index;
      frame[2 * i + 1] = alpha ? alpha[i] : 0xFF;
    }
    return;
  }
  if (pixel_count == 0) return;
  // A word at a time: the last pixel alone, as its word would read past the plane.
  const uint32_t last = pixel_count - 1;
  for (uint32_t i = 0; i < last; ++i) {
    uint32_t word;
    std::memcpy(&word, colour + size_t(i) * 3, 4);
    word = (word & 0x00FFFFFFu) | uint32_t(alpha ? alpha[i] : 0xFF) << 24;
    std::memcpy(frame + size_t(i) * 4, &word, 4);
  }
  uint8_t* p = frame + size_t(last) * 4;
  const uint8_t* c = colour + size_t(last) * 3;
  p[0] = c[0];
  p[1] = c[1];
  p[2] = c[2];
  p[3] = alpha ? alpha[last] : 0xFF;
}
