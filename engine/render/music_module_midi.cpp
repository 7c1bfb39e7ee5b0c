// The music module's MIDI player: the standard MIDI file player, playing into
// the process's MIDI output.  When that output is a synthesiser the audio
// device mixes it, so MIDI music sounds beside the streams.
#include <cstring>

#include "engine/render/midi_stream_player.h"
#include "engine/render/music_module.h"
#include "platform/midi_sink.h"

namespace {

class MidiStreamMusic final : public MusicMidiPlayer {
 public:
  explicit MidiStreamMusic(plat::AudioDevice& device) {
    device.attach_synth(dynamic_cast<plat::SynthSource*>(&plat::midi_output()));
  }

  int Open(std::vector<uint8_t> data) override {
    auto copy = std::make_unique<uint8_t[]>(data.size());
    if (!data.empty()) std::memcpy(copy.get(), data.data(), data.size());
    return player_.Open(std::move(copy), uint32_t(data.size()));
  }
  int Restart(int loop) override { return player_.Restart(loop); }
  void Pause() override { player_.Pause(); }
  int Stop(int reopen) override { return player_.Stop(reopen); }
  int IsPlaying() override { return player_.IsPlaying(); }

 private:
  CMidiStreamPlayer player_;
};

}  // namespace

std::unique_ptr<MusicMidiPlayer> MakeMidiStreamPlayer(plat::AudioDevice& device) {
  return std::make_unique<MidiStreamMusic>(device);
}
