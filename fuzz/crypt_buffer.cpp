// CryptBuffer with any flags, key length, input length and output capacity:
// it must never write past the capacity nor read past the input, and what it
// enciphers must decipher back.
// Input: [flags lo][flags hi][key bits][capacity slack][key 32 bytes][data...].
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/cipher_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 36) return 0;
  const uint32_t flags = data[0] | uint32_t(data[1]) << 8;
  const int key_bits = data[2] * 2;
  const uint8_t* key = data + 4;
  // A heap copy of exactly the input, so a read past it is caught.
  std::vector<uint8_t> input(data + 36, data + size);
  const auto length = uint32_t(input.size());

  uint32_t needed = 0;
  if (!CryptBuffer(key, key_bits, input.data(), length, nullptr, 0, &needed, flags)) return 0;
  const uint32_t capacity = data[3] < 128 ? needed - (data[3] % 17 < needed ? data[3] % 17 : 0)
                                          : needed;
  std::vector<uint8_t> out(capacity);
  uint32_t got = 0;
  const int ok = CryptBuffer(key, key_bits, input.data(), length, out.data(), capacity, &got,
                             flags);
  if (!ok || (flags & 0xFF) != 1) return 0;

  uint32_t back_size = 0;
  std::vector<uint8_t> back(got + 16);  // deciphering also reports one block more
  if (!CryptBuffer(key, key_bits, out.data(), got, back.data(), got + 16, &back_size,
                   (flags & ~0xFFu) | 2))
    std::abort();
  // memcmp takes no null pointer, even for zero bytes: compare only data.
  if (length > 0 && std::memcmp(back.data(), input.data(), length) != 0) std::abort();
  return 0;
}
