// AES in ECB mode over a whole buffer: the packet cipher stage and the hall's
// records use it.
#pragma once

#include <cstdint>

// flags: 0x100 plus a direction in the low byte, 1 to encipher, 2 to decipher.
// Sets *output_length to 16 x (length / 16 + 1) and writes the output only
// when `output` is given, so a caller asks once without a block for the size
// and once with a block of that size (`output_capacity`, never written past).
// Enciphering pads a trailing partial block with zeros; when the length is a
// multiple of 16 the last output block is all zero bytes.  Deciphering takes
// only whole blocks; the last output block then holds zero bytes.
// Returns 1, or 0 (nothing written) for bad flags, a key of another length, a
// deciphered length that is not a multiple of 16, or too small an output.
int CryptBuffer(const uint8_t* key, int key_bits, const uint8_t* input, uint32_t length,
                uint8_t* output, uint32_t output_capacity, uint32_t* output_length,
                uint32_t flags);
// The flags that encipher and decipher.
constexpr uint32_t kCryptEncipher = 0x101;
constexpr uint32_t kCryptDecipher = 0x102;

// The cipher stage's codec: its work is the one static operation.
class CCipherCodec {
 public:
  virtual ~CCipherCodec() = default;
  static int Crypt(const uint8_t* key, int key_bits, const uint8_t* input, uint32_t length,
                   uint8_t* output, uint32_t output_capacity, uint32_t* output_length,
                   uint32_t flags) {
    return CryptBuffer(key, key_bits, input, length, output, output_capacity, output_length,
                       flags);
  }
};
