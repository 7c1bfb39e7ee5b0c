// The music module on the recording audio device and the manual clock, in a
// real core: the resource module holds the sounds, a small sink in place of
// the object module collects the completion events, and a scripted MIDI player
// stands for the MIDI file player.
#include "engine/render/music_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_core.h"
#include "engine/core/object_module.h"
#include "engine/core/resource_module.h"
#include "platform/journal.h"
#include "platform/message_loop.h"
#include "platform/midi_sink.h"
#include "platform/synth_source.h"
#include "tests/support/headless_platform.h"
#include "tests/support/smf_writer.h"
#include "tests/support/sound_writer.h"

namespace music_module_test {

const plat::LocalTime kDate{2015, 1, 3, 9, 5, 7, 0, 6};

struct Delivered {
  EngineEvent event;
  uint32_t tick;
};

// Module 1002 for these tests: takes each delivered event, notes when, and
// frees it as the object module does.
class EventSink : public CEngineModule {
 public:
  explicit EventSink(std::vector<Delivered>* out) : out_(out) { SetInterval(0); }
  int Init() override { return 1; }
  int Uninit() override { return 1; }
  int Frame() override {
    DispatchQueuedMessages();
    return 1;
  }
  uint32_t GetID() override { return ORVALIS_MODULE_OBJECT; }
  const char* GetName() override { return "EventSink"; }
  int OnMessage(uint32_t message, uintptr_t wparam, uintptr_t) override {
    if (message == ORVALIS_MSG_DELIVER_AND_FREE_EVENT) {
      auto* event = reinterpret_cast<EngineEvent*>(wparam);
      out_->push_back({*event, plat::Clock::tick_ms()});
      delete event;
    }
    return ORVALIS_RETURN_SUCCESS;
  }
  uint32_t GetQueueLimit() override { return 1024; }

 private:
  std::vector<Delivered>* out_;
};

// The MIDI player as the module sees it: it opens bytes that begin "MThd",
// plays until the test ends the music, and notes every call.
struct MidiScript {
  std::vector<std::string> calls;
  class FakeMidi* current = nullptr;
  int made = 0;
};

class FakeMidi : public MusicMidiPlayer {
 public:
  FakeMidi(MidiScript* script) : script_(script), number_(++script->made) { script->current = this; }
  ~FakeMidi() override {
    Note("delete");
    if (script_->current == this) script_->current = nullptr;
  }
  int Open(std::vector<uint8_t> data) override {
    Note("open");
    return data.size() >= 4 && std::string(data.begin(), data.begin() + 4) == "MThd";
  }
  int Restart(int loop) override {
    Note("restart " + std::to_string(loop));
    playing = 1;
    return 1;
  }
  void Pause() override { Note("pause"); }
  int Stop(int reopen) override {
    Note("stop " + std::to_string(reopen));
    playing = 0;
    return 1;
  }
  int IsPlaying() override { return playing; }

  int playing = 0;

 private:
  void Note(const std::string& what) {
    script_->calls.push_back("#" + std::to_string(number_) + " " + what);
  }
  MidiScript* script_;
  int number_;
};

// The synthesiser the module makes for MIDI music: counts how many were made
// and how many live.
struct SynthCount {
  int made = 0;
  int alive = 0;
};

class CountedSynth final : public plat::MidiSink, public plat::SynthSource {
 public:
  explicit CountedSynth(SynthCount* count) : count_(count) {
    ++count_->made;
    ++count_->alive;
  }
  ~CountedSynth() override { --count_->alive; }
  void short_message(uint32_t) override {}
  void reset() override {}
  void render(float*, size_t, int) override {}

