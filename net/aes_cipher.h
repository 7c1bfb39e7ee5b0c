// The AES block cipher (128-, 192- and 256-bit keys): a key schedule for both
// directions.  The round tables are built once per process, at the first key
// set-up.
#pragma once

#include <cstddef>
#include <cstdint>

class CAesCipher {
 public:
  static constexpr size_t kBlockSize = 16;

  // Key words = (key_bits + 31) / 32, which must come to 4, 6 or 8; the key is
  // the first 4 x words bytes at `key`.  Returns false for any other length.
  bool SetKey(const uint8_t* key, int key_bits);
  bool HasKey() const { return rounds_ != 0; }

  void EncryptBlock(const uint8_t in[16], uint8_t out[16]) const;
  void DecryptBlock(const uint8_t in[16], uint8_t out[16]) const;

 private:
  int rounds_ = 0;
  uint32_t enc_[60] = {};
  uint32_t dec_[60] = {};
};
