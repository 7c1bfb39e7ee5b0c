// The compression stage's zlib wrappers: deflate ended by a sync flush, and
// inflate that takes a stream ended by a sync flush or by a finished stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/mem_stream.h"

// Inflated output beyond this is refused: a small packet must not be able to
// claim unbounded memory.
constexpr size_t kMaxInflatedBytes = 64u << 20;

// Each returns 1 when it produced at least one byte into the sink, else 0.
int CompressBuffer(ISequentialStream* source, ISequentialStream* sink);
int UncompressBuffer(ISequentialStream* source, ISequentialStream* sink);

// flags must hold 0x400 and a direction: 1 compresses, 2 uncompresses.  The
// result replaces `output`.  Returns 1 or 0.
int ZipBuffer(const uint8_t* input, uint32_t length, std::vector<uint8_t>& output,
              uint32_t flags);

// The compression stage's codec: its work is the one static operation.
class CZipCodec {
 public:
  virtual ~CZipCodec() = default;
  static int Zip(const uint8_t* input, uint32_t length, std::vector<uint8_t>& output,
                 uint32_t flags) {
    return ZipBuffer(input, length, output, flags);
  }
};
