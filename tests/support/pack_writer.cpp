/*
 * Patches and reads 32-bit values in a byte vector, lowest byte first; the caller keeps offset + 4
 * within the vector.
 */
#include "tests/support/pack_writer.h"

namespace test {

void put_u32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}

uint32_t get_u32(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[offset + i]) << (8 * i);
  return v;
}

}  // namespace test
