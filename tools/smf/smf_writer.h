// Builds Standard MIDI Files: tracks of events with their delta times,
// wrapped in the header and track chunks.  The default skin's music and the
// tests' tunes and seed corpora are written with it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace smf {

void put_varlen(std::vector<uint8_t>& out, uint32_t value);

class SmfTrack {
 public:
  // An event of raw bytes (status included, or not for running status).
  SmfTrack& event(uint32_t delta, std::initializer_list<uint8_t> bytes);
  SmfTrack& tempo(uint32_t delta, uint32_t us_per_quarter);
  SmfTrack& end(uint32_t delta = 0);  // FF 2F 00
  // Bytes as they are, with no delta before them.
  SmfTrack& raw(std::initializer_list<uint8_t> bytes);

  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> make_smf(uint16_t format, uint16_t division, const std::vector<SmfTrack>& tracks);

}  // namespace smf
