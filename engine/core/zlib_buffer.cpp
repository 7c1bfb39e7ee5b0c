/*
 * Each direction makes one zlib call into a buffer sized up front, after setting the caller's size
 * to 0, so a failed allocation or zlib error leaves null with size 0.
 */
#include "engine/core/zlib_buffer.h"

#include <zlib.h>

#include <cstring>
#include <new>

std::unique_ptr<uint8_t[]> ZlibCompressBuffer(uint32_t* out_size, const void* data, uint32_t n) {
  *out_size = 0;
  // compressBound always suffices, so one call does (and 0 bytes terminate).
  uLongf capacity = compressBound(n);
  std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[capacity]);
  if (!work) return nullptr;
  if (compress(work.get(), &capacity, static_cast<const Bytef*>(data), n) != Z_OK) return nullptr;
  // compress has replaced capacity with the byte count it wrote, so this second buffer drops the
  // bound's slack.
  std::unique_ptr<uint8_t[]> exact(new (std::nothrow) uint8_t[capacity]);
  if (!exact) return nullptr;
  std::memcpy(exact.get(), work.get(), capacity);
  *out_size = uint32_t(capacity);
  return exact;
}

std::unique_ptr<uint8_t[]> ZlibUncompressBuffer(uint32_t* size, const void* data, uint32_t n) {
  const uint32_t expected = *size;
  *size = 0;
  // Zero-filled: if the data yields fewer bytes than expected, the buffer keeps its full length
  // and the rest reads as 0.
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[expected ? expected : 1]());
  if (!out) return nullptr;
  uLongf produced = expected;
  if (uncompress(out.get(), &produced, static_cast<const Bytef*>(data), n) != Z_OK) return nullptr;
  *size = uint32_t(produced);
  return out;
}
