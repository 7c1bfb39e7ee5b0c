// The standard reflected CRC-32 (polynomial 0x04C11DB7, initial value and
// final inversion 0xFFFFFFFF) over the packet layer's table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace plat {
class Thread;
}
class ICrc32Progress;

class CCrc32Table {
 public:
  CCrc32Table();

  // The CRC-32 of a buffer; 0 for an empty or missing one.
  uint32_t Compute(const void* data, size_t length) const;
  // With a live progress window: copies the data, hashes it on a worker
  // thread that reports progress (see Crc32ThreadProc) and gives the thread
  // (null when none could be made).  Without one: computes at once into
  // `crc_now` and gives null.
  std::unique_ptr<plat::Thread> Compute(const void* data, size_t length,
                                        std::shared_ptr<ICrc32Progress> progress,
                                        uint32_t* crc_now) const;
  // The table step over a buffer from a running (not yet inverted) value.
  uint32_t Update(const void* data, size_t length, uint32_t running) const;

  uint32_t Entry(int i) const { return table_[i & 0xFF]; }

  // One table for the process; it never changes once built.
  static const CCrc32Table& Shared();

 private:
  uint32_t table_[256];
};
