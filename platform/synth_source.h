// A source of synthesised samples that the audio device mixes in its own
// callback beside its streams (the MIDI synthesiser).  The device calls
// `render` on its audio thread: it must not block, allocate or take UI locks.
#pragma once

#include <cstddef>

namespace plat {

struct SynthSource {
  virtual ~SynthSource() = default;
  // Adds `frames` stereo frames (left, right interleaved, -1..1) at
  // `sample_rate` into `out`; the device applies no volume to them.
  virtual void render(float* out, size_t frames, int sample_rate) = 0;
};

}  // namespace plat
