// The mixer under the interactive audio device: each stream's decoder feeds
// an SDL audio stream that converts it to 44.1 kHz stereo floats, and `mix`
// adds every playing stream under the master volume, then the synthesiser.
// Not locked: the device serialises calls with its callback.  Decoders and
// conversion buffers are made in `create_stream`, so `mix` does not allocate
// once a stream has played its first buffer.
#pragma once

#include <map>
#include <memory>

#include "platform/audio_device.h"
#include "platform/sound_decoders.h"

struct _SDL_AudioStream;

namespace plat::sdl {

class AudioMixer final : public AudioDevice {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kChannels = 2;
  static constexpr size_t kChunk = 1024;  // frames decoded or mixed at a time

  AudioMixer();
  ~AudioMixer() override;

  uint32_t create_stream(std::shared_ptr<const std::vector<uint8_t>> data) override;
  // create_stream in two steps, so a locked caller opens the decoder (which
  // may read the whole file for its length) outside its lock.
  struct Stream {
    enum class State { stopped, playing, paused, ended };
    std::unique_ptr<SoundDecoder> decoder;
    _SDL_AudioStream* converter = nullptr;
    std::unique_ptr<int16_t[]> pcm;  // kChunk decoded frames
    State state = State::stopped;
    bool drained = false;  // the decoder has given its last frame
    uint64_t decoded = 0;  // frames the decoder gave since the start
    uint64_t emitted = 0;  // frames mixed since the start, at the device rate
    ~Stream();
  };
  static std::unique_ptr<Stream> prepare(std::shared_ptr<const std::vector<uint8_t>> data);
  uint32_t add(std::unique_ptr<Stream> stream);
  // Takes the stream out; the caller destroys it (outside its lock).
  std::unique_ptr<Stream> remove(uint32_t stream);
  bool play(uint32_t stream, bool restart) override;
  void pause(uint32_t stream) override;
  void stop(uint32_t stream) override;
  void free_stream(uint32_t stream) override;
  bool is_active(uint32_t stream) override;
  void set_volume(float volume) override;
  float volume() const override { return volume_; }
  void attach_synth(SynthSource* synth) override { synth_ = synth; }

  // Writes `frames` stereo frames (-1..1) into `out`.
  void mix(float* out, size_t frames);
  // Some stream is playing (not paused, stopped or past its end).
  bool any_playing() const;

 private:
  static void rewind(Stream& s);
  size_t pull(Stream& s, float* out, size_t frames);
  Stream* find(uint32_t stream);

  std::map<uint32_t, std::unique_ptr<Stream>> streams_;
  uint32_t next_handle_ = 1;
  float volume_ = 1.0f;
  SynthSource* synth_ = nullptr;
  std::unique_ptr<float[]> scratch_;  // one stream's kChunk frames
};

}  // namespace plat::sdl
