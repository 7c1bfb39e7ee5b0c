// MIDI files in, stream buffers out: a file is refused, or its every event is
// converted into buffers of whole 12-byte events that never overrun.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/render/midi_stream_player.h"
#include "platform/init.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Headless: the stream has no thread and plays nothing by itself.
  static const bool ready = plat::init(plat::InitOptions{plat::Backend::headless, 1});
  if (!ready || size > (1u << 20)) return 0;
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(copy.get(), data, size);
  CMidiStreamPlayer player;
  if (!player.Open(std::move(copy), uint32_t(size))) return 0;

  std::unique_ptr<uint8_t[]> storage(new uint8_t[MIDI_BUFFER_SIZE]);
  MidiStreamBuffer buffer;
  buffer.header.data = storage.get();
  buffer.header.length = MIDI_BUFFER_SIZE;
  // Every fill takes at least one event from the file, so the number of
  // fills is bounded by its size.
  for (size_t fills = 0;; ++fills) {
    if (fills > size + 2) std::abort();
    buffer.bytes_used = 0;
    buffer.first_tick = 0;
    buffer.time_limit_mark = 0;
    const int result = player.FillBuffer(0, &buffer);
    if (buffer.bytes_used > MIDI_BUFFER_SIZE || buffer.bytes_used % MIDI_EVENT_SIZE != 0) std::abort();
    if (result != MIDI_FILL_OK) break;
  }
  player.Stop(0);
  return 0;
}
