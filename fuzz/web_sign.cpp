// The reader of the hall's web-sign answer (its deciphered payload): any
// bytes either give nothing or a text of at most 255 bytes, zero-ended, of
// whole characters, read only from inside the payload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/web_sign_request.h"
#include "platform/gbk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> payload(data, data + size);  // exact size: reads past it are caught
  WebSignAnswer answer;
  if (!ReadWebSignPayload(payload.data(), payload.size(), answer)) {
    if (size >= kWebSignPayloadBytes) std::abort();
    return 0;
  }
  const size_t n = strnlen(answer.sign, sizeof answer.sign);
  if (n >= sizeof answer.sign) std::abort();
  if (plat::gbk::cut(std::string_view(answer.sign, n), n) != n) std::abort();
  if (std::memcmp(answer.sign, payload.data() + 8, n) != 0) std::abort();
  return 0;
}
