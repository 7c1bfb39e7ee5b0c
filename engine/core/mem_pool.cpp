#include "engine/core/mem_pool.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Block headers are {u32 size, u32 next free}.  "Next" is an offset inside the
// chunk; two values mark the end of the free list and a block handed out, so a
// second Free of the same block is recognised and ignored.
constexpr uint32_t kEnd = 0xFFFFFFFF;
constexpr uint32_t kHandedOut = 0xFFFFFFFE;

std::atomic<uint32_t> g_reserved{0};
std::atomic<uint32_t> g_handed_out{0};

// Blocks split at any byte, so headers may be unaligned: copy, never cast.
uint32_t ReadWord(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void WriteWord(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

uint32_t SizeAt(const uint8_t* base, uint32_t off) { return ReadWord(base + off); }
uint32_t NextAt(const uint8_t* base, uint32_t off) { return ReadWord(base + off + 4); }
void SetSize(uint8_t* base, uint32_t off, uint32_t v) { WriteWord(base + off, v); }
void SetNext(uint8_t* base, uint32_t off, uint32_t v) { WriteWord(base + off + 4, v); }

}  // namespace

uint32_t CMemPool::ReservedBytes() { return g_reserved.load(std::memory_order_relaxed); }
uint32_t CMemPool::HandedOutBytes() { return g_handed_out.load(std::memory_order_relaxed); }

void CMemPool::Init(uint32_t element_size, uint32_t count) {
  Destroy();
  uint64_t size = (uint64_t(element_size) + kBlockHeader) * count;
  next_chunk_size_ = uint32_t(std::min<uint64_t>(size, 0x80000000u));
  AllocChunk(kNextChunkSize);
}

void CMemPool::FormatChunk(Chunk& chunk) {
  chunk.first_free = 0;
  SetSize(chunk.bytes.get(), 0, chunk.size - kBlockHeader);
  SetNext(chunk.bytes.get(), 0, kEnd);
}

size_t CMemPool::AllocChunk(uint32_t size) {
  if (size == kNextChunkSize) size = next_chunk_size_;
  size = std::max(size, kBlockHeader);  // room for at least one header
  Chunk chunk;
  chunk.size = size;
  chunk.bytes.reset(new uint8_t[size]());
  FormatChunk(chunk);
  chunks_.push_back(std::move(chunk));
  total_ += size;
  free_ += size;
  g_reserved.fetch_add(size, std::memory_order_relaxed);
  return chunks_.size() - 1;
}

void* CMemPool::TakeFrom(Chunk& chunk, uint32_t n) {
  uint8_t* base = chunk.bytes.get();
  uint32_t prev = kEnd;  // kEnd: the link to patch is the chunk's first_free
  for (uint32_t off = chunk.first_free; off != kEnd; prev = off, off = NextAt(base, off)) {
    const uint32_t size = SizeAt(base, off);
    if (size < n) continue;
    uint32_t replacement = NextAt(base, off);
    if (uint64_t(size) >= uint64_t(n) + kBlockHeader) {
      // Split: the rest becomes a free block in this block's place.
      const uint32_t rest = off + kBlockHeader + n;
      SetSize(base, rest, size - n - kBlockHeader);
      SetNext(base, rest, replacement);
      replacement = rest;
    }
    // Otherwise the whole block goes; spare bytes that cannot hold a header
    // stay with it until the pool is reset.
    if (prev == kEnd)
      chunk.first_free = replacement;
    else
      SetNext(base, prev, replacement);
    SetSize(base, off, n);
    SetNext(base, off, kHandedOut);
    free_ -= n;
    g_handed_out.fetch_add(n, std::memory_order_relaxed);
    return base + off + kBlockHeader;
  }
  return nullptr;
}

void* CMemPool::Alloc(uint32_t n) {
  if (uint64_t(n) + kBlockHeader > 0x80000000u) return nullptr;
  for (Chunk& chunk : chunks_)
    if (void* p = TakeFrom(chunk, n)) return p;
  const size_t index = AllocChunk(std::max(n + kBlockHeader, next_chunk_size_));
  next_chunk_size_ = next_chunk_size_ >= 0x40000000u ? 0x80000000u : next_chunk_size_ * 2;
  return TakeFrom(chunks_[index], n);
}

void CMemPool::Free(void* address) {
  const auto* p = static_cast<const uint8_t*>(address);
  for (Chunk& chunk : chunks_) {
    uint8_t* base = chunk.bytes.get();
    if (p < base + kBlockHeader || p > base + chunk.size) continue;
    const uint32_t off = uint32_t(p - base) - kBlockHeader;
    if (NextAt(base, off) != kHandedOut) return;  // not a block in use
    const uint32_t size = SizeAt(base, off);
    SetNext(base, off, chunk.first_free);
    chunk.first_free = off;
    free_ += size;
    g_handed_out.fetch_sub(size, std::memory_order_relaxed);
    return;
  }
}

void CMemPool::Reset() {
  for (Chunk& chunk : chunks_) FormatChunk(chunk);
  g_handed_out.fetch_sub(total_ - free_, std::memory_order_relaxed);
  free_ = total_;
}

void CMemPool::Destroy() {
  // A destroyed pool hands nothing out any more, so its blocks in use leave
  // the process-wide count too.
  g_handed_out.fetch_sub(total_ - free_, std::memory_order_relaxed);
  g_reserved.fetch_sub(total_, std::memory_order_relaxed);
  chunks_.clear();
  total_ = free_ = 0;
}
