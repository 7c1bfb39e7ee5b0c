// A short MIDI file played through the General MIDI synthesiser.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/midi_stream_player.h"
#include "platform/fluid_synth_sink.h"
#include "platform/message_loop.h"
#include "platform/terminate_signal.h"
#include "tests/support/headless_platform.h"
#include "tests/support/threads.h"
#include "tests/support/smf_writer.h"

namespace midi_synth_test {

constexpr int kRate = 44100;
constexpr size_t kFramesPer10Ms = kRate / 100;

float Peak(const std::vector<float>& v) {
  float peak = 0;
  for (float s : v) peak = std::max(peak, std::fabs(s));
  return peak;
}

TEST(MidiSynth, ShortFileRendersSoundWhileItsNoteHolds) {
  test::HeadlessPlatform platform;
  std::unique_ptr<plat::FluidSynthSink> synth = plat::FluidSynthSink::create();
  if (!synth) GTEST_SKIP() << "no General MIDI SoundFont installed";
  ASSERT_TRUE(synth->wait_loaded(60000));
  plat::set_midi_output(synth.get());

  // A piano note for 300 ms (one tick a millisecond).
  test::SmfTrack t;
  t.tempo(0, 500000).event(0, {0xC0, 0}).event(0, {0x90, 60, 110}).event(300, {0x80, 60, 0}).end();
  const std::vector<uint8_t> file = test::make_smf(0, 500, {t});
  CMidiStreamPlayer player;
  ASSERT_EQ(player.Open(test::owned_copy(file), uint32_t(file.size())), 1);
  player.Restart(0);

  // Render as the audio device would: 10 ms blocks while the clock moves.
  std::vector<float> note, tail;
  for (int block = 0; block < 400; ++block) {
    plat::pump();
    std::vector<float> out(2 * kFramesPer10Ms, 0.0f);
    synth->render(out.data(), kFramesPer10Ms, kRate);
    std::vector<float>& into = block < 30 ? note : tail;
    if (block < 30 || block >= 300) into.insert(into.end(), out.begin(), out.end());
    platform.clock().advance(10);
  }
  EXPECT_EQ(note.size(), size_t(2 * kRate * 3 / 10));  // 300 ms of stereo frames
  EXPECT_GT(Peak(note), 0.01f);
  // Three seconds after the note off, the note and its echo have died away.
  EXPECT_LT(Peak(tail), 0.001f);
  EXPECT_EQ(player.IsPlaying(), 0);
  player.Stop(0);
}

// Messages that come while the SoundFont loads are applied, in order, once
// it has: the tune's opening note is heard, and a reset after it still ends it.
TEST(MidiSynth, MessagesBeforeTheLoadAreAppliedAfterIt) {
  test::HeadlessPlatform platform;
  struct Case {
    const char* name;
    bool reset_after_note;
    bool heard;
  };
  for (const Case& c : {Case{"a note", false, true}, Case{"a note, then a reset", true, false}}) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<plat::FluidSynthSink> synth = plat::FluidSynthSink::create();
    if (!synth) GTEST_SKIP() << "no General MIDI SoundFont installed";
    synth->short_message(0xC0);                         // piano
    synth->short_message(0x90 | 60 << 8 | 110 << 16);  // middle C
    if (c.reset_after_note) synth->reset();
    ASSERT_TRUE(synth->wait_loaded(60000));
    // 500 ms, as the audio device would pull it: in the last 100 ms a held
    // piano note still rings, while after a reset its release has died away.
    std::vector<float> out(2 * kFramesPer10Ms * 50, 0.0f);
    for (size_t block = 0; block < 50; ++block)
      synth->render(out.data() + block * 2 * kFramesPer10Ms, kFramesPer10Ms, kRate);
    const std::vector<float> last(out.end() - 2 * kFramesPer10Ms * 10, out.end());
    EXPECT_GT(Peak(out), 0.01f);
    if (c.heard)
      EXPECT_GT(Peak(last), 0.005f);
    else
      EXPECT_LT(Peak(last), 0.002f);
  }
}

