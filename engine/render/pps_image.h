// The engine's own image file (".pps"): an `ImageRecord` stored whole, every
// frame with its alpha, palette (or 32-byte extra block), delays and flags,
// each plane run-length coded, zlib-compressed or raw, and a frame stored as
// the XOR with the frame before it when that is smaller.
//
//   header (32)  [extra block (32) | palette (count x 3)]
//   per frame: frame header (20), colour part, alpha part
//   [trailing u32: (extra[0] << 16) | extra[1]]
//
// All little-endian, nothing padded.  The decoder trusts nothing: every part
// must lie inside the bytes given and decode to exactly the size it claims.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/zlib_buffer.h"
#include "engine/render/image_record.h"

static_assert(std::endian::native == std::endian::little,
              "image file headers are read and written as little-endian structs");

// Methods: how the colour (or index) plane and the alpha plane are coded.
constexpr uint8_t PPS_METHOD_RAW = 1;  // the decoded frame as it is
constexpr uint8_t PPS_METHOD_RLE_RLE = 3;
constexpr uint8_t PPS_METHOD_RLE_ZLIB = 4;
constexpr uint8_t PPS_METHOD_ZLIB_ZLIB = 5;
constexpr uint8_t PPS_METHOD_BEST_ZLIB = 6;  // colour: the shorter of the two

inline bool PpsKnownMethod(uint8_t method) {
  return method == PPS_METHOD_RAW ||
         (method >= PPS_METHOD_RLE_RLE && method <= PPS_METHOD_BEST_ZLIB);
}

// Frame flags (the image flags are the record's IMAGE_FLAG_* bits).
constexpr uint16_t PPS_FRAME_INDEXED = 0x1;
constexpr uint16_t PPS_FRAME_HAS_ALPHA = 0x4;
constexpr uint16_t PPS_FRAME_COLOUR_RLE = 0x10;
constexpr uint16_t PPS_FRAME_COLOUR_ZLIB = 0x20;
constexpr uint16_t PPS_FRAME_DELTA = 0x40;  // XOR with the previous frame's pixels

constexpr uint32_t kPpsExtraBlockSize = 32;
constexpr uint32_t kPpsMaxPaletteCount = 256;

#pragma pack(push, 1)

struct PpsImageHeader {
  char magic[3];  // "pps"
  uint8_t method;
  uint32_t flags;
  uint16_t frames;
  uint16_t width;
  uint16_t height;
  uint16_t reserved;
  uint32_t transparent;
  uint32_t pixel_size;     // all decoded frames
  uint32_t file_size;      // this header included
  uint32_t palette_count;  // high 16 bits 0
};

struct PpsFrameHeader {
  uint16_t flags;
  uint16_t reserved;
  uint32_t delay;  // ms; 0 in a one-frame image
  uint32_t colour_size;
  uint32_t alpha_size;
  uint32_t decoded_size;
};

#pragma pack(pop)

static_assert(sizeof(PpsImageHeader) == 32);
static_assert(offsetof(PpsImageHeader, magic) == 0);
static_assert(offsetof(PpsImageHeader, method) == 3);
static_assert(offsetof(PpsImageHeader, flags) == 4);
static_assert(offsetof(PpsImageHeader, frames) == 8);
static_assert(offsetof(PpsImageHeader, width) == 10);
static_assert(offsetof(PpsImageHeader, height) == 12);
static_assert(offsetof(PpsImageHeader, reserved) == 14);
static_assert(offsetof(PpsImageHeader, transparent) == 16);
static_assert(offsetof(PpsImageHeader, pixel_size) == 20);
static_assert(offsetof(PpsImageHeader, file_size) == 24);
static_assert(offsetof(PpsImageHeader, palette_count) == 28);

static_assert(sizeof(PpsFrameHeader) == 20);
static_assert(offsetof(PpsFrameHeader, flags) == 0);
static_assert(offsetof(PpsFrameHeader, reserved) == 2);
static_assert(offsetof(PpsFrameHeader, delay) == 4);
static_assert(offsetof(PpsFrameHeader, colour_size) == 8);
static_assert(offsetof(PpsFrameHeader, alpha_size) == 12);
static_assert(offsetof(PpsFrameHeader, decoded_size) == 16);

// ---- whole files ----

