// How the application's record readers take a value out of the server's
// bytes: copied out, so that any alignment will do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The caller has checked that the record lies inside the data.
template <class T>
T ReadAt(const uint8_t* data, size_t offset) {
  T value;
  std::memcpy(&value, data + offset, sizeof value);
  return value;
}

// The 32-bit word at index `word`.
inline int32_t WordAt(const uint8_t* data, size_t word) { return ReadAt<int32_t>(data, word * 4); }
