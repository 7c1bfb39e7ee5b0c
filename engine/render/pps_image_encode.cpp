// Writing engine image files: each frame is coded once as it is and once as
// its XOR with the frame before, and the shorter is kept.
#include <cstring>
#include <vector>

#include "engine/core/engine_files.h"
#include "engine/render/pps_image.h"

namespace {

// One coded plane. A part that was never coded keeps size 0, which is how a frame without alpha
// gets an alpha size of 0.
struct Part {
  std::unique_ptr<uint8_t[]> bytes;
  uint32_t size = 0;
};

// `n` counts bytes, but the 3-byte run-length coder counts units: a plane of 4 pixels has n = 12
// and passes 4. The raw method never gets here.
Part CodeColour(const uint8_t* plane, uint32_t n, bool indexed, uint32_t image_flags,
                uint8_t method, PpsFrameHeader* header) {
  Part p;
  switch (method) {
    case PPS_METHOD_RLE_RLE:
    case PPS_METHOD_RLE_ZLIB:
      p.bytes =
          indexed ? RleEncodeBytes(plane, n, &p.size) : RleEncodePixels24(plane, n / 3, &p.size);
      break;
    case PPS_METHOD_ZLIB_ZLIB:
      p.bytes = ZlibPackBuffer(plane, n, &p.size);
      break;
    case PPS_METHOD_BEST_ZLIB:
      // The coder that wins is recorded in the frame header's flags; the decoder has no other way
      // to tell which one to undo.
      p.bytes = PackBestOfRleZlib(plane, n, image_flags, header, &p.size);
      break;
  }
  return p;
}

// Only method 3 run-length codes the alpha; methods 4, 5 and 6 all use zlib, matching
// DecodeAlphaPlane.
Part CodeAlpha(const uint8_t* plane, uint32_t n, uint8_t method) {
  Part p;
  p.bytes = method == PPS_METHOD_RLE_RLE ? RleEncodeBytes(plane, n, &p.size)
                                         : ZlibPackBuffer(plane, n, &p.size);
  return p;
}

// Failure shows as null `data`, though the header may already be partly filled, so callers must
// test `data` before using the sizes.
PpsEncodedFrame EncodeFrame(const uint8_t* frame, const uint8_t* previous, uint32_t pixel_count,
                            uint32_t image_flags, uint8_t method, bool indexed) {
  PpsEncodedFrame result;
  if (!PpsKnownMethod(method)) return result;
  const bool alpha = image_flags & IMAGE_FLAG_ALPHA;
  const uint32_t pixel_bytes = !indexed ? 4 : alpha ? 2 : 1;
  const uint32_t decoded = pixel_count * pixel_bytes;
  PpsFrameHeader& h = result.header;
  h.decoded_size = decoded;
  h.flags = (indexed ? PPS_FRAME_INDEXED : 0) | (alpha ? PPS_FRAME_HAS_ALPHA : 0);

  // The delta is made in a copy, so the record is never changed, even for a moment.
  std::vector<uint8_t> delta;
  if (previous) {
    h.flags |= PPS_FRAME_DELTA;
    delta.resize(decoded);
    // Bytes equal in both frames become 0, so a mostly still picture turns into long runs that
    // code short. XOR with the same previous frame restores the pixels.
    for (uint32_t i = 0; i < decoded; ++i) delta[i] = frame[i] ^ previous[i];
    frame = delta.data();
  }

  // Raw frames keep colour and alpha interleaved, so the whole frame counts as the colour part and
  // the alpha size stays 0, as the reader's layout check demands.
  if (method == PPS_METHOD_RAW) {
    result.data.reset(new uint8_t[decoded ? decoded : 1]);
    std::memcpy(result.data.get(), frame, decoded);
    h.colour_size = decoded;
    return result;
  }

  Part colour, alpha_part;
  // An indexed frame without alpha is already a single plane and needs no splitting.
  if (indexed && !alpha) {
    colour = CodeColour(frame, decoded, true, image_flags, method, &h);
  } else {
    const uint32_t colour_n = pixel_count * (indexed ? 1 : 3);
    // Both planes share one buffer, colour first: 10 pixels of 32 bits with alpha take 30 + 10
    // bytes. Without alpha the fourth byte of each pixel is dropped, and the reader makes it 255.
    std::vector<uint8_t> planes(size_t(colour_n) + (alpha ? pixel_count : 0));
    uint8_t* alpha_plane = alpha ? planes.data() + colour_n : nullptr;
    SplitColourAlpha(frame, pixel_count, indexed, planes.data(), alpha_plane);
    colour = CodeColour(planes.data(), colour_n, indexed, image_flags, method, &h);
    if (alpha_plane) {
      alpha_part = CodeAlpha(alpha_plane, pixel_count, method);
      if (!alpha_part.bytes) return result;
    }
  }
  if (!colour.bytes) return result;
  h.colour_size = colour.size;
  h.alpha_size = alpha_part.size;
  // The alpha part must follow the colour part directly, since the decoder finds it at
  // `colour_size`.
  result.data.reset(new uint8_t[uint64_t(colour.size) + alpha_part.size + 1]);
  std::memcpy(result.data.get(), colour.bytes.get(), colour.size);
  if (alpha_part.size)
    std::memcpy(result.data.get() + colour.size, alpha_part.bytes.get(), alpha_part.size);
  return result;
}

// Summed in 64 bits so that two large parts cannot wrap. The frame header is left out because it
// is the same size for either coding.
uint64_t PartsSize(const PpsEncodedFrame& f) {
  return uint64_t(f.header.colour_size) + f.header.alpha_size;
}

// Copying bytes lets a value land at any offset, which matters because the parts have arbitrary
// lengths and nothing is padded. Returns the next write position.
template <typename T>
uint8_t* Put(uint8_t* out, const T& value) {
  std::memcpy(out, &value, sizeof value);
  return out + sizeof value;
}

}  // namespace

