// The interactive audio device: a 44.1 kHz stereo SDL audio device whose
// callback runs the mixer.  The output is open only while something sounds:
// it opens when a stream starts playing or the synthesiser's music is held,
// and a watcher thread closes it once nothing has played for a moment (an
// open output wakes SDL's audio thread every buffer, silent or not).  Calls
// from the program take the device's own lock and, while the output is open,
// SDL's device lock, so the callback never sees a stream half changed; the
// callback itself takes no lock of ours and never waits.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/event.h"
#include "platform/sdl/audio_mixer.h"
#include "platform/thread.h"

namespace plat::sdl {

class SdlAudioDevice final : public AudioDevice {
 public:
  // How long the output stays open after the last sound ended: long enough
  // that a game's sounds, seconds apart, do not reopen it (opening may take
  // tens of milliseconds on a sound server, on the caller's thread).
  static constexpr uint32_t kCloseAfterMs = 30000;
  // After the output failed to open, how long sounds stay unheard before it
  // is tried again (a device plugged in later is found at the next sound).
  static constexpr uint32_t kRetryAfterMs = 5000;

  // Null (and a log line) when SDL has no audio driver to give.  The output
  // is not opened here.
  static std::unique_ptr<AudioDevice> open();
  static std::unique_ptr<SdlAudioDevice> open(uint32_t close_after_ms);
  ~SdlAudioDevice() override;

  uint32_t create_stream(std::shared_ptr<const std::vector<uint8_t>> data) override;
  // Opens the output when it is closed; false (and the stream ends) when it
  // cannot be opened, or failed to open less than kRetryAfterMs ago.
  bool play(uint32_t stream, bool restart) override;
  void pause(uint32_t stream) override;
  void stop(uint32_t stream) override;
  void free_stream(uint32_t stream) override;
  bool is_active(uint32_t stream) override;
  void set_volume(float volume) override;
  float volume() const override;
  void attach_synth(SynthSource* synth) override;
  void hold_synth(bool held) override;

  // The SDL output is open (its audio thread runs).
  bool is_running() const;

 private:
  explicit SdlAudioDevice(uint32_t close_after_ms) : close_after_ms_(close_after_ms) {}
  static void callback(void* self, uint8_t* out, int bytes);
  bool open_output();   // under mutex_
  void close_output();  // under mutex_
  void watch();

  class Lock;
  const uint32_t close_after_ms_;
  mutable std::mutex mutex_;  // the output's state and the mixer outside the callback
  uint32_t device_ = 0;       // 0 while the output is closed
  bool synth_held_ = false;
  bool quit_ = false;
  uint32_t idle_ms_ = 0;      // how long the watcher found nothing playing
  bool failing_ = false;      // the last try to open the output failed...
  uint32_t failed_at_ = 0;    // ...at this tick...
  std::string failure_;       // ...for this reason (logged)
  AudioMixer mixer_;
  Event wake_{Reset::automatic, false};
  std::unique_ptr<Thread> watcher_;
};

}  // namespace plat::sdl
