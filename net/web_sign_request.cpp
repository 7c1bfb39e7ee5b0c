/*
 * Reads the fixed-offset fields of a plain web-sign payload into a freshly cleared answer,
 * refusing short input before touching it.
 */
#include "net/web_sign_request.h"

#include <cstring>

#include "net/packet_records.h"
#include "platform/gbk.h"

bool ReadWebSignPayload(const uint8_t* plain, size_t length, WebSignAnswer& out) {
  if (!plain || length < kWebSignPayloadBytes) return false;
  out = WebSignAnswer{};
  out.user_id = ReadU32(plain);
  const char* text = reinterpret_cast<const char*>(plain + 8);
  const size_t n = strnlen(text, kWebSignTextBytes - 1);
  // Cut on a character boundary so no half character ends the copy.
  const size_t keep = plat::gbk::cut(std::string_view(text, n), kWebSignTextBytes - 1);
  // The array is already zeroed and at most 255 bytes are copied, so the text stays terminated.
  std::memcpy(out.sign, text, keep);
  out.token = ReadU32(plain + 8 + kWebSignTextField);
  return true;
}
