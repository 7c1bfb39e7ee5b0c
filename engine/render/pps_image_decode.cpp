// Reading engine image files.  Files come from skin packs as well as from
// this program, so every size is checked against the bytes given before
// anything is allocated, and every plane must decode to exactly its size.
#include <zlib.h>

#include <cstring>
#include <new>

#include "engine/core/engine_log.h"
#include "engine/render/pps_image.h"

namespace {

// The most bytes one byte of a part can decode to: a long run token of a
// 3-byte unit is 5 bytes for 16383 x 3 (zlib stays near 1032).
constexpr uint64_t kMaxExpansion = 16383 * 3 / 5 + 1;

bool InflateExactly(const uint8_t* part, uint32_t part_size, uint8_t* plane, uint32_t plane_size) {
  uLongf produced = plane_size;
  return uncompress(plane, &produced, part, part_size) == Z_OK && produced == plane_size;
}

// The colour (or index) plane by the method.
bool DecodeColourPlane(const uint8_t* part, uint32_t part_size, uint8_t method, uint16_t flags,
                       uint8_t* plane, uint32_t plane_size) {
  const uint32_t unit = (flags & PPS_FRAME_INDEXED) ? 1 : 3;
  switch (method) {
    case PPS_METHOD_RLE_RLE:
    case PPS_METHOD_RLE_ZLIB:
      return RleDecodePlane(part, part_size, unit, plane, plane_size);
    case PPS_METHOD_ZLIB_ZLIB:
      return InflateExactly(part, part_size, plane, plane_size);
    case PPS_METHOD_BEST_ZLIB:
      return DecodePlaneByFlags(part, part_size, flags, plane, plane_size);
  }
  return false;
}

bool DecodeAlphaPlane(const uint8_t* part, uint32_t part_size, uint8_t method, uint8_t* plane,
                      uint32_t plane_size) {
  if (method == PPS_METHOD_RLE_RLE) return RleDecodePlane(part, part_size, 1, plane, plane_size);
  return InflateExactly(part, part_size, plane, plane_size);
}

// One frame into `out`; `scratch` holds at least a pixel count of bytes.
bool DecodeFrameWith(const PpsFrameHeader& header, const uint8_t* part, uint8_t method,
                     const uint8_t* previous, uint8_t* out, uint8_t* scratch) {
  const uint32_t decoded = header.decoded_size;
  const bool indexed = header.flags & PPS_FRAME_INDEXED;
  const bool alpha = header.flags & PPS_FRAME_HAS_ALPHA;
  const uint8_t* alpha_part = part + header.colour_size;
  if (method == PPS_METHOD_RAW) {
    if (header.colour_size != decoded) return false;
    std::memcpy(out, part, decoded);
  } else if (!PpsKnownMethod(method)) {
    return false;  // nothing would be written: the frame's pixels would stay uninitialised
  } else if (indexed && !alpha) {
    if (!DecodeColourPlane(part, header.colour_size, method, header.flags, out, decoded))
      return false;
  } else {
    const uint32_t pixel_size = indexed ? 2 : 4;
    if (decoded % pixel_size != 0) return false;
    const uint32_t pixels = decoded / pixel_size;
    const uint32_t colour_size = pixels * (indexed ? 1 : 3);
    // The colour plane goes to the frame's tail and is joined in place, so
    // only the alpha plane needs room of its own.
    uint8_t* colour = out + (decoded - colour_size);
    uint8_t* alpha_plane = alpha ? scratch : nullptr;
    if (!DecodeColourPlane(part, header.colour_size, method, header.flags, colour, colour_size))
      return false;
    if (alpha_plane &&
        !DecodeAlphaPlane(alpha_part, header.alpha_size, method, alpha_plane, pixels))
      return false;
    JoinColourAlpha(colour, alpha_plane, pixels, indexed, out);
  }
  if (previous && (header.flags & PPS_FRAME_DELTA)) {
    if (!indexed && !alpha && method != PPS_METHOD_RAW) {
      // The alpha bytes were not stored but made 255: XORing them with the
      // previous frame's 255 would make every other delta frame transparent.
      for (uint32_t i = 0; i + 4 <= decoded; i += 4) {
        uint32_t pixel, base;
        std::memcpy(&pixel, out + i, 4);
        std::memcpy(&base, previous + i, 4);
        pixel ^= base & 0x00FFFFFFu;  // blue, green, red; alpha is the high byte
        std::memcpy(out + i, &pixel, 4);
      }
    } else {
      for (uint32_t i = 0; i < decoded; ++i) out[i] ^= previous[i];
    }
  }
  return true;
}

bool Refuse(const char* reason) {
  WriteGameLog("DecodePpsImage---->%s", reason);
  return false;
}

uint32_t ReadWord32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// What the header and frame headers say, checked against the bytes.
struct PpsLayout {
  PpsImageHeader header{};
  size_t extra_offset = 0;  // of the extra block or palette
  size_t extra_size = 0;
  size_t frames_offset = 0;
  uint32_t frame_bytes = 0;
  uint32_t pixel_bytes = 0;  // of one pixel
};

bool CheckLayout(const uint8_t* data, size_t length, PpsLayout* layout) {
  if (length < sizeof(PpsImageHeader)) return Refuse("file shorter than its header");
  PpsImageHeader& h = layout->header;
  std::memcpy(&h, data, sizeof h);
  if (!PpsKnownMethod(h.method)) return Refuse("unknown compression method");
  if (h.frames == 0 || h.width == 0 || h.height == 0) return Refuse("image without pixels");
  if (h.palette_count > kPpsMaxPaletteCount) return Refuse("palette of more than 256 entries");

  size_t pos = sizeof(PpsImageHeader);
  layout->extra_offset = pos;
  if (h.flags & IMAGE_FLAG_EXTRA_BLOCK) {
    layout->extra_size = kPpsExtraBlockSize;
  } else if (h.flags & IMAGE_FLAG_PALETTE) {
    if (h.palette_count == 0) return Refuse("palette of no entries");
    layout->extra_size = size_t(h.palette_count) * 3;
  }
  if (layout->extra_size > length - pos) return Refuse("palette or extra block cut");
  pos += layout->extra_size;
  layout->frames_offset = pos;

  const bool indexed = h.flags & (IMAGE_FLAG_EXTRA_BLOCK | IMAGE_FLAG_PALETTE);
  const bool alpha = h.flags & IMAGE_FLAG_ALPHA;
  layout->pixel_bytes = !indexed ? 4 : alpha ? 2 : 1;
  const uint64_t frame_bytes = uint64_t(h.width) * h.height * layout->pixel_bytes;
  if (frame_bytes * h.frames != h.pixel_size)
    return Refuse("frames do not add up to the pixel size");
  layout->frame_bytes = uint32_t(frame_bytes);

  const uint16_t want = (indexed ? PPS_FRAME_INDEXED : 0) | (alpha ? PPS_FRAME_HAS_ALPHA : 0);
  for (uint32_t i = 0; i < h.frames; ++i) {
    PpsFrameHeader f;
    if (sizeof f > length - pos) return Refuse("frame header cut");
    std::memcpy(&f, data + pos, sizeof f);
    pos += sizeof f;
    if (f.decoded_size != layout->frame_bytes) return Refuse("frame of the wrong decoded size");
    if ((f.flags & (PPS_FRAME_INDEXED | PPS_FRAME_HAS_ALPHA)) != want)
      return Refuse("frame flags disagree with the image flags");
    if (h.method == PPS_METHOD_RAW && (f.colour_size != f.decoded_size || f.alpha_size != 0))
      return Refuse("raw frame of the wrong size");
    const uint64_t parts = uint64_t(f.colour_size) + f.alpha_size;
    if (parts > length - pos) return Refuse("frame data cut");
    // No part can grow more than this, so a few bytes cannot make the
    // decoder allocate gigabytes before they fail.
    if (parts * kMaxExpansion < f.decoded_size) return Refuse("frame data too short for its size");
    pos += size_t(parts);
  }
  if ((h.flags & IMAGE_FLAG_EXTRA_PAIR) && 4 > length - pos) return Refuse("trailing pair cut");
  return true;
}

}  // namespace

