// A short synthesized tone as a 16-bit mono PCM WAV file (22050 Hz, a soft
// start and a 30 ms fade), the same bytes on every run: the program's own
// sounds and the default skin's named sounds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> ToneWave(double freq, double seconds) {
  std::vector<uint8_t> b;
  auto put16 = [&b](uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  };
  auto put32 = [&put16](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  const uint32_t rate = 22050;
  const auto n = uint32_t(rate * seconds);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  put32(36 + n * 2);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(rate);
  put32(rate * 2);
  put16(2);
  put16(16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(n * 2);
  for (uint32_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    const double envelope =
        std::min(1.0, double(n - i) / (rate * 0.03)) * std::min(1.0, t / 0.005);
    const auto s = int16_t(std::lround(9000.0 * envelope * std::sin(2 * 3.14159265358979 * freq * t)));
    put16(uint16_t(s));
  }
  return b;
}
