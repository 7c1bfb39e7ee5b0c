/*
 * Builds an animated cursor in memory from the inside out: each chunk's body is collected first
 * and PutChunk then puts the id and length in front, so no length has to be patched later. The
 * options are not checked against the frames, so a header can claim counts that the data does not
 * have.
 */
#include "tests/support/cursor_writer.h"

#include <string>

namespace test {
namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void PutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body) {
  out.insert(out.end(), id, id + 4);
  Put32(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  // The length above leaves this pad byte out: a 3-byte body is stored with length 3 and takes 4
  // bytes.
  if (body.size() & 1) out.push_back(0);
}

}  // namespace

std::vector<uint8_t> write_ani(const std::vector<std::vector<uint8_t>>& frames,
                               const AniOptions& o) {
  const uint32_t frame_count = o.frames ? o.frames : uint32_t(frames.size());
  const uint32_t steps = o.steps            ? o.steps
                         : o.sequence.empty() ? frame_count
                                              : uint32_t(o.sequence.size());
  std::vector<uint8_t> header;
  // The header's own size: nine 32-bit words, this one included, make 36.
  Put32(header, 36);
  Put32(header, frame_count);
  Put32(header, steps);
  Put32(header, 0);  // width and height: taken from the frames
  Put32(header, 0);
  Put32(header, 0);  // bits and planes
  Put32(header, 0);
  Put32(header, o.display_rate);
  Put32(header, o.flags | (o.sequence.empty() ? 0 : 2));

  std::vector<uint8_t> body = {'A', 'C', 'O', 'N'};
  PutChunk(body, "anih", header);
  if (!o.rates.empty()) {
    std::vector<uint8_t> rates;
    for (uint32_t r : o.rates) Put32(rates, r);
    PutChunk(body, "rate", rates);
  }
  if (!o.sequence.empty()) {
    std::vector<uint8_t> seq;
    for (uint32_t s : o.sequence) Put32(seq, s);
    PutChunk(body, "seq ", seq);
  }
  std::vector<uint8_t> list = {'f', 'r', 'a', 'm'};
  for (const std::vector<uint8_t>& f : frames) PutChunk(list, "icon", f);
  PutChunk(body, "LIST", list);

  std::vector<uint8_t> file;
  PutChunk(file, "RIFF", body);
  return file;
}

}  // namespace test
