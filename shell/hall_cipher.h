// The hall's records travel enciphered with AES-128 in ECB mode under the
// hall-message key: the first 16 bytes of a fixed 128-byte key block shared
// by the frame and the hall stand-in.  Records are zero-padded to a multiple
// of 16 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

extern const uint8_t kHallKeyBlock[128];

// The record enciphered, its length rounded up to a multiple of 16.
std::vector<uint8_t> EncipherHallRecord(std::span<const uint8_t> plain);
// The bytes deciphered (the padding stays); nullopt when the length is not a
// multiple of 16.
std::optional<std::vector<uint8_t>> DecipherHallRecord(std::span<const uint8_t> cipher);
