// Bytes in: decompression answers null or exactly the expected room, never
// more; compression of the same bytes always round-trips.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/zlib_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the expected size, so the room is small and
  // exact or short.
  const uint32_t expected = uint32_t(data[0]) | uint32_t(data[1]) << 8;
  data += 2;
  size -= 2;
  uint32_t out = expected;
  auto plain = ZlibUncompressBuffer(&out, data, uint32_t(size));
  if (plain ? out > expected : out != 0) std::abort();

  uint32_t packed_size = 0;
  auto packed = ZlibCompressBuffer(&packed_size, data, uint32_t(size));
  if (!packed) std::abort();
  uint32_t back = uint32_t(size);
  auto round = ZlibUncompressBuffer(&back, packed.get(), packed_size);
  if (!round || back != size || (size && std::memcmp(round.get(), data, size) != 0)) std::abort();
  return 0;
}
