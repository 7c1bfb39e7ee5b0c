// The MIDI file player on the headless stream and the manual clock: the
// buffers it converts, the times its events reach the sink, and its states.
#include "engine/render/midi_stream_player.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/message_loop.h"
#include "platform/midi_sink.h"
#include "platform/window.h"
#include "tests/support/headless_platform.h"
#include "tests/support/smf_writer.h"

namespace midi_stream_player_test {

using test::make_smf;
using test::owned_copy;
using test::SmfTrack;
using Event = std::array<uint32_t, 3>;  // {delta, stream id, event word}
using Entry = plat::RecordingMidiSink::Entry;

constexpr uint32_t kTempoWord = 500000 | plat::kMidiEventTempo;

// Keeps what the hooks saw.
class ProbePlayer : public CMidiStreamPlayer {
 public:
  std::vector<std::string> parse_errors;
  std::vector<uint32_t> states_after_done;

 protected:
  void OnParseError(uint32_t, const char* text) override { parse_errors.emplace_back(text); }
  void OnDone(plat::MidiBuffer* header) override {
    CMidiStreamPlayer::OnDone(header);
    states_after_done.push_back(GetState());
  }
};

std::vector<Event> Events(const MidiStreamBuffer* b) {
  std::vector<Event> out;
  for (uint32_t at = 0; at + 12 <= b->bytes_used; at += 12) {
    Event e;
    std::memcpy(e.data(), b->header.data + at, 12);
    out.push_back(e);
  }
  return out;
}

// Division 500 at the default tempo: one tick is one millisecond.
SmfTrack Melody() {
  SmfTrack t;
  t.tempo(0, 500000)
      .event(0, {0xC0, 5})
      .event(0, {0x90, 60, 100})
      .event(100, {0x80, 60, 0})
      .event(0, {0x90, 62, 100})
      .event(100, {0x80, 62, 0})
      .end();
  return t;
}

class MidiPlayerTest : public ::testing::Test {
 protected:
  MidiPlayerTest() { plat::set_midi_output(&sink); }

  bool Open(CMidiStreamPlayer& p, const std::vector<uint8_t>& file, plat::Hwnd owner = 0) {
    return p.Open(owned_copy(file), uint32_t(file.size()), owner) == 1;
  }
  // Moves the clock a millisecond at a time, playing what is due.
  void Play(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
      plat::pump();
      platform.clock().advance(1);
    }
    plat::pump();
  }
  uint32_t Now() { return platform.clock().tick(); }
  // Messages (resets left out) with their ticks counted from `from`.
  std::vector<std::pair<uint32_t, uint32_t>> Heard(uint32_t from) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const Entry& e : sink.take())
      if (!e.reset) out.emplace_back(e.tick - from, e.msg);
    return out;
  }

  test::HeadlessPlatform platform;
  plat::RecordingMidiSink sink;
};

TEST_F(MidiPlayerTest, ConvertsOneTrackIntoStreamEvents) {
  // Division 480 at 500000 µs: 57 ticks a buffer.  Running status on a
  // program change reads one data byte; controller 7 asks for a callback.
  SmfTrack t;
  t.tempo(0, 500000)
      .event(0, {0xC1, 7})
      .event(10, {8})
      .event(0, {0xB1, 7, 64})
      .event(20, {0x91, 60, 90})
      .event(0, {0xF0, 2, 1, 0xF7})
      .event(5, {0xFF, 0x01, 2, 'h', 'i'})
      .event(5, {0x81, 60, 0})
      .end();
  CMidiStreamPlayer player;
  ASSERT_TRUE(Open(player, make_smf(0, 480, {t})));
  EXPECT_EQ(player.GetBufferTimeLimit(), 57u);
  EXPECT_EQ(player.GetTempo(), 500000u);
  const std::vector<Event> expected = {
      {0, 0, kTempoWord},
      {0, 0, 0x07C1},
      {10, 0, 0x08C1},
      {0, 0, 0x40 << 24 | 64 << 16 | 7 << 8 | 0xB1},
      {20, 0, 90 << 16 | 60 << 8 | 0x91},
      {10, 0, 60 << 8 | 0x81},  // the SysEx and text between take no time away
  };
  EXPECT_EQ(Events(player.GetBuffer(0)), expected);
  EXPECT_EQ(player.GetBuffer(1)->bytes_used, 0u);
}

