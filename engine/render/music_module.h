// The engine's sound and music module (1004): sounds are resources of the
// ".sound" category addressed by name; each opened sound keeps a stream on the
// audio device, each play a record with how many times it is still to play,
// and a sound that ends posts its completion event.  MIDI files play through
// the one MIDI player, which the records know as channel 0.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/engine_event.h"
#include "engine/core/engine_module.h"
#include "engine/core/mem_pool.h"
#include "engine/core/name_key.h"
#include "platform/audio_device.h"
#include "platform/midi_sink.h"

class CResourceModule;

// One play of a channel, from the module's pool; channel 0 is the MIDI player.
struct SoundPlayRecord {
  uint32_t channel = 0;
  int32_t plays_left = 0;  // 0 or below: for ever
  EngineEvent event;       // all zero when none was given
  SoundPlayRecord* next = nullptr;
};

// What the module asks of the MIDI file player: it takes the file's bytes,
// plays them through the audio device's synthesiser, and is driven by
// restart, pause, stop and a playing test.
class MusicMidiPlayer {
 public:
  virtual ~MusicMidiPlayer() = default;
  // 1 when the bytes are a MIDI file and the player is ready (paused at the start).
  virtual int Open(std::vector<uint8_t> data) = 0;
  virtual int Restart(int loop) = 0;
  virtual void Pause() = 0;
  virtual int Stop(int reopen) = 0;
  virtual int IsPlaying() = 0;
};
using MidiPlayerFactory = std::function<std::unique_ptr<MusicMidiPlayer>(plat::AudioDevice&)>;
// The standard MIDI file player on the audio device.
std::unique_ptr<MusicMidiPlayer> MakeMidiStreamPlayer(plat::AudioDevice& device);
// Makes the synthesiser MIDI music plays into (a MidiSink that is also a
// plat::SynthSource the device mixes), ready to play; null for none.
using MidiSynthFactory = std::function<std::unique_ptr<plat::MidiSink>()>;
// The General MIDI synthesiser over the installed SoundFont; none in the
// headless backend.
std::unique_ptr<plat::MidiSink> MakeGeneralMidiSynth();

class CMusicModule : public CEngineModule {
 public:
  // Without a device Init opens the platform's; without a factory MIDI files
  // play through MakeMidiStreamPlayer, into MakeGeneralMidiSynth's
  // synthesiser.  Tests and benchmarks give their own.  The synthesiser (and
  // its SoundFont) is made when MIDI music is first loaded, never before, and
  // goes when that music is freed (the music switched off).
  explicit CMusicModule(std::unique_ptr<plat::AudioDevice> device = nullptr,
                        MidiPlayerFactory midi_factory = nullptr,
                        MidiSynthFactory synth_factory = nullptr);
  ~CMusicModule() override;

  int Init() override;
  int Uninit() override;
  int Frame() override;
  // The frame only watches plays for their ends.
  bool IsResting() override { return playing_ == nullptr && GetRing().Size() == 0; }
  uint32_t GetID() override { return 1004; }
  const char* GetName() override { return "MusicModule"; }
  int OnMessage(uint32_t, uintptr_t, uintptr_t) override { return 1; }
  uint32_t GetQueueLimit() override { return 8096; }

  virtual void SetOption(uint32_t sounds_disabled);
  // The channel, or 0 (nothing played, or a MIDI file, which plays on the
  // MIDI player).  plays: 1 once, n times, 0 or below for ever.
  virtual uint32_t Play(const NameKey& key, int32_t plays, const EngineEvent* event);
  virtual uint32_t PlaySoundByName(std::string_view name, int32_t plays, const EngineEvent* event);
  virtual void SetMasterVolume(float volume);
  virtual float GetMasterVolume();
  virtual void FreeSound(std::string_view name);
  virtual void Pause(uint32_t channel);
  virtual void StopChannel(uint32_t channel);
  virtual void Resume(uint32_t channel, int restart);
  virtual void StopAll();
  virtual int IsPlaying(uint32_t channel);
  virtual int LoadMusic(const NameKey& key, uint32_t* out_channel);
  virtual uint32_t PlayChannel(uint32_t channel, int32_t plays, const EngineEvent* event);
  virtual int RestartMidi(int32_t plays, const EngineEvent* event);
  virtual void NotifySoundEnded(const EngineEvent& event);

  // The key a sound name plays under: its file-name part followed by ".sound".
  static NameKey SoundKey(std::string_view name);

  plat::AudioDevice* GetDevice() const { return device_.get(); }
  // The synthesiser the module made, while it has one.
  plat::MidiSink* GetSynth() const { return synth_.get(); }
  MusicMidiPlayer* GetMidiPlayer() const { return midi_.get(); }
  size_t GetSoundCount() const { return sounds_.size(); }
  size_t GetPlayingCount() const;
  const SoundPlayRecord* GetPlayingList() const { return playing_; }

 private:
  struct Sound {
    uint32_t channel = 0;
    std::shared_ptr<const std::vector<uint8_t>> data;
  };

  int LoadMidi(std::vector<uint8_t> bytes);
  void Append(uint32_t channel, int32_t plays, const EngineEvent* event);
  // Unlinks every record of the channel, posting their events in list order.
  void EndRecords(uint32_t channel);
  void DeleteMidiPlayer();
  // Makes the synthesiser and installs it as the program's MIDI output,
  // unless one is installed already; ReleaseSynth takes the module's away.
  void EnsureSynth();
  void ReleaseSynth();

  uint32_t sounds_disabled_ = 0;
  float master_volume_ = 1.0f;
  std::unique_ptr<plat::AudioDevice> device_;  // present from Init to Uninit
  MidiPlayerFactory midi_factory_;
  SoundPlayRecord* playing_ = nullptr;
  CMemPool pool_;
  CResourceModule* resources_ = nullptr;
  std::map<NameKey, Sound, NameKeyLess> sounds_;
  std::unique_ptr<MusicMidiPlayer> midi_;
  NameKey midi_key_{};  // the name the player's file was loaded under
  MidiSynthFactory synth_factory_;
  // The synthesiser the module made for the program's MIDI output, when
  // none was installed, while MIDI music is loaded.
  std::unique_ptr<plat::MidiSink> synth_;
};