 private:
  SynthCount* count_;
};

std::vector<uint8_t> Tone(uint32_t ms) { return test::make_wav({8000, 1, ms * 8}); }

const std::vector<uint8_t> kMidiBytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6};

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(core_.LoadModule(resources_, 1, 1), ORVALIS_RETURN_SUCCESS);
    ASSERT_EQ(core_.LoadModule(new EventSink(&events_), 1, 1), ORVALIS_RETURN_SUCCESS);
    ASSERT_EQ(core_.LoadModule(music_, 1, 1), ORVALIS_RETURN_SUCCESS);
    Add("ding.wav", Tone(300));
    Add("long.wav", Tone(1000));
    Add("theme.mid", kMidiBytes);
    Add("other.mid", kMidiBytes);
    platform_.take_journal();
  }

  void Add(const std::string& path, const std::vector<uint8_t>& bytes) {
    resources_->AddEntry(nullptr, path, bytes.data(), uint32_t(bytes.size()));
  }
  void Run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 5) {
      platform_.clock().advance(5);
      core_.Tick();
    }
  }
  // The device calls of one kind as {handle, ...} value lists.
  std::vector<std::vector<int64_t>> Calls(const std::string& what) const {
    std::vector<std::vector<int64_t>> out;
    for (const plat::JournalEntry& e : plat::Journal::entries(plat::JournalKind::sound))
      if (e.text == what) out.push_back(e.values);
    return out;
  }
  std::vector<uint32_t> EventIds() const {
    std::vector<uint32_t> ids;
    for (const Delivered& d : events_) ids.push_back(d.event.id);
    return ids;
  }
  std::string DailyLog() {
    return test::read_text(platform_.folders().program() + "Game20150103.log");
  }
  static EngineEvent Event(uint32_t id) { return EngineEvent{7, id, 1, 2}; }

  test::HeadlessPlatform platform_{{0, kDate, 1}};
  MidiScript midi_;
  SynthCount synths_;
  GameCore core_;
  std::vector<Delivered> events_;
  CResourceModule* resources_ = new CResourceModule;
  CMusicModule* music_ =
      new CMusicModule(
          nullptr, [this](plat::AudioDevice&) { return std::make_unique<FakeMidi>(&midi_); },
          [this] { return std::make_unique<CountedSynth>(&synths_); });
};

// plays 1 and 3: heard that often, the first play from the start (flag 0),
// the replays restarted (flag 1), and the event once, within about 100 ms
// of the last play's end.
TEST_F(MusicTest, PlaysAsOftenAsAskedAndPostsTheEventOnce) {
  for (int32_t plays : {1, 3}) {
    SCOPED_TRACE(plays);
    events_.clear();
    platform_.take_journal();
    const EngineEvent ev = Event(900 + uint32_t(plays));
    const uint32_t channel = music_->PlaySoundByName("ding", plays, &ev);
    ASSERT_NE(channel, 0u);
    Run(3000);
    std::vector<std::vector<int64_t>> played = Calls("play");
    ASSERT_EQ(played.size(), size_t(plays));
    for (int i = 0; i < plays; ++i)
      EXPECT_EQ(played[size_t(i)], (std::vector<int64_t>{channel, i == 0 ? 0 : 1}));
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].event.target, 7u);
    EXPECT_EQ(events_[0].event.id, ev.id);
    EXPECT_EQ(events_[0].event.p2, 2u);
    const uint32_t last_start = plat::Journal::entries(plat::JournalKind::sound).back().tick;
    EXPECT_LE(events_[0].tick - (last_start + 300), 110u);
    EXPECT_EQ(music_->GetPlayingCount(), 0u);
  }
}

// plays 0 replays until stopped; stopping posts the event at once.
TEST_F(MusicTest, PlaysForEverUntilStopped) {
  const EngineEvent ev = Event(950);
  const uint32_t channel = music_->PlaySoundByName("ding", 0, &ev);
  Run(2000);
  EXPECT_GE(Calls("play").size(), 5u);
  EXPECT_TRUE(events_.empty());
  music_->StopChannel(channel);
  Run(5);
  EXPECT_EQ(EventIds(), std::vector<uint32_t>{950});
  const size_t plays = Calls("play").size();
  Run(1000);
  EXPECT_EQ(Calls("play").size(), plays);
}

