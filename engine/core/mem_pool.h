// A first-fit block pool for the engine's per-frame records (events, actions,
// draw records, input snapshots): blocks are carved from large chunks, so the
// frames keep off the general heap.
//
// The accounting is in bytes with an 8-byte block header, as the pool was
// always specified; callers size their blocks by sizeof of the record.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CMemPool {
 public:
  static constexpr uint32_t kBlockHeader = 8;
  static constexpr uint32_t kNextChunkSize = 0xFFFFFFFF;  // AllocChunk's "-1"

  CMemPool() = default;
  ~CMemPool() { Destroy(); }
  CMemPool(const CMemPool&) = delete;
  CMemPool& operator=(const CMemPool&) = delete;

  // A first chunk that holds `count` blocks of `element_size` bytes.
  void Init(uint32_t element_size, uint32_t count);
  // Appends a zeroed chunk whose one free block covers it all; answers its index.
  size_t AllocChunk(uint32_t size = kNextChunkSize);
  // Never null for a sane size: a chunk is added when none fits.  Null only
  // when n cannot be described by the pool's 32-bit sizes.
  void* Alloc(uint32_t n);
  // Addresses that are not a handed-out block of this pool are ignored.
  void Free(void* address);
  void Reset();
  void Destroy();

  uint32_t GetTotalBytes() const { return total_; }
  uint32_t GetFreeBytes() const { return free_; }
  uint32_t GetNextChunkSize() const { return next_chunk_size_; }
  uint32_t GetChunkCount() const { return uint32_t(chunks_.size()); }
  // Size of the chunk at `index` (tests and the system-details overlay).
  uint32_t GetChunkSize(size_t index) const { return chunks_[index].size; }

  // Process-wide, over every pool: the sum of all chunk sizes and of all
  // blocks in use.
  static uint32_t ReservedBytes();
  static uint32_t HandedOutBytes();

 private:
  struct Chunk {
    uint32_t size = 0;
    uint32_t first_free = 0;  // offset of a block header, or kEnd
    std::unique_ptr<uint8_t[]> bytes;
  };

  void* TakeFrom(Chunk& chunk, uint32_t n);
  static void FormatChunk(Chunk& chunk);

  uint32_t total_ = 0;
  uint32_t free_ = 0;
  uint32_t next_chunk_size_ = 0;
  std::vector<Chunk> chunks_;
};
