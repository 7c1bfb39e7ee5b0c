#include "platform/recording_audio_device.h"

#include <gtest/gtest.h>

#include "tests/support/headless_platform.h"
#include "tests/support/sound_writer.h"

namespace recording_audio_device_test {

using Bytes = std::vector<uint8_t>;

std::shared_ptr<const Bytes> tone_ms(uint32_t ms) {
  return std::make_shared<const Bytes>(test::make_wav({8000, 1, ms * 8}));
}

TEST(RecordingAudioDeviceTest, HeadlessOpenGivesTheRecordingDevice) {
  test::HeadlessPlatform hp;
  auto device = plat::AudioDevice::open();
  ASSERT_TRUE(dynamic_cast<plat::RecordingAudioDevice*>(device.get()));
  EXPECT_EQ(device->create_stream(tone_ms(10)), 1u);
  EXPECT_EQ(device->create_stream(std::make_shared<const Bytes>(Bytes{1, 2, 3})), 0u);
  EXPECT_EQ(device->create_stream(tone_ms(10)), 2u);  // a refused stream takes no handle
  auto sounds = hp.journal();
  ASSERT_EQ(sounds.size(), 3u);
  EXPECT_EQ(sounds[0].text, "create");
  EXPECT_EQ(sounds[0].detail, "wav");
  EXPECT_EQ(sounds[0].values, (std::vector<int64_t>{1, 10}));
  EXPECT_EQ(sounds[1].values, (std::vector<int64_t>{0}));
}

// The stream's life on the manual clock: a 300 ms sound, paused for 500 ms
// after 100 ms, ends 300 ms of playing later; stop rewinds; an ended sound
// plays again from its start even without the restart flag.
TEST(RecordingAudioDeviceTest, KeepsTimeWithTheClock) {
  test::HeadlessPlatform hp;
  plat::RecordingAudioDevice device(true);
  uint32_t s = device.create_stream(tone_ms(300));
  EXPECT_FALSE(device.is_active(s));
  ASSERT_TRUE(device.play(s, false));
  hp.clock().advance(100);
  device.pause(s);
  hp.clock().advance(500);
  EXPECT_TRUE(device.is_active(s));  // paused counts as active
  device.play(s, false);
  hp.clock().advance(199);
  EXPECT_TRUE(device.is_active(s));
  hp.clock().advance(1);
  EXPECT_FALSE(device.is_active(s));

  device.play(s, false);  // ended: from the start
  hp.clock().advance(299);
  EXPECT_TRUE(device.is_active(s));
  device.play(s, true);  // restart: 300 ms more
  hp.clock().advance(299);
  EXPECT_TRUE(device.is_active(s));
  device.stop(s);
  EXPECT_FALSE(device.is_active(s));
  device.play(s, false);  // stopped at the start: a whole play
  hp.clock().advance(299);
  EXPECT_TRUE(device.is_active(s));
  hp.clock().advance(1);
  device.pause(s);  // an ended sound does not pause into activity
  EXPECT_FALSE(device.is_active(s));

  device.free_stream(s);
  EXPECT_FALSE(device.play(s, true));
  EXPECT_FALSE(device.is_active(s));
  EXPECT_EQ(device.stream_count(), 0u);
}

TEST(RecordingAudioDeviceTest, JournalsEveryCallAndClampsTheVolume) {
  test::HeadlessPlatform hp;
  plat::RecordingAudioDevice device(true);
  uint32_t s = device.create_stream(tone_ms(50));
  hp.take_journal();
  device.play(s, true);
  device.pause(s);
  device.stop(s);
  device.set_volume(1.5f);
  EXPECT_EQ(device.volume(), 1.0f);
  device.set_volume(-2.0f);
  EXPECT_EQ(device.volume(), 0.0f);
  device.set_volume(0.25f);
  device.free_stream(s);
  std::vector<std::pair<std::string, std::vector<int64_t>>> got;
  for (const auto& e : hp.take_journal()) got.push_back({e.text, e.values});
  std::vector<std::pair<std::string, std::vector<int64_t>>> want = {
      {"play", {1, 1}}, {"pause", {1}},      {"stop", {1}},    {"volume", {1000}},
      {"volume", {0}},  {"volume", {250}}, {"free", {1}}};
  EXPECT_EQ(got, want);

  plat::RecordingAudioDevice silent(false);  // the no-sound-card device records nothing
  silent.play(silent.create_stream(tone_ms(50)), true);
  EXPECT_TRUE(hp.journal().empty());
}

}  // namespace recording_audio_device_test
