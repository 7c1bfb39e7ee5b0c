#include "engine/render/music_module.h"

#include <climits>
#include <new>
#include <string>

#include "engine/core/engine_files.h"
#include "engine/core/engine_log.h"
#include "engine/core/object_module.h"
#include "engine/core/resource_module.h"
#include "platform/fluid_synth_sink.h"
#include "platform/init.h"
#include "platform/midi_sink.h"

namespace {

bool IsMidiExtension(uint32_t extension_hash) {
  static const uint32_t kMid = NameHash(".mid");
  static const uint32_t kMidi = NameHash(".midi");
  return extension_hash == kMid || extension_hash == kMidi;
}

}  // namespace

std::unique_ptr<plat::MidiSink> MakeGeneralMidiSynth() {
  if (plat::is_headless()) return nullptr;
  // The SoundFont loads on the synthesiser's own thread, which keeps a tune's
  // first messages (its instruments) until then: nobody waits here.
  return plat::FluidSynthSink::create();
}

CMusicModule::CMusicModule(std::unique_ptr<plat::AudioDevice> device,
                           MidiPlayerFactory midi_factory, MidiSynthFactory synth_factory)
    : device_(std::move(device)),
      midi_factory_(std::move(midi_factory)),
      synth_factory_(std::move(synth_factory)) {
  if (!midi_factory_) midi_factory_ = MakeMidiStreamPlayer;
  if (!synth_factory_) synth_factory_ = MakeGeneralMidiSynth;
  pool_.Init(sizeof(SoundPlayRecord), 32);
}

CMusicModule::~CMusicModule() {
  // No events now: the core that would carry them is taking its modules down.
  midi_.reset();
  ReleaseSynth();  // unloaded without Uninit
  playing_ = nullptr;  // the records live in the pool, which goes with it
  pool_.Destroy();
  sounds_.clear();
}

int CMusicModule::Init() {
  // There is no library to find: a machine without sound gets a silent
  // device, so only a missing resource module fails the load.
  resources_ = dynamic_cast<CResourceModule*>(GetModule(ORVALIS_MODULE_RESOURCE));
  if (!resources_) return 0;
  if (!device_) device_ = plat::AudioDevice::open();
  master_volume_ = device_->volume();
  SetInterval(100);
  return 1;
}

int CMusicModule::Uninit() {
  // The player plays through the device, so it goes first.
  midi_.reset();
  if (device_) {
    device_->attach_synth(nullptr);
    for (auto& [key, sound] : sounds_) device_->free_stream(sound.channel);
  }
  sounds_.clear();
  ReleaseSynth();
  device_.reset();
  return 1;
}

// MIDI music is heard through a synthesiser the device mixes; the module makes
// one unless the program installed its own output.
void CMusicModule::EnsureSynth() {
  if (synth_ || dynamic_cast<plat::SynthSource*>(&plat::midi_output())) return;
  synth_ = synth_factory_ ? synth_factory_() : nullptr;
  if (synth_) plat::set_midi_output(synth_.get());
}

void CMusicModule::ReleaseSynth() {
  if (!synth_) return;
  // Nothing may play into it or mix it once it goes.
  midi_.reset();
  if (device_) device_->attach_synth(nullptr);
  plat::set_midi_output(nullptr);
  synth_.reset();
}

int CMusicModule::Frame() {
  SoundPlayRecord** link = &playing_;
  while (SoundPlayRecord* r = *link) {
    if (IsPlaying(r->channel)) {
      link = &r->next;
      continue;
    }
    // Looping plays count on below zero; the floor keeps the count defined.
    if (r->plays_left != INT32_MIN) --r->plays_left;
    if (r->plays_left != 0) {
      Resume(r->channel, 1);
      link = &r->next;
      continue;
    }
    *link = r->next;
    NotifySoundEnded(r->event);
    pool_.Free(r);
  }
  return 1;
}

void CMusicModule::SetOption(uint32_t sounds_disabled) { sounds_disabled_ = sounds_disabled; }

NameKey CMusicModule::SoundKey(std::string_view name) {
  return MakeNameKey(GetFileNameOnly(name) + ".sound");
}

uint32_t CMusicModule::PlaySoundByName(std::string_view name, int32_t plays,
                                       const EngineEvent* event) {
  if (!device_ || sounds_disabled_) return 0;
  return Play(SoundKey(name), plays, event);
}

uint32_t CMusicModule::Play(const NameKey& key, int32_t plays, const EngineEvent* event) {
  if (!device_) return 0;
  auto it = sounds_.find(key);
  if (it != sounds_.end()) return PlayChannel(it->second.channel, plays, event);
  uint32_t channel = 0;
  if (!LoadMusic(key, &channel)) return 0;
  if (channel == 0) {
    RestartMidi(plays, event);
    return 0;
  }
  return PlayChannel(channel, plays, event);
}

int CMusicModule::LoadMusic(const NameKey& key, uint32_t* out_channel) {
  if (!device_ || !resources_) return 0;
  const ResourceEntry* entry = resources_->HasEntry(key) ? resources_->GetData(key) : nullptr;
  if (!entry || !entry->data || entry->size == 0) {
    WriteGameLog("CMusicModule::LoadMusic---->no sound %08X%08X%08X", key.words[0], key.words[1],
                 key.words[2]);
    return 0;
  }
  // The module keeps its own copy: an entry with no file behind it keeps its
  // bytes, so the sound can be opened again after it is freed.
  std::vector<uint8_t> bytes(entry->data.get(), entry->data.get() + entry->size);
  const bool midi = IsMidiExtension(entry->extension_hash);
  resources_->ReleaseData(key);
  if (midi) {
    if (!LoadMidi(std::move(bytes))) return 0;
    midi_key_ = key;
    if (out_channel) *out_channel = 0;
    return 1;
  }
  auto data = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  // A stream that cannot be made stays out of the table: handle 0 would be
  // taken for the MIDI player.
  uint32_t channel = device_->create_stream(data);
  if (channel == 0) {
    WriteGameLog("CMusicModule::LoadMusic---->%08X%08X%08X is not a sound", key.words[0],
                 key.words[1], key.words[2]);
    return 0;
  }
  sounds_[key] = Sound{channel, std::move(data)};
  if (out_channel) *out_channel = channel;
  return 1;
}

