// The AES block cipher (128-, 192- and 256-bit keys): a key schedule for both
// directions.  The round tables are built once per process, at the first key
// set-up.  Where the CPU has the AES instructions the blocks go through them;
// otherwise through 32-bit round tables.  Both give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

class CAesCipher {
 public:
  static constexpr size_t kBlockSize = 16;

  // allow_hardware = false keeps to the portable table rounds even on a CPU
  // with AES instructions, so the two can be checked against each other.
  explicit CAesCipher(bool allow_hardware = true) : allow_hardware_(allow_hardware) {}

  // Key words = (key_bits + 31) / 32, which must come to 4, 6 or 8; the key is
  // the first 4 x words bytes at `key`.  Returns false for any other length.
  bool SetKey(const uint8_t* key, int key_bits);
  // SetKey's check alone, without building a schedule.
  static bool KeyFits(const uint8_t* key, int key_bits);
  bool HasKey() const { return rounds_ != 0; }
  // True when the last key set up runs on the CPU's AES instructions.
  bool UsesHardware() const { return hardware_; }

  void EncryptBlock(const uint8_t in[16], uint8_t out[16]) const;
  void DecryptBlock(const uint8_t in[16], uint8_t out[16]) const;
  // `count` consecutive blocks in ECB; `in` and `out` are the same buffer or
  // do not overlap.  Faster than one block at a time on the AES instructions.
  void EncryptBlocks(const uint8_t* in, uint8_t* out, size_t count) const;
  void DecryptBlocks(const uint8_t* in, uint8_t* out, size_t count) const;

 private:
  int rounds_ = 0;
  bool allow_hardware_ = true;
  bool hardware_ = false;
  // Aligned so the hardware rounds load each round key as one 16-byte word.
  alignas(16) uint32_t enc_[60] = {};
  alignas(16) uint32_t dec_[60] = {};
};