// The SoundFont loads through the sink's own reads, so the sink's end
// cancels a load under way and the loader thread has ended when the sink is
// gone, also once the program is ending (when waits give up at once).  A
// load that completes, and one cancelled, log nothing.
TEST(MidiSynth, TheSinksEndCancelsItsLoadAndEndsTheLoader) {
  struct Case {
    const char* name;
    bool ending;
    bool wait_for_the_load;
  };
  for (const Case& c : {Case{"loaded, then gone", false, true}, Case{"gone at once", false, false},
                        Case{"gone at once, the program ending", true, false}}) {
    SCOPED_TRACE(c.name);
    test::HeadlessPlatform platform;
    std::unique_ptr<plat::FluidSynthSink> synth = plat::FluidSynthSink::create();
    if (!synth) GTEST_SKIP() << "no General MIDI SoundFont installed";
    synth->short_message(0x90 | 60 << 8 | 110 << 16);
    if (c.wait_for_the_load) {
      EXPECT_TRUE(synth->wait_loaded(120000));
    }
    if (c.ending) {
      plat::install_terminate_signals();
      ASSERT_EQ(::raise(SIGTERM), 0);
    }
    synth.reset();
    // A load that ran its course left the library's worker threads (named
    // after the loader) ending beside it; a cancelled one has none.
    if (!c.wait_for_the_load) {
      EXPECT_EQ(test::ThreadsNamed("soundfont load"), 0);
    }
    EXPECT_EQ(platform.log_lines(), std::vector<std::string>{});
    plat::detail::reset_terminate_signals();
  }
}

// A synthesiser nobody renders (the machine has no sound output) takes what
// one audio buffer's worth of music would bring and drops the rest without a
// word: the library keeps what a message does to its voices until they are
// rendered, and ends voices only there, so a tune played into it once filled
// its queue and its voices and logged a refusal for every message after
// that, tens of lines a second for as long as the music played.  Rendered
// again, it plays the next note.
TEST(MidiSynth, AnUnrenderedSynthesiserDropsWhatItCannotTakeQuietly) {
  test::HeadlessPlatform platform;
  std::unique_ptr<plat::FluidSynthSink> synth = plat::FluidSynthSink::create();
  if (!synth) GTEST_SKIP() << "no General MIDI SoundFont installed";
  ASSERT_TRUE(synth->wait_loaded(60000));
  synth->short_message(0xC0);  // piano
  for (uint32_t i = 0; i < 3000; ++i) {
    const uint32_t key = 36 + i % 48;
    synth->short_message(0x90 | key << 8 | 100 << 16);
    synth->short_message(0xB0 | 7 << 8 | (i % 128) << 16);  // volume
    synth->short_message(0x80 | key << 8);
  }
  EXPECT_EQ(platform.log_lines(), std::vector<std::string>{});

  // Three seconds rendered: whatever it took has died away.
  std::vector<float> out(2 * kFramesPer10Ms, 0.0f);
  for (int block = 0; block < 300; ++block) {
    std::fill(out.begin(), out.end(), 0.0f);
    synth->render(out.data(), kFramesPer10Ms, kRate);
  }
  EXPECT_LT(Peak(out), 0.001f);
  synth->short_message(0xB0 | 7 << 8 | 100 << 16);
  synth->short_message(0x90 | 60 << 8 | 110 << 16);
  std::vector<float> note;
  for (int block = 0; block < 20; ++block) {
    std::fill(out.begin(), out.end(), 0.0f);
    synth->render(out.data(), kFramesPer10Ms, kRate);
    note.insert(note.end(), out.begin(), out.end());
  }
  EXPECT_GT(Peak(note), 0.01f);
  EXPECT_EQ(platform.log_lines(), std::vector<std::string>{});
}

TEST(MidiSynth, MissingSoundFontLogsAndGivesNoSink) {
  test::HeadlessPlatform platform;
  EXPECT_EQ(plat::FluidSynthSink::create(platform.folders().program() + "none.sf2"), nullptr);
  EXPECT_EQ(platform.log_lines().size(), 1u);
}

}  // namespace midi_synth_test
