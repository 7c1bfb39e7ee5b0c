// The audio device without a speaker: streams keep time from the clock (a
// sound lasts as long as its data say), pause freezes them, and in the
// headless backend every call is journalled as a sound entry.  Tests run on it
// with the manual clock; a machine without sound gets it too, so sounds still
// end and their end events still come.
#pragma once

#include <map>
#include <mutex>

#include "platform/audio_device.h"

namespace plat {

class RecordingAudioDevice final : public AudioDevice {
 public:
  explicit RecordingAudioDevice(bool journal) : journal_(journal) {}

  uint32_t create_stream(std::shared_ptr<const std::vector<uint8_t>> data) override;
  bool play(uint32_t stream, bool restart) override;
  void pause(uint32_t stream) override;
  void stop(uint32_t stream) override;
  void free_stream(uint32_t stream) override;
  bool is_active(uint32_t stream) override;
  void set_volume(float volume) override;
  float volume() const override;
  void attach_synth(SynthSource* synth) override;

  SynthSource* synth() const { return synth_; }
  size_t stream_count() const;

 private:
  enum class State { stopped, playing, paused };
  struct Stream {
    std::shared_ptr<const std::vector<uint8_t>> data;
    uint32_t duration_ms = 0;
    State state = State::stopped;
    uint32_t position_ms = 0;  // at `since`
    uint32_t since = 0;        // tick of the last start or resume
  };

  uint32_t position(const Stream& s) const;
  void note(const char* what, std::vector<int64_t> values, const char* detail = "");

  mutable std::mutex mutex_;
  std::map<uint32_t, Stream> streams_;
  uint32_t next_handle_ = 1;
  float volume_ = 1.0f;
  SynthSource* synth_ = nullptr;
  bool journal_;
};

}  // namespace plat