TEST_F(MidiPlayerTest, MergesTracksByTickLowerTrackFirst) {
  SmfTrack a, b;
  a.event(0, {0x90, 1, 1}).event(10, {0x90, 3, 1}).end();
  b.event(0, {0x91, 2, 1}).event(10, {0x91, 4, 1}).event(5, {0x91, 5, 1}).end();
  CMidiStreamPlayer player;
  ASSERT_TRUE(Open(player, make_smf(1, 96, {a, b})));
  EXPECT_EQ(player.GetTrackCount(), 2u);
  // No tempo: a limit of 0 ticks, so the first buffer ends one event after
  // the first that follows a step in time.
  std::vector<Event> all = Events(player.GetBuffer(0));
  for (const Event& e : Events(player.GetBuffer(1))) all.push_back(e);
  const std::vector<Event> expected = {
      {0, 0, 0x010190}, {0, 0, 0x010291}, {10, 0, 0x010390}, {0, 0, 0x010491}, {5, 0, 0x010591}};
  EXPECT_EQ(all, expected);
}

TEST_F(MidiPlayerTest, BufferTakesOneEventPastItsTimeLimit) {
  // 500 ticks a quarter at 500000 µs: a limit of 60 ticks.
  SmfTrack t;
  t.tempo(0, 500000);
  for (int i = 0; i < 6; ++i) t.event(i ? 40 : 0, {0x90, uint8_t(60 + i), 100});
  t.end();
  CMidiStreamPlayer player;
  ASSERT_TRUE(Open(player, make_smf(0, 500, {t})));
  EXPECT_EQ(player.GetBufferTimeLimit(), 60u);
  // Ticks 0, 40 and 80 fit; at 120 the last tick (80) is past the limit, so
  // 120 is the one extra event and 160 starts the next buffer.
  const std::vector<Event> first = Events(player.GetBuffer(0));
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(first.back()[2] & 0xFF00, 63u << 8);
  EXPECT_EQ(Events(player.GetBuffer(1)).front(), (Event{40, 0, 100 << 16 | 64 << 8 | 0x90}));
}

TEST_F(MidiPlayerTest, EventWaitingForTheNextBufferKeepsItsDelta) {
  SmfTrack t;
  t.tempo(0, 500000);
  for (int i = 0; i < 84; ++i) t.event(0, {0x90, uint8_t(i), 1});  // 85 events fill 1020 bytes
  t.event(7, {0x90, 100, 1}).end();
  CMidiStreamPlayer player;
  ASSERT_TRUE(Open(player, make_smf(0, 500, {t})));
  EXPECT_EQ(player.GetBuffer(0)->bytes_used, 1020u);
  EXPECT_EQ(Events(player.GetBuffer(1)), (std::vector<Event>{{7, 0, 0x016490}}));
}

TEST_F(MidiPlayerTest, TempoEventsTooShortOrZeroAreSkipped) {
  SmfTrack t;
  t.event(0, {0xFF, 0x51, 0x02, 0x07, 0xA1})
      .event(0, {0xFF, 0x51, 0x03, 0, 0, 0})
      .event(0, {0xFF, 0x51, 0x04, 0x07, 0xA1, 0x20, 0x55})  // longer: its first 3 bytes
      .event(3, {0x90, 60, 1})
      .end();
  CMidiStreamPlayer player;
  ASSERT_TRUE(Open(player, make_smf(0, 480, {t})));
  EXPECT_EQ(player.GetTempo(), 500000u);
  EXPECT_EQ(Events(player.GetBuffer(0)),
            (std::vector<Event>{{0, 0, kTempoWord}, {3, 0, 0x013C90}}));
}

TEST_F(MidiPlayerTest, RefusesMalformedFilesAndFreesWhatItTook) {
  const std::vector<uint8_t> good = make_smf(0, 96, {SmfTrack().event(0, {0x90, 60, 1}).end()});
  auto with = [&](size_t at, uint8_t v) {
    std::vector<uint8_t> f = good;
    f[at] = v;
    return f;
  };
  std::vector<uint8_t> truncated = good;
  truncated.pop_back();
  std::vector<uint8_t> bad_delta = make_smf(0, 96, {SmfTrack().raw({0x81, 0x82})});
  const struct {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"empty", {}},
      {"header id", with(0, 'X')},
      {"header length 7", with(7, 7)},
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
      {"track id", with(14, 'X')},
      {"truncated track chunk", truncated},
      {"missing track chunk", make_smf(0, 96, {}).size() ? with(11, 2) : good},
      {"unreadable first delta", bad_delta},
  };
  for (const auto& c : cases) {
    CMidiStreamPlayer player;
    EXPECT_FALSE(Open(player, c.file)) << c.name;
    EXPECT_TRUE(Open(player, good)) << c.name << ": the player was left holding the bad file";
    EXPECT_FALSE(Open(player, good)) << c.name << ": a second file while one is open";
  }
}

