// Facts about this machine and fresh identifiers from the system.
#pragma once

#include <array>
#include <cstdint>

namespace plat {

// The 16 bytes of a new random (version 4) UUID.
std::array<uint8_t, 16> new_uuid();

}  // namespace plat
