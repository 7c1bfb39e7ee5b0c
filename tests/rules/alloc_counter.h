// Counts heap allocations of this test program: the global operator new is
// replaced in alloc_counter.cpp.  Use AllocationsDuring to show that a piece
// of code allocates nothing.
#pragma once

#include <cstdint>

namespace test {

uint64_t AllocationCount();

template <class F>
uint64_t AllocationsDuring(F&& body) {
  const uint64_t before = AllocationCount();
  body();
  return AllocationCount() - before;
}

}  // namespace test
