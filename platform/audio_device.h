// The audio output: sounds and music held in memory, many at once, under a
// master volume, with the MIDI synthesiser mixed beside them.  One device a
// process.  Streams are known by handles (0 is never one); every call on a
// handle that is not (or no longer) a stream does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/synth_source.h"

namespace plat {

class AudioDevice {
 public:
  // Never null: without a sound device (or in the headless backend) the
  // device keeps time from the clock and plays nothing.
  static std::unique_ptr<AudioDevice> open();

  virtual ~AudioDevice() = default;

  // A stream over the bytes, which it keeps alive; 0 (and a log line) when
  // they are not a sound we can read.  The decoder opens here, never later.
  virtual uint32_t create_stream(std::shared_ptr<const std::vector<uint8_t>> data) = 0;
  // From the start when `restart` (or when it had ended), else on from where
  // it was paused.  False for an unknown handle.
  virtual bool play(uint32_t stream, bool restart) = 0;
  virtual void pause(uint32_t stream) = 0;
  virtual void stop(uint32_t stream) = 0;  // and back to the start
  virtual void free_stream(uint32_t stream) = 0;
  // Playing or paused; false once stopped or past its last sample.
  virtual bool is_active(uint32_t stream) = 0;
  // 0..1 over every stream; the synthesiser keeps its own volume.
  virtual void set_volume(float volume) = 0;
  virtual float volume() const = 0;
  // The synthesiser to mix, or null for none.  It must outlive its attachment.
  virtual void attach_synth(SynthSource* synth) = 0;
  // The synthesiser plays music from hold_synth(true) to hold_synth(false).
  // A device whose output runs only while something sounds (the interactive
  // one: it opens its output when a stream starts and closes it a moment
  // after the last one ended) keeps it running while the music is held.
  virtual void hold_synth(bool held) { (void)held; }
  // Plays a copy of the sound once, beside everything else, and forgets it
  // after it ended.  False (nothing plays) when it cannot be read.
  bool play_wave_once(std::span<const uint8_t> wav);

 private:
  std::mutex once_mutex_;
  std::vector<uint32_t> once_streams_;
};

// The interactive backend installs how to open the real device; null when it
// cannot (no sound card, no driver).
using AudioDeviceOpener = std::unique_ptr<AudioDevice> (*)();
void set_audio_device_opener(AudioDeviceOpener opener);

}  // namespace plat