// The whole file image of the record by `method` (1, 3, 4, 5 or 6); its
// length, the header's file size, also goes to `out_size` when given.  With
// IMAGE_FLAG_EXTRA_BLOCK the 32 bytes of `extra_block` are stored (the
// record's own block when it is null).  Null for an unknown method or a record
// whose pixels do not hold exactly its frames.
std::unique_ptr<uint8_t[]> EncodePpsImage(const ImageRecord& record, const uint8_t* extra_block,
                                          uint8_t method, uint32_t* out_size = nullptr);

// 0 when the bytes do not begin with "pps" or the file is damaged (with a
// daily-log line; the record is left untouched and nothing stays allocated);
// else the pixel size, with the record holding new pixels, palette (or
// extra block) and delays.  Serial, frames per row, load time and reserved
// are left as they were.
uint32_t DecodePpsImage(const uint8_t* data, size_t length, ImageRecord* record);

// Writes the file image (its header's file size of bytes) to `path`: 0 when
// it does not begin with "pps", else the writer's 1 or 0.
int SavePpsFile(const uint8_t* data, std::string_view path);

// ---- building blocks ----

// One encoded frame: its header and its colour part followed by its alpha part.
struct PpsEncodedFrame {
  PpsFrameHeader header{};
  std::unique_ptr<uint8_t[]> data;
};

// Encode one frame of `pixel_count` pixels; with a `previous` frame the frame
// is coded as its XOR with it (frame flag 64).  Neither input is changed.
// A null `data` means zlib failed.
PpsEncodedFrame EncodePpsFrame32(const uint8_t* frame, const uint8_t* previous,
                                 uint32_t pixel_count, uint32_t image_flags, uint8_t method);
PpsEncodedFrame EncodePpsFrame8(const uint8_t* frame, const uint8_t* previous, uint32_t pixel_count,
                                uint32_t image_flags, uint8_t method);

// Decodes one frame's parts (`part` holds colour then alpha part) into `out`,
// the header's decoded size of bytes, then undoes a delta against `previous`
// (null for the first frame).  False when a part does not decode to exactly
// its plane, or for an unknown method.
bool DecodePpsFrame(const PpsFrameHeader& header, const uint8_t* part, uint8_t method,
                    const uint8_t* previous, uint8_t* out);

// The run-length code of `unit_count` units of 1 or 3 bytes, sized exactly by
// a first pass.  Nothing (size 0) for an empty plane.
std::unique_ptr<uint8_t[]> RleEncodeBytes(const uint8_t* plane, uint32_t unit_count,
                                          uint32_t* out_size);
std::unique_ptr<uint8_t[]> RleEncodePixels24(const uint8_t* plane, uint32_t unit_count,
                                             uint32_t* out_size);
// Decodes run-length code of `unit`-byte units into exactly `plane_size`
// bytes: false when the code would overrun the plane, is cut inside a token,
// or does not fill the plane.
bool RleDecodePlane(const uint8_t* code, uint32_t code_size, uint32_t unit, uint8_t* plane,
                    uint32_t plane_size);

// zlib at the default level into a buffer of exactly the compressed length
// (an empty plane too); null only when zlib fails.
inline std::unique_ptr<uint8_t[]> ZlibPackBuffer(const uint8_t* plane, uint32_t n,
                                                 uint32_t* out_size) {
  return ZlibCompressBuffer(out_size, plane, n);
}

// The shorter of the plane's run-length code (1-byte units for indexed
// images, else 3-byte) and its zlib data, equal lengths keeping run-length;
// sets frame flag 16 or 32 in `header`.
std::unique_ptr<uint8_t[]> PackBestOfRleZlib(const uint8_t* plane, uint32_t n, uint32_t image_flags,
                                             PpsFrameHeader* header, uint32_t* out_size);

// Method 6's colour part into exactly `plane_size` bytes: zlib with frame
// flag 32, else run-length of 1-byte units (frame flag 1) or 3-byte units.
bool DecodePlaneByFlags(const uint8_t* part, uint32_t part_size, uint16_t frame_flags,
                        uint8_t* plane, uint32_t plane_size);

// A frame of `pixel_count` pixels into its colour plane (3 bytes a pixel for
// 32-bit frames, the index for indexed ones) and its alpha plane; a null
// `alpha` drops the alpha.  JoinColourAlpha is the inverse; a null `alpha`
// gives 32-bit pixels alpha 255.  The colour plane may lie at the end of the
// frame itself (joined in place).
void SplitColourAlpha(const uint8_t* frame, uint32_t pixel_count, bool indexed, uint8_t* colour,
                      uint8_t* alpha);
void JoinColourAlpha(const uint8_t* colour, const uint8_t* alpha, uint32_t pixel_count,
                     bool indexed, uint8_t* frame);
