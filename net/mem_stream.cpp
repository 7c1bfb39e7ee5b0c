/*
 * Serves bytes from a block that the caller keeps alive, or collects them in an array.
 */
#include "net/mem_stream.h"

#include <cstring>
#include <new>

int CMemStreamSource::Read(void* buffer, uint32_t size, uint32_t* done) {
  const size_t left = size_ - offset_;
  // A short read is no error: with 10 bytes left, asking for 16 gives 10, and the next read gives
  // 0.
  const size_t n = size < left ? size : left;
  if (n > 0) std::memcpy(buffer, data_ + offset_, n);
  offset_ += n;
  if (done) *done = uint32_t(n);
  return 0;
}

int CMemStreamSource::Write(const void*, uint32_t, uint32_t* done) {
  if (done) *done = 0;
  return kStreamAccessDenied;
}

int CMemStreamSink::Read(void*, uint32_t, uint32_t* done) {
  if (done) *done = 0;
  return kStreamAccessDenied;
}

int CMemStreamSink::Write(const void* buffer, uint32_t size, uint32_t* done) {
  if (done) *done = 0;
  // A write is taken whole or refused; comparing with the room left avoids an overflowing sum.
  if (size > limit_ - bytes_.size()) return kStreamAccessDenied;
  try {
    const auto* p = static_cast<const uint8_t*>(buffer);
    bytes_.insert(bytes_.end(), p, p + size);
  } catch (const std::bad_alloc&) {
    return kStreamAccessDenied;
  }
  if (done) *done = size;
  return 0;
}
