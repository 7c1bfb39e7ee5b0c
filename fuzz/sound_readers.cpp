// Sound files in, samples out: bytes are either refused whole or decode to
// their end, never past the frame count they announced, and read the same
// again after a rewind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/log.h"
#include "platform/sound_decoders.h"

namespace {

uint64_t decode_to_end(plat::SoundDecoder& d, uint64_t& checksum) {
  int16_t buf[2 * 1000];
  uint64_t frames = 0;
  while (size_t n = d.read(buf, 1000)) {
    if (n > 1000) std::abort();
    for (size_t i = 0; i < n * size_t(d.channels()); ++i) checksum = checksum * 31 + uint16_t(buf[i]);
    frames += n;
  }
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (plat::set_log_sink([](std::string_view) {}), true);
  (void)quiet;
  auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
  std::unique_ptr<plat::SoundDecoder> d = plat::open_sound_decoder(bytes);
  if (!d) return 0;
  if (d->channels() < 1 || d->channels() > 2 || d->sample_rate() <= 0) std::abort();
  uint64_t first = 0, second = 0;
  uint64_t frames = decode_to_end(*d, first);
  // A damaged stream may end sooner than announced, never later.
  if (frames > d->frame_count()) std::abort();
  if (d->rewind() && (decode_to_end(*d, second) != frames || second != first)) std::abort();
  return 0;
}