bool DecodePpsFrame(const PpsFrameHeader& header, const uint8_t* part, uint8_t method,
                    const uint8_t* previous, uint8_t* out) {
  std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[header.decoded_size + 1]);
  return scratch && DecodeFrameWith(header, part, method, previous, out, scratch.get());
}

uint32_t DecodePpsImage(const uint8_t* data, size_t length, ImageRecord* record) {
  if (!data || length < 3 || std::memcmp(data, "pps", 3) != 0) {
    WriteGameLog("DecodePpsImage---->not an engine image");
    return 0;
  }
  PpsLayout layout;
  if (!record || !CheckLayout(data, length, &layout)) return 0;
  const PpsImageHeader& h = layout.header;

  ImageRecord r;
  r.frames = h.frames;
  r.width = h.width;
  r.height = h.height;
  r.transparent = h.transparent;
  r.size = h.pixel_size;
  r.flags = h.flags;
  r.palette_count = uint16_t(h.palette_count);
  if ((h.flags & IMAGE_FLAG_EXTRA_BLOCK) && !(h.flags & IMAGE_FLAG_TRANSPARENT))
    r.transparent = IMAGE_NO_TRANSPARENT_INDEX;

  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[h.pixel_size]);
  std::unique_ptr<uint8_t[]> scratch(new (std::nothrow)
                                         uint8_t[layout.frame_bytes / layout.pixel_bytes]);
  std::unique_ptr<uint8_t[]> palette;
  std::unique_ptr<uint32_t[]> delays;
  if (layout.extra_size) palette.reset(new (std::nothrow) uint8_t[layout.extra_size]);
  if (h.flags & IMAGE_FLAG_DELAYS) delays.reset(new (std::nothrow) uint32_t[h.frames]);
  if (!pixels || !scratch || (layout.extra_size && !palette) ||
      ((h.flags & IMAGE_FLAG_DELAYS) && !delays)) {
    Refuse("out of memory");
    return 0;
  }
  if (palette) std::memcpy(palette.get(), data + layout.extra_offset, layout.extra_size);

  size_t pos = layout.frames_offset;
  for (uint32_t i = 0; i < h.frames; ++i) {
    PpsFrameHeader f;
    std::memcpy(&f, data + pos, sizeof f);
    pos += sizeof f;
    uint8_t* out = pixels.get() + size_t(i) * layout.frame_bytes;
    const uint8_t* previous = i ? out - layout.frame_bytes : nullptr;
    if (!DecodeFrameWith(f, data + pos, h.method, previous, out, scratch.get())) {
      Refuse("frame data do not decode to the frame's size");
      return 0;
    }
    if (delays) delays[i] = f.delay;
    pos += size_t(f.colour_size) + f.alpha_size;
  }
  if (h.flags & IMAGE_FLAG_EXTRA_PAIR) {
    const uint32_t pair = ReadWord32(data + pos);
    r.extra[0] = uint16_t(pair >> 16);
    r.extra[1] = uint16_t(pair & 0xFFFF);
  }

  r.pixels = pixels.release();
  r.palette = palette.release();
  r.delays = delays.release();
  r.serial = record->serial;
  r.frames_per_row = record->frames_per_row;
  r.load_time = record->load_time;
  r.reserved = record->reserved;
  *record = r;
  return h.pixel_size;
}
