/*
 * Tracks gather encoded events in memory, so make_smf can write each chunk's length before its
 * bytes. It adds no end event: call end() last on each track.
 */
#include "tools/smf/smf_writer.h"

namespace smf {
namespace {

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

}  // namespace

// Seven bits a byte, highest group first, the top bit set on all but the last: 200 becomes 81 48,
// and 0 still gives one byte.
void put_varlen(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = value & 0x7F;
    value >>= 7;
  } while (value);
  while (n > 1) out.push_back(groups[--n] | 0x80);
  out.push_back(groups[0]);
}

SmfTrack& SmfTrack::event(uint32_t delta, std::initializer_list<uint8_t> b) {
  put_varlen(bytes, delta);
  bytes.insert(bytes.end(), b);
  return *this;
}

// Only the low 24 bits of us are kept: 500000 gives 07 A1 20.
SmfTrack& SmfTrack::tempo(uint32_t delta, uint32_t us) {
  return event(delta, {0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
}

SmfTrack& SmfTrack::end(uint32_t delta) { return event(delta, {0xFF, 0x2F, 0x00}); }

SmfTrack& SmfTrack::raw(std::initializer_list<uint8_t> b) {
  bytes.insert(bytes.end(), b);
  return *this;
}

std::vector<uint8_t> make_smf(uint16_t format, uint16_t division, const std::vector<SmfTrack>& tracks) {
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  // High byte first; the count field holds at most 65535 tracks.
  for (uint16_t v : {format, uint16_t(tracks.size()), division}) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
  }
  for (const SmfTrack& t : tracks) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    put_be32(out, uint32_t(t.bytes.size()));
    out.insert(out.end(), t.bytes.begin(), t.bytes.end());
  }
  return out;
}

}  // namespace smf
