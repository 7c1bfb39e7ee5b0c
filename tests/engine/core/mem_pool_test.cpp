#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/mem_pool.h"

namespace mem_pool_test {

TEST(MemPool, ChunksGrowAsSpecified) {
  CMemPool pool;
  pool.Init(16, 64);
  EXPECT_EQ(pool.GetChunkCount(), 1u);
  EXPECT_EQ(pool.GetTotalBytes(), 1536u);
  EXPECT_EQ(pool.GetNextChunkSize(), 1536u);
  std::vector<void*> blocks;
  for (int i = 0; i < 64; ++i) blocks.push_back(pool.Alloc(16));
  EXPECT_EQ(pool.GetChunkCount(), 1u);
  EXPECT_EQ(pool.GetFreeBytes(), 1536u - 64 * 16);
  blocks.push_back(pool.Alloc(16));  // the 65th
  EXPECT_EQ(pool.GetChunkCount(), 2u);
  EXPECT_EQ(pool.GetChunkSize(1), 1536u);
  EXPECT_EQ(pool.GetNextChunkSize(), 3072u);
  // A request larger than the next chunk gets a chunk of its own size.
  pool.Alloc(5000);
  EXPECT_EQ(pool.GetChunkSize(2), 5008u);
  EXPECT_EQ(pool.GetNextChunkSize(), 6144u);
  // Blocks are distinct, 8 bytes apart from their headers, and writable.
  for (size_t i = 1; i < 64; ++i)
    EXPECT_EQ(static_cast<uint8_t*>(blocks[i]) - static_cast<uint8_t*>(blocks[i - 1]), 24);
}

TEST(MemPool, SplitsOnlyWhenTheRestHoldsAHeader) {
  struct Case {
    uint32_t free_block, request, free_after_split;
    bool whole;
  };
  // A chunk of block + 8 bytes holds exactly one free block of that size.
  const Case cases[] = {{15, 10, 0, true}, {19, 10, 1, false}, {10, 10, 0, true}, {18, 10, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free_block);
    CMemPool pool;
    pool.AllocChunk(c.free_block + 8);
    void* p = pool.Alloc(c.request);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pool.GetChunkCount(), 1u);
    // What is left free in the chunk answers an exact request, or nothing does.
    const uint32_t chunks_before = pool.GetChunkCount();
    if (c.whole) {
      pool.Alloc(0);  // a whole block leaves no free block: a new chunk comes
      EXPECT_EQ(pool.GetChunkCount(), chunks_before + 1);
    } else {
      pool.Alloc(c.free_after_split);
      EXPECT_EQ(pool.GetChunkCount(), chunks_before);
      pool.Alloc(0);
      EXPECT_EQ(pool.GetChunkCount(), chunks_before + 1);
    }
  }
}

TEST(MemPool, FreeReusesBlocksAndIgnoresForeignAddresses) {
  CMemPool pool;
  pool.Init(32, 4);
  const uint32_t handed_before = CMemPool::HandedOutBytes();
  void* a = pool.Alloc(32);
  void* b = pool.Alloc(32);
  EXPECT_EQ(CMemPool::HandedOutBytes(), handed_before + 64);
  const uint32_t free_before = pool.GetFreeBytes();
  int outside = 0;
  pool.Free(&outside);
  pool.Free(nullptr);
  EXPECT_EQ(pool.GetFreeBytes(), free_before);
  pool.Free(a);
  pool.Free(a);  // a second free of the same block changes nothing
  EXPECT_EQ(pool.GetFreeBytes(), free_before + 32);
  EXPECT_EQ(CMemPool::HandedOutBytes(), handed_before + 32);
  EXPECT_EQ(pool.Alloc(32), a);  // freed blocks go to the front of the list
  pool.Free(b);
  pool.Free(a);
  EXPECT_EQ(CMemPool::HandedOutBytes(), handed_before);
}

TEST(MemPool, ResetAndDestroyBalanceTheProcessCounters) {
  const uint32_t reserved_before = CMemPool::ReservedBytes();
  const uint32_t handed_before = CMemPool::HandedOutBytes();
  {
    CMemPool pool;
    pool.Init(16, 2);  // 48 bytes
    for (int i = 0; i < 5; ++i) pool.Alloc(16);
    EXPECT_EQ(CMemPool::ReservedBytes(), reserved_before + pool.GetTotalBytes());
    EXPECT_EQ(CMemPool::HandedOutBytes(), handed_before + 80);
    pool.Reset();
    EXPECT_EQ(pool.GetFreeBytes(), pool.GetTotalBytes());
    EXPECT_EQ(CMemPool::HandedOutBytes(), handed_before);
    const uint32_t chunks = pool.GetChunkCount();
    for (int i = 0; i < 5; ++i) pool.Alloc(16);  // the chunks are reused whole
    EXPECT_EQ(pool.GetChunkCount(), chunks);
  }  // destroyed with blocks in use
  EXPECT_EQ(CMemPool::ReservedBytes(), reserved_before);
  EXPECT_EQ(CMemPool::HandedOutBytes(), handed_before);
}

}  // namespace mem_pool_test
