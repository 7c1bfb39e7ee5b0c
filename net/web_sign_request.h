// A web-sign request waiting for the hall's answer, and the reader of that
// answer's plain payload.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/event.h"

constexpr size_t kWebSignTextBytes = 256;  // 255 characters and a zero

// Made by the application, kept in its list of waiting requests until exit;
// the communication thread writes it, the main thread reads it after the
// event.
struct WebSignRequest {
  uint32_t user_id = 0;
  plat::Event event{plat::Reset::manual, false};
  char sign[kWebSignTextBytes] = {};
};

// The plain payload: u32 user id, u32 (not read), the sign text in a
// 260-byte field, u32 token of the waiting request.
constexpr size_t kWebSignTextField = 260;
constexpr size_t kWebSignPayloadBytes = 4 + 4 + kWebSignTextField + 4;  // 272

struct WebSignAnswer {
  uint32_t user_id = 0;
  uint32_t token = 0;
  char sign[kWebSignTextBytes] = {};  // up to the field's zero or 255 bytes, whole characters
};

// False (nothing read) for a payload shorter than 272 bytes; longer ones,
// such as the cipher's extra block, are read as usual.
bool ReadWebSignPayload(const uint8_t* plain, size_t length, WebSignAnswer& out);
