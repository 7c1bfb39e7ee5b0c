// Builds resource packs for tests (the engine's own pack writer), and patches
// built packs for malformed ones.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/resource_pack_writer.h"

namespace test {

using PackWriter = CResourcePackWriter;

// Little-endian patching of built packs, for malformed ones.
void put_u32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
uint32_t get_u32(const std::vector<uint8_t>& bytes, size_t offset);

}  // namespace test