TEST_F(MidiPlayerTest, ParseErrorsGiveTheirTexts) {
  const struct {
    std::vector<uint8_t> track;
    const char* text;
  } cases[] = {
      {{0x00, 0x3C, 0x40}, "Reference to missing running status."},
      {{0x00, 0xF0, 0x83}, "SysEx event truncated (length)"},
      {{0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F, 1, 2}, "SysEx event truncated"},  // never allocated
      {{0x00, 0xFF}, "Meta event truncated (length)"},
      {{0x00, 0xFF, 0x01, 0x85}, "Meta event truncated (length)"},
      {{0x00, 0xFF, 0x01, 0x05, 'a'}, "Meta event truncated"},
  };
  for (const auto& c : cases) {
    SmfTrack t;
    t.bytes = c.track;
    ProbePlayer player;
    // The error lands in the first buffer, so the file is refused.
    EXPECT_FALSE(Open(player, make_smf(0, 96, {t}))) << c.text;
    EXPECT_EQ(player.parse_errors, std::vector<std::string>{c.text});
  }
}

TEST_F(MidiPlayerTest, EventsReachTheSinkAtTheirTicks) {
  CMidiStreamPlayer player;
  ASSERT_TRUE(Open(player, make_smf(0, 500, {Melody()})));
  Play(50);  // paused until restarted
  EXPECT_TRUE(sink.entries().empty());
  const uint32_t start = Now();
  ASSERT_EQ(player.Restart(0), 1);
  Play(300);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {0, 0x05C0}, {0, 0x643C90}, {100, 0x3C80}, {100, 0x643E90}, {200, 0x3E80}};
  EXPECT_EQ(Heard(start), expected);
}

TEST_F(MidiPlayerTest, PauseFreezesTimeAndSilencesHeldNotes) {
  CMidiStreamPlayer player;
  ASSERT_TRUE(Open(player, make_smf(0, 500, {Melody()})));
  const uint32_t start = Now();
  player.Restart(0);
  Play(50);
  player.Pause();
  Play(1000);
  player.Resume();
  EXPECT_EQ(player.IsPlaying(), 1);
  Play(300);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {0, 0x05C0},    {0, 0x643C90},     {50, 0x3C80},  // the held note is let go
      {1100, 0x3C80}, {1100, 0x643E90}, {1200, 0x3E80}};
  EXPECT_EQ(Heard(start), expected);
}

TEST_F(MidiPlayerTest, EndsAndRestartsFromTickZero) {
  ProbePlayer player;
  ASSERT_TRUE(Open(player, make_smf(0, 500, {Melody()})));
  uint32_t start = Now();
  player.Restart(0);
  Play(400);
  EXPECT_EQ(player.IsPlaying(), 0);
  EXPECT_EQ(player.GetState(), MIDI_STATE_IDLE);
  const auto first = Heard(start);
  ASSERT_EQ(first.size(), 5u);

  // The music module replays by restarting: the same events at the same
  // times, counted from tick 0 again.
  start = Now();
  player.Restart(0);
  Play(400);
  EXPECT_EQ(Heard(start), first);
  EXPECT_EQ(player.IsPlaying(), 0);
}

TEST_F(MidiPlayerTest, TempoIsInsertedOnlyAtARestartAfterPlayingWithoutLooping) {
  auto first_refill_starts_with_tempo = [&](CMidiStreamPlayer& player) {
    // Buffer 0 is refilled when it comes back at 60 ms.
    Play(70);
    return Events(player.GetBuffer(0)).front() == (Event{0, 0, kTempoWord});
  };
  SmfTrack t;
  t.tempo(0, 500000);
  for (int i = 0; i < 40; ++i) t.event(10, {0x90, 60, uint8_t(i)});
  t.end();
  const std::vector<uint8_t> file = make_smf(0, 500, {t});

  CMidiStreamPlayer plain;
  ASSERT_TRUE(Open(plain, file));
  plain.Restart(0);
  EXPECT_TRUE(first_refill_starts_with_tempo(plain));
  plain.Restart(0);  // playing without looping: stop, reopen, insert again
  EXPECT_TRUE(first_refill_starts_with_tempo(plain));

  CMidiStreamPlayer looping;
  ASSERT_TRUE(Open(looping, file));
  looping.Restart(1);
  Play(100);
  looping.Restart(1);  // after a looping play: no tempo
  EXPECT_FALSE(first_refill_starts_with_tempo(looping));
}

