// Window messages between the client and the hall: the records the bus
// delivers.
#pragma once

#include <cstdint>

namespace plat {

// A copy-data message as its handler sees it; the bytes are valid in the
// handler only.
struct CopyData {
  uint32_t kind = 0;
  uint32_t size = 0;
  const uint8_t* bytes = nullptr;
};

}  // namespace plat
