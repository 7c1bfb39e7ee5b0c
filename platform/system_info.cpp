#include "platform/system_info.h"

#include <uuid/uuid.h>

#include <cstring>

namespace plat {

std::array<uint8_t, 16> new_uuid() {
  uuid_t id;
  uuid_generate_random(id);
  std::array<uint8_t, 16> bytes;
  std::memcpy(bytes.data(), id, bytes.size());
  return bytes;
}

OsVersion os_version() { return OsVersion{}; }

}  // namespace plat