TEST_F(MidiPlayerTest, LoopingMusicNeverFallsSilent) {
  CMidiStreamPlayer player;
  ASSERT_TRUE(Open(player, make_smf(0, 500, {Melody()})));
  const uint32_t start = Now();
  player.Restart(1);
  Play(1000);
  EXPECT_EQ(player.IsPlaying(), 1);
  const auto heard = Heard(start);
  ASSERT_GE(heard.size(), 20u);
  // The loop starts again right after the last note off: no gap beyond the
  // melody's own 100 ms steps.
  for (size_t i = 1; i < heard.size(); ++i)
    EXPECT_LE(heard[i].first - heard[i - 1].first, 100u) << i;
}

TEST_F(MidiPlayerTest, SysExOnlyFilePassesThroughEndingAndStopped) {
  SmfTrack t;
  t.event(0, {0xF0, 2, 1, 0xF7}).event(100, {0xF0, 2, 1, 0xF7}).end();
  ProbePlayer player;
  ASSERT_TRUE(Open(player, make_smf(0, 500, {t})));
  player.Restart(0);
  Play(10);
  EXPECT_EQ(player.states_after_done, (std::vector<uint32_t>{MIDI_STATE_ENDING, MIDI_STATE_STOPPED}));
  EXPECT_EQ(player.IsPlaying(), 0);
  EXPECT_TRUE(Heard(0).empty());
}

TEST_F(MidiPlayerTest, ParseErrorMidFileEndsTheMusic) {
  SmfTrack t;
  t.tempo(0, 500000);
  for (int i = 0; i < 30; ++i) t.event(20, {0x90, 60, 1});
  t.raw({0x14, 0xF4}).end();  // an undefined status byte at 620 ms
  ProbePlayer player;
  ASSERT_TRUE(Open(player, make_smf(0, 500, {t})));
  player.Restart(0);
  Play(500);
  EXPECT_EQ(player.IsPlaying(), 1);
  Play(300);
  EXPECT_EQ(player.IsPlaying(), 0);
  size_t notes = 0;
  for (const auto& [tick, msg] : Heard(0)) notes += (msg & 0xF0) == 0x90;
  EXPECT_EQ(notes, 30u);  // every note before the bad byte played
}

TEST_F(MidiPlayerTest, VolumeControllerSetsChannelVolumesAndTellsTheOwner) {
  struct Owner : plat::WindowProc {
    std::vector<std::pair<uintptr_t, uintptr_t>> volumes;
    intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t w, uintptr_t l) override {
      if (id == WM_MIDI_VOLUME) volumes.emplace_back(w, l);
      return 0;
    }
  } proc;
  const plat::Hwnd owner = plat::create_window(plat::WindowClass{"owner"}, plat::WindowParams{}, &proc);
  ASSERT_NE(owner, 0u);
  SmfTrack t;
  t.event(0, {0xB3, 7, 127}).event(10, {0xB3, 7, 64}).event(0, {0xB4, 10, 64}).event(10, {0xB3, 7, 0}).end();
  CMidiStreamPlayer player;
  ASSERT_TRUE(Open(player, make_smf(0, 500, {t}), owner));
  EXPECT_EQ(player.GetChannelVolume(3), 100u);
  player.Restart(0);
  Play(5);
  EXPECT_EQ(player.GetChannelVolume(3), 100u);
  Play(10);
  EXPECT_EQ(player.GetChannelVolume(3), 50u);
  EXPECT_EQ(player.GetChannelVolume(4), 100u);  // controller 10 is not the volume
  const uintptr_t self = reinterpret_cast<uintptr_t>(&player);
  EXPECT_EQ(proc.volumes, (std::vector<std::pair<uintptr_t, uintptr_t>>{{self, 3 | 100 << 16},
                                                                        {self, 3 | 50 << 16}}));
  // A window that is gone is not posted to; the volume is still kept.
  plat::destroy_window(owner);
  Play(20);
  EXPECT_EQ(player.GetChannelVolume(3), 0u);
  EXPECT_EQ(proc.volumes.size(), 2u);
}

