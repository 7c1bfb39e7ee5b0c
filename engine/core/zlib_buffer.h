// One-shot zlib compression of whole buffers (replay bodies, image planes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Answers a buffer of exactly the compressed size, with that size in
// out_size; null (size 0) only when zlib fails.
std::unique_ptr<uint8_t[]> ZlibCompressBuffer(uint32_t* out_size, const void* data, uint32_t n);

// `size` holds the expected decompressed size on entry and the actual size on
// return.  Corrupt, truncated or over-long data answer null with size 0.
std::unique_ptr<uint8_t[]> ZlibUncompressBuffer(uint32_t* size, const void* data, uint32_t n);
