// The default skin's background music: the common pack's "default" sound is
// a MIDI file the music module opens, and played as the game view plays it
// (10000 times) it starts over at its end, every note of a pass ended before
// the next begins.
#include "tools/table_skin/skin_music.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/game_core.h"
#include "engine/core/resource_module.h"
#include "engine/render/music_module.h"
#include "platform/file_system.h"
#include "platform/message_loop.h"
#include "platform/midi_sink.h"
#include "tests/support/headless_platform.h"
#include "tools/table_skin/skin_painter.h"
#include "tools/table_skin/table_skin.h"

namespace skin_music_test {

const plat::LocalTime kDate{2015, 1, 3, 9, 5, 7, 0, 6};

std::string DailyLog(const std::string& program_folder) {
  const auto bytes = plat::fs::read_file(program_folder + "Game20150103.log");
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(DefaultSkinMusic, TheCommonPacksDefaultSoundLoopsAsMidi) {
  test::HeadlessPlatform platform({0, kDate, 1});
  plat::RecordingMidiSink sink;
  plat::set_midi_output(&sink);
  SkinPainter painter;
  const std::vector<uint8_t> common = BuildSkinPack(painter, SkinPack::common);
  {
    GameCore core;
    auto* resources = new CResourceModule;
    auto* music = new CMusicModule;
    ASSERT_EQ(core.LoadModule(resources, 1, 1), ORVALIS_RETURN_SUCCESS);
    ASSERT_EQ(core.LoadModule(music, 1, 1), ORVALIS_RETURN_SUCCESS);
    ASSERT_TRUE(resources->LoadPackMemory(common.data(), common.size()));

    EXPECT_EQ(music->PlaySoundByName(kDefaultMusicName, 10000, nullptr), 0u) << "the MIDI player";
    ASSERT_EQ(music->IsPlaying(0), 1) << DailyLog(platform.folders().program());
    // Two and a half passes of the 38.4-second tune.
    for (uint32_t ms = 0; ms < 96000; ms += 10) {
      plat::pump();
      platform.clock().advance(10);
      core.Tick();
    }
    EXPECT_EQ(music->IsPlaying(0), 1) << "still playing after two passes";
    EXPECT_EQ(DailyLog(platform.folders().program()).find("CMusicModule"), std::string::npos)
        << DailyLog(platform.folders().program());
  }
  plat::set_midi_output(nullptr);

  // A pass begins with the melody's instrument (the flute on channel 0).
  const uint32_t kFluteProgram = 0xC0 | 73 << 8;
  std::vector<uint32_t> starts;
  std::vector<plat::RecordingMidiSink::Entry> entries = sink.entries();
  for (const auto& e : entries)
    if (!e.reset && e.msg == kFluteProgram) starts.push_back(e.tick);
  ASSERT_EQ(starts.size(), 3u);
  for (size_t i = 1; i < starts.size(); ++i) {
    const uint32_t gap = starts[i] - starts[i - 1];
    EXPECT_GE(gap, 38400u);
    EXPECT_LE(gap, 38400u + 500u) << "starts over within half a second of its end";
  }
  // Four instruments, and in the first pass every note that starts ends.
  std::map<uint32_t, int> sounding;  // channel and key
  std::map<int, int> programs;
  for (const auto& e : entries) {
    if (e.reset || e.tick >= starts[1]) continue;
    const uint32_t status = e.msg & 0xF0, channel = e.msg & 0x0F, key = (e.msg >> 8) & 0x7F;
    const uint32_t velocity = (e.msg >> 16) & 0x7F;
    if (status == 0xC0) programs[int(channel)] = int(key);
    if (status == 0x90 && velocity) ++sounding[channel << 8 | key];
    if (status == 0x80 || (status == 0x90 && !velocity)) --sounding[channel << 8 | key];
  }
  EXPECT_EQ(programs, (std::map<int, int>{{0, 73}, {1, 0}, {2, 32}, {3, 48}}));
  for (const auto& [note, count] : sounding) EXPECT_EQ(count, 0) << "channel/key " << note;
}

TEST(DefaultSkinMusic, IsAFormatOneFileOfATempoTrackAndFourVoices) {
  const std::vector<uint8_t> tune = DefaultMusic();
  ASSERT_GE(tune.size(), 14u);
  EXPECT_EQ(std::string(tune.begin(), tune.begin() + 4), "MThd");
  EXPECT_EQ(tune[9], 1);   // format 1
  EXPECT_EQ(tune[11], 5);  // tracks
  EXPECT_EQ(DefaultMusic(), tune) << "the same bytes every build";
}

}  // namespace skin_music_test
