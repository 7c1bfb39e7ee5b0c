#pragma once
// Little-endian bytes written by hand in tests: packet bodies of 32-bit
// words as the wire carries them, and the fields of the files the test
// writers make.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace test {

inline std::string WireWords(std::initializer_list<uint32_t> values) {
  std::string out;
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) out += char(v >> (8 * i));
  return out;
}

inline void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

inline void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace test
