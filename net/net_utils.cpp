#include "net/net_utils.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/system_info.h"

int EnsureUuidString(char* text) {
  if (text[0] != '\0') return 0;
  uint8_t bytes[32];
  for (size_t at = 0; at < sizeof bytes; at += 16) {
    const auto id = plat::new_uuid();
    std::memcpy(bytes + at, id.data(), id.size());
  }
  // 64 digits; the 32-byte buffer keeps the first 30, NUL-padded.
  char hex[sizeof bytes * 2 + 1];
  for (size_t i = 0; i < sizeof bytes; ++i) std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
  std::memcpy(text, hex, 30);
  text[30] = '\0';
  text[31] = '\0';
  return 1;
}
