// The interactive audio device: one 44.1 kHz stereo SDL audio device whose
// callback runs the mixer.  Calls from the program take SDL's device lock,
// so the callback never sees a stream half changed; the callback itself
// takes no lock of ours and never waits.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/sdl/audio_mixer.h"

namespace plat::sdl {

class SdlAudioDevice final : public AudioDevice {
 public:
  // Null (and a log line) when SDL has no audio device to give.
  static std::unique_ptr<AudioDevice> open();
  ~SdlAudioDevice() override;

  uint32_t create_stream(std::shared_ptr<const std::vector<uint8_t>> data) override;
  bool play(uint32_t stream, bool restart) override;
  void pause(uint32_t stream) override;
  void stop(uint32_t stream) override;
  void free_stream(uint32_t stream) override;
  bool is_active(uint32_t stream) override;
  void set_volume(float volume) override;
  float volume() const override;
  void attach_synth(SynthSource* synth) override;

 private:
  explicit SdlAudioDevice(uint32_t device) : device_(device) {}
  static void callback(void* self, uint8_t* out, int bytes);

  class Lock;
  uint32_t device_;
  AudioMixer mixer_;
};

}  // namespace plat::sdl
