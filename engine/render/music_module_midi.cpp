// The music module's MIDI player: the standard MIDI file player, playing into
// the process's MIDI output.  When that output is a synthesiser the audio
// device mixes it, so MIDI music sounds beside the streams.  While its music
// plays the player holds the synthesiser on the device, which keeps its output
// running for it.
#include <cstring>

#include "engine/render/midi_stream_player.h"
#include "engine/render/music_module.h"
#include "platform/midi_sink.h"

namespace {

class MidiStreamMusic final : public MusicMidiPlayer {
 public:
  explicit MidiStreamMusic(plat::AudioDevice& device) : device_(device) {
    device.attach_synth(dynamic_cast<plat::SynthSource*>(&plat::midi_output()));
  }
  ~MidiStreamMusic() override { Hold(false); }

  int Open(std::vector<uint8_t> data) override {
    auto copy = std::make_unique<uint8_t[]>(data.size());
    if (!data.empty()) std::memcpy(copy.get(), data.data(), data.size());
    return player_.Open(std::move(copy), uint32_t(data.size()));
  }
  int Restart(int loop) override {
    const int started = player_.Restart(loop);
    Hold(started != 0);
    return started;
  }
  void Pause() override {
    player_.Pause();
    Hold(false);
  }
  int Stop(int reopen) override {
    Hold(false);
    return player_.Stop(reopen);
  }
  // The music module asks while it plays, so the end of the music is seen.
  int IsPlaying() override {
    const int playing = player_.IsPlaying();
    if (!playing) Hold(false);
    return playing;
  }

 private:
  void Hold(bool held) {
    if (held == held_) return;
    held_ = held;
    device_.hold_synth(held);
  }

  plat::AudioDevice& device_;
  bool held_ = false;
  CMidiStreamPlayer player_;
};

}  // namespace

std::unique_ptr<MusicMidiPlayer> MakeMidiStreamPlayer(plat::AudioDevice& device) {
  return std::make_unique<MidiStreamMusic>(device);
}
