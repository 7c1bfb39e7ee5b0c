#include "platform/sdl/audio_mixer.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tests/support/headless_platform.h"
#include "tests/support/sound_writer.h"

namespace mixer_test {

using plat::sdl::AudioMixer;
using Bytes = std::vector<uint8_t>;

std::shared_ptr<const Bytes> share(Bytes b) { return std::make_shared<const Bytes>(std::move(b)); }

struct MixRun {
  size_t sounding = 0;  // frames with a sample that is not zero
  float peak = 0;
};

// Mixes `frames` frames in device-sized buffers.
MixRun mix(AudioMixer& mixer, size_t frames) {
  MixRun run;
  std::vector<float> buf(512 * 2);
  for (size_t done = 0; done < frames; done += 512) {
    mixer.mix(buf.data(), 512);
    for (size_t i = 0; i < 512; ++i) {
      float a = std::max(std::fabs(buf[2 * i]), std::fabs(buf[2 * i + 1]));
      run.peak = std::max(run.peak, a);
      if (a > 0.0f) ++run.sounding;
    }
  }
  return run;
}

struct FixedSynth : plat::SynthSource {
  void render(float* out, size_t frames, int rate) override {
    EXPECT_EQ(rate, 44100);
    for (size_t i = 0; i < frames * 2; ++i) out[i] += 0.125f;
  }
};

// A 22.05 kHz mono tone of 100 ms becomes about 4410 sounding frames at the
// device rate, under the master volume, and the stream ends with it.
TEST(AudioMixerTest, ResamplesScalesAndEnds) {
  test::HeadlessPlatform hp;
  AudioMixer mixer;
  uint32_t s = mixer.create_stream(share(test::make_wav({22050, 1, 2205, 441, 0.8})));
  ASSERT_NE(s, 0u);
  mixer.set_volume(0.5f);
  mixer.play(s, false);
  MixRun run = mix(mixer, 44100);
  EXPECT_NEAR(double(run.sounding), 4410, 150);
  EXPECT_NEAR(run.peak, 0.4, 0.02);
  EXPECT_FALSE(mixer.is_active(s));
  EXPECT_EQ(mix(mixer, 4096).sounding, 0u);
  mixer.play(s, false);  // ended: plays again from the start
  EXPECT_NEAR(double(mix(mixer, 44100).sounding), 4410, 150);
}

// Every rate comes out at the device rate for exactly its length: SDL's
// converter alone keeps back up to 23 ms of a resampled sound's end.
TEST(AudioMixerTest, ResampledSoundsKeepTheirWholeLength) {
  test::HeadlessPlatform hp;
  for (int rate : {8000, 11025, 22050, 32000, 44100, 48000}) {
    SCOPED_TRACE(rate);
    AudioMixer mixer;
    const uint32_t frames = uint32_t(rate) / 4;  // 250 ms
    uint32_t s = mixer.create_stream(share(test::make_wav({rate, 2, frames, 1000, 0.5})));
    mixer.play(s, false);
    std::vector<float> buf(512 * 2);
    size_t last = 0;
    for (size_t pos = 0; pos < 44100; pos += 512) {
      mixer.mix(buf.data(), 512);
      for (size_t i = 0; i < 512; ++i)
        if (std::fabs(buf[2 * i]) > 0.01f) last = pos + i;
    }
    EXPECT_NEAR(double(last), 11025, 12);  // the filter delays the start a little
    EXPECT_FALSE(mixer.is_active(s));
  }
}

TEST(AudioMixerTest, PauseHoldsThePlaceAndStopRewinds) {
  test::HeadlessPlatform hp;
  AudioMixer mixer;
  uint32_t s = mixer.create_stream(share(test::make_wav({44100, 2, 44100})));  // 1 s
  mixer.play(s, false);
  EXPECT_NEAR(double(mix(mixer, 10240).sounding), 10240, 10);
  mixer.pause(s);
  EXPECT_EQ(mix(mixer, 10240).sounding, 0u);
  EXPECT_TRUE(mixer.is_active(s));
  mixer.play(s, false);
  MixRun rest = mix(mixer, 44100);
  EXPECT_NEAR(double(rest.sounding), 44100 - 10240, 100);
  mixer.play(s, true);
  mix(mixer, 10240);
  mixer.stop(s);
  EXPECT_FALSE(mixer.is_active(s));
  mixer.play(s, false);
  EXPECT_NEAR(double(mix(mixer, 88200).sounding), 44100, 100);
}

TEST(AudioMixerTest, AddsTheSynthesiserUnscaledAndClamps) {
  test::HeadlessPlatform hp;
  AudioMixer mixer;
  FixedSynth synth;
  mixer.attach_synth(&synth);
  mixer.set_volume(0.0f);  // the synthesiser keeps its own volume
  std::vector<float> buf(64 * 2);
  mixer.mix(buf.data(), 64);
  for (float v : buf) EXPECT_EQ(v, 0.125f);

  mixer.attach_synth(nullptr);
  mixer.set_volume(1.0f);
  uint32_t a = mixer.create_stream(share(test::make_wav({44100, 1, 4410, 440, 0.9})));
  uint32_t b = mixer.create_stream(share(test::make_wav({44100, 1, 4410, 440, 0.9})));
  mixer.play(a, false);
  mixer.play(b, false);
  EXPECT_FLOAT_EQ(mix(mixer, 4096).peak, 1.0f);  // 1.8 clamped
  mixer.free_stream(a);
  EXPECT_FALSE(mixer.play(a, true));
}

}  // namespace mixer_test