TEST_F(MidiPlayerTest, StopHandsBuffersBackAtOnceAndStaysReady) {
  CMidiStreamPlayer player;
  ASSERT_TRUE(Open(player, make_smf(0, 500, {Melody()})));
  player.Restart(0);
  Play(50);
  ASSERT_EQ(player.Stop(1), 1);
  EXPECT_EQ(player.IsPlaying(), 0);
  EXPECT_EQ(player.GetState(), MIDI_STATE_IDLE);
  sink.take();
  const uint32_t start = Now();
  player.Restart(0);
  Play(300);
  EXPECT_EQ(Heard(start).size(), 5u);  // from the beginning again
}

TEST_F(MidiPlayerTest, ReplayAfterAStopMidSongStartsAtTheFirstNote) {
  SmfTrack t;
  t.tempo(0, 500000);
  for (int i = 0; i < 40; ++i) t.event(i ? 20 : 0, {0x90, uint8_t(40 + i), 100});
  t.end();
  const std::vector<uint8_t> file = make_smf(0, 500, {t});
  for (int reopen : {1, 0}) {  // the music module stops without reopening
    CMidiStreamPlayer player;
    ASSERT_TRUE(Open(player, file));
    player.Restart(0);
    Play(300);
    ASSERT_EQ(player.Stop(reopen), 1);
    sink.take();
    const uint32_t start = Now();
    ASSERT_EQ(player.Restart(0), 1) << reopen;
    Play(50);
    const auto heard = Heard(start);
    ASSERT_FALSE(heard.empty()) << reopen;
    EXPECT_EQ(heard.front(), (std::pair<uint32_t, uint32_t>{0, 0x642890})) << reopen;
    EXPECT_EQ(heard.size(), 3u) << reopen;  // notes 40, 41 and 42 at 0, 20 and 40 ms
  }
}

// On the real clock with the stream's scheduler thread (no headless
// platform): the callbacks run beside this thread.  Timing is not checked
// here, only order, the end and the hand-over between the threads.
TEST(MidiPlayerThread, PlaysToTheEndPausesStopsAndLoops) {
  plat::RecordingMidiSink sink;
  plat::set_midi_output(&sink);
  SmfTrack t;
  t.tempo(0, 500000);
  for (int i = 0; i < 10; ++i) t.event(i ? 15 : 0, {0x90, uint8_t(60 + i), 100}).event(5, {uint8_t(60 + i), 0});
  t.end();
  const std::vector<uint8_t> file = make_smf(0, 500, {t});
  plat::Event tick(plat::Reset::manual, false);  // never set: a real-time sleep
  auto wait_until_ended = [&](CMidiStreamPlayer& p) {
    for (int i = 0; i < 600 && p.IsPlaying(); ++i) tick.wait_for(5);
    return p.IsPlaying() == 0;
  };
  auto notes_on = [&] {
    std::vector<uint32_t> keys;
    for (const Entry& e : sink.take())
      if (!e.reset && (e.msg & 0xF0) == 0x90 && (e.msg >> 16) != 0) keys.push_back(e.msg >> 8 & 0x7F);
    return keys;
  };
  std::vector<uint32_t> all_keys;
  for (uint32_t k = 60; k < 70; ++k) all_keys.push_back(k);

  {
    CMidiStreamPlayer player;
    ASSERT_EQ(player.Open(owned_copy(file), uint32_t(file.size())), 1);
    for (int round = 0; round < 2; ++round) {  // to the end, and again
      player.Restart(0);
      EXPECT_TRUE(wait_until_ended(player)) << round;
      EXPECT_EQ(notes_on(), all_keys) << round;
    }
    player.Restart(0);
    tick.wait_for(40);
    player.Pause();
    tick.wait_for(20);
    player.Resume();
    EXPECT_TRUE(wait_until_ended(player));
    EXPECT_EQ(notes_on(), all_keys);

    player.Restart(1);
    tick.wait_for(500);  // past two rounds of the loop
    EXPECT_EQ(player.IsPlaying(), 1);
    EXPECT_EQ(player.Stop(1), 1);
    EXPECT_EQ(player.IsPlaying(), 0);
    EXPECT_GE(notes_on().size(), 20u);
    player.Restart(1);
    tick.wait_for(30);
  }  // destroyed while playing
  plat::set_midi_output(nullptr);
}

}  // namespace midi_stream_player_test