// A sound played twice has two records; stopping the channel ends both,
// instead of the second one starting the stopped sound again.
TEST_F(MusicTest, StoppingAChannelEndsEveryRecordOfIt) {
  const EngineEvent a = Event(1), b = Event(2), c = Event(3);
  const uint32_t ding = music_->PlaySoundByName("ding", 0, &a);
  music_->PlaySoundByName("ding", 0, &b);
  music_->PlaySoundByName("long", 1, &c);
  music_->StopChannel(ding);
  EXPECT_EQ(Calls("stop"), (std::vector<std::vector<int64_t>>{{ding}}));
  Run(500);
  EXPECT_EQ(EventIds(), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(Calls("play").size(), 3u);  // nothing replayed
  EXPECT_EQ(music_->GetPlayingCount(), 1u);
}

TEST_F(MusicTest, StopAllEndsEverythingInOrder) {
  const EngineEvent a = Event(1), b = Event(2), c = Event(3);
  music_->PlaySoundByName("long", 0, &a);
  music_->PlaySoundByName("theme", 0, &b);
  music_->PlaySoundByName("ding", 2, &c);
  music_->StopAll();
  EXPECT_EQ(music_->GetPlayingCount(), 0u);
  EXPECT_EQ(Calls("stop").size(), 2u);
  EXPECT_EQ(midi_.calls.back(), "#1 stop 0");
  Run(10);
  EXPECT_EQ(EventIds(), (std::vector<uint32_t>{1, 2, 3}));
}

// The key is the file-name part followed by ".sound": folders and extensions
// do not make another sound.
TEST_F(MusicTest, NamesDifferingInFolderOrExtensionShareOneSound) {
  const uint32_t first = music_->PlaySoundByName("a/ding.wav", 1, nullptr);
  const uint32_t second = music_->PlaySoundByName("ding.mp3", 1, nullptr);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(second, first);
  EXPECT_EQ(music_->GetSoundCount(), 1u);
  EXPECT_EQ(Calls("create").size(), 1u);
}

TEST_F(MusicTest, DisabledSoundsIgnoreNamesButObeyChannels) {
  const uint32_t channel = music_->PlaySoundByName("long", 0, nullptr);
  music_->SetOption(1);
  platform_.take_journal();
  EXPECT_EQ(music_->PlaySoundByName("ding", 1, nullptr), 0u);
  music_->FreeSound("long");
  EXPECT_TRUE(platform_.journal().empty());
  EXPECT_EQ(music_->GetSoundCount(), 1u);
  music_->Pause(channel);
  music_->StopChannel(channel);
  EXPECT_EQ(Calls("pause"), (std::vector<std::vector<int64_t>>{{channel}}));
  EXPECT_EQ(Calls("stop"), (std::vector<std::vector<int64_t>>{{channel}}));
}

// Pause holds a sound (paused counts as playing), Resume goes on.
TEST_F(MusicTest, APausedSoundIsNotReplayed) {
  const EngineEvent ev = Event(5);
  const uint32_t channel = music_->PlaySoundByName("ding", 1, &ev);
  Run(100);
  music_->Pause(channel);
  Run(1000);
  EXPECT_EQ(music_->IsPlaying(channel), 1);
  EXPECT_TRUE(events_.empty());
  music_->Resume(channel, 0);
  Run(300);
  EXPECT_EQ(EventIds(), std::vector<uint32_t>{5});
  EXPECT_EQ(Calls("play").size(), 2u);
}

TEST_F(MusicTest, AnEventWithIdZeroIsNeverPosted) {
  const EngineEvent none{7, 0, 1, 2};
  const uint32_t channel = music_->PlaySoundByName("ding", 1, &none);
  music_->PlaySoundByName("ding", 1, nullptr);
  Run(1000);
  music_->PlayChannel(channel, 0, &none);
  music_->StopAll();
  Run(10);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(core_.GetPostedCount(), 0u);
}

// Volume is stored and given to the device; what is read back is what was set.
TEST_F(MusicTest, MasterVolumeIsTheStoredValue) {
  EXPECT_FLOAT_EQ(music_->GetMasterVolume(), 1.0f);
  music_->SetMasterVolume(0.25f);
  EXPECT_FLOAT_EQ(music_->GetMasterVolume(), 0.25f);
  EXPECT_EQ(Calls("volume"), (std::vector<std::vector<int64_t>>{{250}}));
}

// Nothing enters the table and nothing plays for what is not a sound.
TEST_F(MusicTest, RefusesWhatCannotPlay) {
  Add("empty.wav", {});
  Add("noise.sound", {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'});
  std::vector<uint8_t> cut = Tone(10);
  cut.resize(30);
  Add("cut.wav", cut);
  Add("broken.mid", {'R', 'I', 'F', 'F', 0, 0});
  const EngineEvent ev = Event(9);
  for (const char* name : {"missing", "empty", "noise", "cut", "broken"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(music_->PlaySoundByName(name, 0, &ev), 0u);
    NameKey key = CMusicModule::SoundKey(name);
    uint32_t channel = 77;
    EXPECT_EQ(music_->LoadMusic(key, &channel), 0);
    EXPECT_EQ(channel, 77u);
  }
  EXPECT_EQ(music_->GetSoundCount(), 0u);
  EXPECT_EQ(music_->GetPlayingCount(), 0u);
  EXPECT_EQ(music_->GetMidiPlayer(), nullptr);
  EXPECT_TRUE(Calls("play").empty());
  Run(500);
  EXPECT_TRUE(events_.empty());
  EXPECT_NE(DailyLog().find("CMusicModule::LoadMusic"), std::string::npos);
  // A malformed MIDI file took a player and gave it back.
  EXPECT_EQ(midi_.calls, (std::vector<std::string>{"#1 open", "#1 delete", "#2 open", "#2 delete"}));
}

// A sound from memory (no file behind it) keeps its bytes: freed and played
// again, it opens again; so does one from a file, read again from the file.
TEST_F(MusicTest, AFreedSoundOpensAgain) {
  const std::string file = platform_.folders().program() + "bell.wav";
  std::vector<uint8_t> bell = Tone(200);
  test::write_text(file, std::string(bell.begin(), bell.end()));
  ASSERT_EQ(resources_->RegisterFile(nullptr, file, nullptr), 1);
  for (const char* name : {"ding", "bell"}) {
    SCOPED_TRACE(name);
    const EngineEvent ev = Event(40);
    events_.clear();
    ASSERT_NE(music_->PlaySoundByName(name, 0, &ev), 0u);
    music_->FreeSound(name);
    EXPECT_EQ(music_->GetSoundCount(), 0u);
    Run(5);
    EXPECT_EQ(EventIds(), std::vector<uint32_t>{40});  // its looping record ended
    EXPECT_NE(music_->PlaySoundByName(name, 1, nullptr), 0u);
    EXPECT_EQ(music_->GetSoundCount(), 1u);
    music_->FreeSound(name);
  }
  EXPECT_EQ(Calls("create").size(), 4u);
}

// A MIDI file plays on the player (Play answers 0); the frame replays it by
// restarting without looping; a second file replaces the player and the
// first record follows the new one.
TEST_F(MusicTest, MidiPlaysOnTheOnePlayer) {
  const EngineEvent first = Event(61), second = Event(62);
  EXPECT_EQ(music_->PlaySoundByName("theme", 2, &first), 0u);
  ASSERT_NE(midi_.current, nullptr);
  EXPECT_EQ(music_->IsPlaying(0), 1);
  EXPECT_EQ(midi_.calls, (std::vector<std::string>{"#1 open", "#1 restart 0"}));
  midi_.current->playing = 0;  // the music ends
  Run(110);
  EXPECT_EQ(midi_.calls.back(), "#1 restart 0");
  EXPECT_EQ(midi_.calls.size(), 3u);

  EXPECT_EQ(music_->PlaySoundByName("other", 1, &second), 0u);
  EXPECT_EQ(midi_.calls[3], "#1 delete");
  EXPECT_EQ(music_->GetPlayingCount(), 2u);
  Run(500);
  EXPECT_TRUE(events_.empty());  // both records follow the playing new player
  midi_.current->playing = 0;
  Run(110);
  EXPECT_EQ(EventIds(), (std::vector<uint32_t>{61, 62}));
  EXPECT_EQ(music_->GetMidiPlayer(), midi_.current);
}

// Stopping the player lets the next frame end its records with their events;
// looping music does not start again.
TEST_F(MusicTest, StoppingTheMidiPlayerEndsItsRecordsAtTheNextFrame) {
  const EngineEvent ev = Event(70);
  music_->PlaySoundByName("theme", 0, &ev);
  music_->StopChannel(0);
  EXPECT_TRUE(events_.empty());
  Run(110);
  EXPECT_EQ(EventIds(), std::vector<uint32_t>{70});
  EXPECT_EQ(midi_.calls.back(), "#1 stop 0");
  EXPECT_EQ(music_->GetPlayingCount(), 0u);
}

// Freeing a name that is not in the table frees the player; its records end.
TEST_F(MusicTest, FreeingAMidiNameFreesThePlayer) {
  const EngineEvent ev = Event(80);
  music_->PlaySoundByName("theme", 0, &ev);
  music_->FreeSound("theme");
  EXPECT_EQ(music_->GetMidiPlayer(), nullptr);
  Run(10);
  EXPECT_EQ(EventIds(), std::vector<uint32_t>{80});
  Run(1000);
  EXPECT_EQ(midi_.calls, (std::vector<std::string>{"#1 open", "#1 restart 0", "#1 delete"}));
  EXPECT_EQ(music_->RestartMidi(1, nullptr), 0);
}

// A wave's name freed before its first play (the deal frees its sound so
// that it starts over) is not the music's: the music plays on; a wave the
// resources lack either.
TEST_F(MusicTest, FreeingAWaveNotLoadedKeepsTheMusic) {
  music_->PlaySoundByName("theme", 10000, nullptr);
  for (const char* name : {"ding", "nowhere"}) {
    music_->FreeSound(name);
    EXPECT_NE(music_->GetMidiPlayer(), nullptr) << name;
  }
  EXPECT_EQ(music_->IsPlaying(0), 1);
  music_->FreeSound("theme");
  EXPECT_EQ(music_->GetMidiPlayer(), nullptr);
}

// The synthesiser, with its SoundFont, is made for MIDI music only: not when
// the module starts nor for a wave; once while MIDI music is loaded, however
// often another file replaces it; gone with the freed music (the music
// switched off), back with the next.
TEST_F(MusicTest, TheSynthesiserLivesOnlyWhileMidiMusicIsLoaded) {
  EXPECT_EQ(synths_.made, 0);
  music_->PlaySoundByName("ding", 1, nullptr);
  Run(500);
  EXPECT_EQ(synths_.made, 0);
  EXPECT_EQ(music_->GetSynth(), nullptr);

  music_->PlaySoundByName("theme", 0, nullptr);
  ASSERT_NE(music_->GetSynth(), nullptr);
  EXPECT_EQ(&plat::midi_output(), music_->GetSynth());
  music_->PlaySoundByName("other", 0, nullptr);
  EXPECT_EQ(synths_.made, 1);
  EXPECT_EQ(synths_.alive, 1);

  music_->FreeSound("other");
  EXPECT_EQ(synths_.alive, 0);
  EXPECT_EQ(music_->GetSynth(), nullptr);
  EXPECT_EQ(dynamic_cast<plat::SynthSource*>(&plat::midi_output()), nullptr);

  music_->PlaySoundByName("theme", 0, nullptr);
  EXPECT_EQ(synths_.made, 2);
  EXPECT_EQ(synths_.alive, 1);
}

TEST_F(MusicTest, ResumeAndRestartOfTheMidiPlayerNeverLoop) {
  music_->PlaySoundByName("theme", 1, nullptr);
  music_->Pause(0);
  music_->Resume(0, 0);
  EXPECT_EQ(music_->RestartMidi(1, nullptr), 1);
  EXPECT_EQ(midi_.calls, (std::vector<std::string>{"#1 open", "#1 restart 0", "#1 pause",
                                                   "#1 restart 0", "#1 restart 0"}));
}

// The real MIDI file player under the module: a one-note tune played twice
// is heard twice through the MIDI output, and its event comes once.
TEST(MusicModuleMidiTest, PlaysAMidiFileThroughTheMidiOutput) {
  test::HeadlessPlatform platform({0, kDate, 1});
  plat::RecordingMidiSink sink;
  plat::set_midi_output(&sink);
  GameCore core;
  std::vector<Delivered> events;
  auto* resources = new CResourceModule;
  auto* music = new CMusicModule;
  ASSERT_EQ(core.LoadModule(resources, 1, 1), ORVALIS_RETURN_SUCCESS);
  ASSERT_EQ(core.LoadModule(new EventSink(&events), 1, 1), ORVALIS_RETURN_SUCCESS);
  ASSERT_EQ(core.LoadModule(music, 1, 1), ORVALIS_RETURN_SUCCESS);
  test::SmfTrack track;
  track.tempo(0, 500000).event(0, {0x90, 60, 100}).event(480, {0x80, 60, 0}).end();  // 500 ms
  const std::vector<uint8_t> tune = test::make_smf(0, 480, {track});
  resources->AddEntry(nullptr, "tune.mid", tune.data(), uint32_t(tune.size()));

  const EngineEvent ev{7, 99, 0, 0};
  EXPECT_EQ(music->PlaySoundByName("tune", 2, &ev), 0u);
  EXPECT_EQ(music->IsPlaying(0), 1);
  for (int ms = 0; ms < 2000; ms += 5) {
    plat::pump();
    platform.clock().advance(5);
    core.Tick();
  }
  int notes = 0;
  for (const auto& e : sink.entries()) notes += !e.reset && e.msg == (0x90 | 60 << 8 | 100 << 16);
  EXPECT_EQ(notes, 2);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event.id, 99u);
  EXPECT_EQ(music->IsPlaying(0), 0);
  plat::set_midi_output(nullptr);
}

TEST(MusicModuleInitTest, NeedsOnlyTheResourceModule) {
  test::HeadlessPlatform platform({0, kDate, 1});
  {
    GameCore core;
    EXPECT_EQ(core.LoadModule(new CMusicModule, 1, 1), ORVALIS_RETURN_MODULE_INITIAL_FAILD);
  }
  GameCore core;
  ASSERT_EQ(core.LoadModule(new CResourceModule, 1, 1), ORVALIS_RETURN_SUCCESS);
  auto* music = new CMusicModule;
  ASSERT_EQ(core.LoadModule(music, 1, 1), ORVALIS_RETURN_SUCCESS);
  EXPECT_NE(music->GetDevice(), nullptr);
  EXPECT_EQ(music->GetInterval(), 100u);
  EXPECT_EQ(music->OnMessage(12345, 0, 0), 1);
}

}  // namespace music_module_test
