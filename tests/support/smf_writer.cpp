/*
 * Copies bytes into a new heap array; empty input still allocates one byte, so the pointer is
 * never null.
 */
#include "tests/support/smf_writer.h"

#include <cstring>

namespace test {

std::unique_ptr<uint8_t[]> owned_copy(const std::vector<uint8_t>& bytes) {
  std::unique_ptr<uint8_t[]> p(new uint8_t[bytes.size() ? bytes.size() : 1]);
  if (!bytes.empty()) std::memcpy(p.get(), bytes.data(), bytes.size());
  return p;
}

}  // namespace test