PpsEncodedFrame EncodePpsFrame32(const uint8_t* frame, const uint8_t* previous,
                                 uint32_t pixel_count, uint32_t image_flags, uint8_t method) {
  return EncodeFrame(frame, previous, pixel_count, image_flags, method, false);
}

PpsEncodedFrame EncodePpsFrame8(const uint8_t* frame, const uint8_t* previous, uint32_t pixel_count,
                                uint32_t image_flags, uint8_t method) {
  return EncodeFrame(frame, previous, pixel_count, image_flags, method, true);
}

// All frames are coded before the file is allocated, because its size depends on which coding each
// frame keeps.
std::unique_ptr<uint8_t[]> EncodePpsImage(const ImageRecord& record, const uint8_t* extra_block,
                                          uint8_t method, uint32_t* out_size) {
  if (out_size) *out_size = 0;
  if (!PpsKnownMethod(method) || !record.pixels || record.frames == 0 || record.width == 0 ||
      record.height == 0)
    return nullptr;
  const bool indexed = ImageIsIndexed(record);
  const bool has_block = record.flags & IMAGE_FLAG_EXTRA_BLOCK;
  const bool has_palette = !has_block && (record.flags & IMAGE_FLAG_PALETTE);
  // Checked even when no palette is stored, because the count goes into the header and the reader
  // refuses more than 256.
  if (record.palette_count > kPpsMaxPaletteCount) return nullptr;
  if (has_palette && (!record.palette || record.palette_count == 0)) return nullptr;
  // Frames that the pixels do not hold exactly would be read past their end
  // or lost.
  const uint32_t pixel_count = uint32_t(record.width) * record.height;
  const uint64_t frame_bytes = uint64_t(pixel_count) * ImagePixelSize(record);
  // For example, three 2 x 2 frames of 32-bit pixels need 16 x 3 = 48 bytes, and any other size is
  // refused.
  if (frame_bytes * record.frames != record.size) return nullptr;

  const uint32_t head = has_block     ? sizeof(PpsImageHeader) + kPpsExtraBlockSize
                        : has_palette ? sizeof(PpsImageHeader) + record.palette_count * 3u
                                      : sizeof(PpsImageHeader);
  std::vector<PpsEncodedFrame> frames(record.frames);
  uint64_t file_size = head;
  const bool delays = record.frames > 1 && (record.flags & IMAGE_FLAG_DELAYS) && record.delays;
  for (uint32_t i = 0; i < record.frames; ++i) {
    const uint8_t* pixels = record.pixels + i * frame_bytes;
    // The first frame has nothing before it and is always coded plain, so the reader can start
    // there and rebuild each delta from the frame it has just decoded.
    const uint8_t* previous = i ? pixels - frame_bytes : nullptr;
    auto encode = indexed ? EncodePpsFrame8 : EncodePpsFrame32;
    PpsEncodedFrame key = encode(pixels, nullptr, pixel_count, record.flags, method);
    if (!key.data) return nullptr;
    if (previous) {
      PpsEncodedFrame delta = encode(pixels, previous, pixel_count, record.flags, method);
      if (!delta.data) return nullptr;
      // A tie keeps the plain frame. Raw codings are equally long, so raw files never contain
      // delta frames.
      if (PartsSize(delta) < PartsSize(key)) key = std::move(delta);
    }
    key.header.delay = delays ? record.delays[i] : 0;
    file_size += sizeof(PpsFrameHeader) + PartsSize(key);
    frames[i] = std::move(key);
  }
  if (record.flags & IMAGE_FLAG_EXTRA_PAIR) file_size += 4;
  // The header holds the file size in 32 bits, so a longer file cannot be described.
  if (file_size > UINT32_MAX) return nullptr;

  PpsImageHeader header{};
  std::memcpy(header.magic, "pps", 3);
  header.method = method;
  header.flags = record.flags;
  header.frames = record.frames;
  header.width = record.width;
  header.height = record.height;
  header.transparent = record.transparent;
  header.pixel_size = record.size;
  header.file_size = uint32_t(file_size);
  header.palette_count = record.palette_count;

  std::unique_ptr<uint8_t[]> file(new uint8_t[file_size]);
  uint8_t* w = Put(file.get(), header);
  if (has_block) {
    // The caller's block, else the record's own; zeros when there is neither.
    const uint8_t* block = extra_block ? extra_block : record.palette;
    if (block)
      std::memcpy(w, block, kPpsExtraBlockSize);
    else
      std::memset(w, 0, kPpsExtraBlockSize);
    w += kPpsExtraBlockSize;
  } else if (has_palette) {
    std::memcpy(w, record.palette, record.palette_count * 3u);
    w += record.palette_count * 3u;
  }
  // PartsSize, not the buffer's length, sets what is copied, as coded frames carry a spare byte at
  // the end.
  for (const PpsEncodedFrame& f : frames) {
    w = Put(w, f.header);
    std::memcpy(w, f.data.get(), PartsSize(f));
    w += PartsSize(f);
  }
  // The first value takes the high half: extra values 1 and 2 give 0x00010002, which the reader
  // splits the same way.
  if (record.flags & IMAGE_FLAG_EXTRA_PAIR)
    w = Put(w, uint32_t(record.extra[0]) << 16 | record.extra[1]);
  if (out_size) *out_size = uint32_t(file_size);
  return file;
}

// No length is passed: the count written comes from the header, so `data` must be a complete file
// image such as EncodePpsImage returns.
int SavePpsFile(const uint8_t* data, std::string_view path) {
  if (!data || std::memcmp(data, "pps", 3) != 0) return 0;
  PpsImageHeader header;
  std::memcpy(&header, data, sizeof header);
  return WriteWholeFile(path, data, header.file_size);
}
