#include "net/cipher_codec.h"

#include <cstring>

#include "net/aes_cipher.h"
#include "net/packet_records.h"

namespace {

// The key schedule of the thread's last key: a connection enciphers every
// message with the same key, so it is worked out once.
struct LastKey {
  uint8_t key[32] = {};
  int bits = 0;
  CAesCipher aes;
};
thread_local LastKey t_last_key;

// A cipher set up with the key (which must fit, see CAesCipher::KeyFits).
const CAesCipher& KeyedCipher(const uint8_t* key, int key_bits) {
  LastKey& last = t_last_key;
  const size_t bytes = size_t((key_bits + 31) / 32) * 4;
  if (last.bits != key_bits || std::memcmp(last.key, key, bytes) != 0) {
    last.bits = 0;
    last.aes.SetKey(key, key_bits);
    std::memcpy(last.key, key, bytes);
    last.bits = key_bits;
  }
  return last.aes;
}

}  // namespace

int CryptBuffer(const uint8_t* key, int key_bits, const uint8_t* input, uint32_t length,
                uint8_t* output, uint32_t output_capacity, uint32_t* output_length,
                uint32_t flags) {
  if (!(flags & kStageModeAes)) return 0;
  const uint32_t direction = flags & 0xFF;
  if (direction != kCodecEncode && direction != kCodecDecode) return 0;
  if (!output_length || (length > 0 && !input)) return 0;
  if (direction == kCodecDecode && length % 16 != 0) return 0;
  if (length > UINT32_MAX - 16) return 0;

  if (!CAesCipher::KeyFits(key, key_bits)) return 0;
  const uint32_t whole = length / 16;
  const uint32_t needed = 16 * (whole + 1);
  *output_length = needed;
  // Callers ask for the size first: that call needs no key schedule.
  if (!output) return 1;
  if (output_capacity < needed) return 0;
  const CAesCipher& aes = KeyedCipher(key, key_bits);

  if (direction == kCodecEncode)
    aes.EncryptBlocks(input, output, whole);
  else
    aes.DecryptBlocks(input, output, whole);
  uint8_t* last = output + 16 * whole;
  const uint32_t rest = length % 16;
  if (rest == 0) {
    // The further block carries nothing; it goes out as zero bytes.
    std::memset(last, 0, 16);
  } else {
    uint8_t block[16] = {};
    std::memcpy(block, input + 16 * whole, rest);
    aes.EncryptBlock(block, last);
  }
  return 1;
}