int CMusicModule::LoadMidi(std::vector<uint8_t> bytes) {
  // The new file replaces the player; records of the old one follow the new.
  midi_.reset();
  EnsureSynth();
  std::unique_ptr<MusicMidiPlayer> player = midi_factory_ ? midi_factory_(*device_) : nullptr;
  if (!player || !player->Open(std::move(bytes))) {
    WriteGameLog("CMusicModule::LoadMusic---->the MIDI file does not open");
    // Nothing is left to follow: the old player's records end now.
    EndRecords(0);
    ReleaseSynth();
    return 0;
  }
  midi_ = std::move(player);
  return 1;
}

uint32_t CMusicModule::PlayChannel(uint32_t channel, int32_t plays, const EngineEvent* event) {
  if (!device_) return 0;
  device_->play(channel, false);
  Append(channel, plays, event);
  return channel;
}

int CMusicModule::RestartMidi(int32_t plays, const EngineEvent* event) {
  if (!midi_) return 0;
  midi_->Restart(0);
  Append(0, plays, event);
  return 1;
}

void CMusicModule::Append(uint32_t channel, int32_t plays, const EngineEvent* event) {
  void* block = pool_.Alloc(sizeof(SoundPlayRecord));
  if (!block) return;
  auto* record = new (block) SoundPlayRecord;
  record->channel = channel;
  record->plays_left = plays;
  if (event) record->event = *event;
  SoundPlayRecord** link = &playing_;
  while (*link) link = &(*link)->next;
  *link = record;
}

void CMusicModule::SetMasterVolume(float volume) {
  master_volume_ = volume;
  if (device_) device_->set_volume(volume);
}

float CMusicModule::GetMasterVolume() { return master_volume_; }

void CMusicModule::FreeSound(std::string_view name) {
  if (!device_ || sounds_disabled_) return;
  auto it = sounds_.find(SoundKey(name));
  if (it == sounds_.end()) {
    // A MIDI file never enters the table, so its name frees the player; the
    // name of a wave not loaded yet (freed before its first play, so that it
    // starts over) leaves the music playing.
    if (SoundKey(name) == midi_key_) DeleteMidiPlayer();
    return;
  }
  const uint32_t channel = it->second.channel;
  device_->free_stream(channel);
  sounds_.erase(it);
  // Their channel is gone: looping records would replay nothing for ever.
  EndRecords(channel);
}

void CMusicModule::DeleteMidiPlayer() {
  if (!midi_) return;
  midi_.reset();
  EndRecords(0);
  ReleaseSynth();  // the music is off: its SoundFont goes too
}

void CMusicModule::Pause(uint32_t channel) {
  if (channel == 0) {
    if (midi_) midi_->Pause();
  } else if (device_) {
    device_->pause(channel);
  }
}

void CMusicModule::Resume(uint32_t channel, int restart) {
  if (channel == 0) {
    // Records loop the music themselves; the player never loops on its own.
    if (midi_) midi_->Restart(0);
  } else if (device_) {
    device_->play(channel, restart != 0);
  }
}

void CMusicModule::StopChannel(uint32_t channel) {
  if (channel == 0) {
    if (!midi_) return;
    midi_->Stop(0);
    // The next frame finds the player stopped and ends its records with
    // their events, instead of restarting looping music.
    for (SoundPlayRecord* r = playing_; r; r = r->next)
      if (r->channel == 0) r->plays_left = 1;
    return;
  }
  // Every record of the channel ends: a second record would restart the
  // sound that was just stopped.
  EndRecords(channel);
  if (device_) device_->stop(channel);
}

void CMusicModule::StopAll() {
  while (SoundPlayRecord* r = playing_) {
    if (r->channel == 0) {
      if (midi_) midi_->Stop(0);
    } else if (device_) {
      device_->stop(r->channel);
    }
    playing_ = r->next;
    NotifySoundEnded(r->event);
    pool_.Free(r);
  }
}

void CMusicModule::EndRecords(uint32_t channel) {
  SoundPlayRecord** link = &playing_;
  while (SoundPlayRecord* r = *link) {
    if (r->channel != channel) {
      link = &r->next;
      continue;
    }
    *link = r->next;
    NotifySoundEnded(r->event);
    pool_.Free(r);
  }
}

int CMusicModule::IsPlaying(uint32_t channel) {
  if (channel == 0) return midi_ ? midi_->IsPlaying() : 0;
  return device_ && device_->is_active(channel) ? 1 : 0;
}

void CMusicModule::NotifySoundEnded(const EngineEvent& event) {
  if (event.id == 0) return;
  auto* copy = new EngineEvent(event);
  // The object module delivers the copy and deletes it.
  if (!PostModuleMessage(ORVALIS_MODULE_OBJECT, ORVALIS_MSG_DELIVER_AND_FREE_EVENT,
                         reinterpret_cast<uintptr_t>(copy), 0))
    delete copy;  // no core to take it
}

size_t CMusicModule::GetPlayingCount() const {
  size_t n = 0;
  for (const SoundPlayRecord* r = playing_; r; r = r->next) ++n;
  return n;
}
