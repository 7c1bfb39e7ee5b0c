// The audio mixer as the device's callback runs it, 512 frames (11.6 ms) at a
// time.  Targets:
// - BM_MixSixteenStreams: 16 streams playing at once (WAV at the device
//   rate and resampled, Ogg Vorbis, MP3) cost under 2% of one core; the
//   counter cpu_percent is the time a buffer takes over the time it lasts.
// - BM_PlayToFirstSample: from PlaySoundByName of an opened sound to the
//   first non-zero sample the mixer writes, at most 50 ms; latency_ms adds
//   the measured work, the frames before that sample and one whole device
//   buffer (the worst wait for the next callback).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/game_core.h"
#include "engine/core/resource_module.h"
#include "engine/render/music_module.h"
#include "platform/clock.h"
#include "platform/sdl/audio_mixer.h"
#include "tests/support/sound_writer.h"

namespace {

using plat::sdl::AudioMixer;
using Bytes = std::vector<uint8_t>;

constexpr size_t kBuffer = 512;
constexpr double kBufferSeconds = double(kBuffer) / AudioMixer::kRate;

std::shared_ptr<const Bytes> share(Bytes b) { return std::make_shared<const Bytes>(std::move(b)); }

void BM_MixSixteenStreams(benchmark::State& state) {
  AudioMixer mixer;
  std::vector<std::shared_ptr<const Bytes>> sounds = {
      share(test::make_wav({44100, 2, 441000})),  // 10 s each
      share(test::make_wav({22050, 1, 220500})),
      share(test::make_ogg({44100, 2, 441000})),
      share(test::make_mp3({44100, 2, 441000})),
  };
  std::vector<uint32_t> streams;
  for (int i = 0; i < 16; ++i) {
    uint32_t s = mixer.create_stream(sounds[size_t(i) % sounds.size()]);
    if (s == 0) {
      state.SkipWithError("a fixture did not open (is lame installed?)");
      return;
    }
    mixer.play(s, false);
    streams.push_back(s);
  }
  mixer.set_volume(0.05f);
  std::vector<float> out(kBuffer * 2);
  uint64_t mixing = 0;  // counter ticks spent in mix
  for (auto _ : state) {
    const uint64_t start = plat::Clock::counter();
    mixer.mix(out.data(), kBuffer);
    mixing += plat::Clock::counter() - start;
    benchmark::DoNotOptimize(out.data());
    state.PauseTiming();
    for (uint32_t s : streams)
      if (!mixer.is_active(s)) mixer.play(s, true);
    state.ResumeTiming();
  }
  const double seconds = double(mixing) / double(plat::Clock::counter_frequency());
  state.counters["cpu_percent"] = 100.0 * seconds / (double(state.iterations()) * kBufferSeconds);
  state.counters["target_percent"] = 2;
}
BENCHMARK(BM_MixSixteenStreams)->Unit(benchmark::kMicrosecond);

// The music module over the mixer, in a core with the resource module.
struct Player {
  Player() {
    core.LoadModule(resources, 1, 0);
    core.LoadModule(music, 1, 0);
    Bytes ding = test::make_wav({44100, 2, 4410});
    resources->AddEntry(nullptr, "ding.wav", ding.data(), uint32_t(ding.size()));
  }
  GameCore core;
  CResourceModule* resources = new CResourceModule;
  AudioMixer* mixer = new AudioMixer;
  CMusicModule* music = new CMusicModule(std::unique_ptr<plat::AudioDevice>(mixer));
};

void BM_PlayToFirstSample(benchmark::State& state) {
  Player player;
  std::vector<float> out(kBuffer * 2);
  double worst_ms = 0;
  for (auto _ : state) {
    const uint64_t start = plat::Clock::counter();
    uint32_t channel = player.music->PlaySoundByName("ding", 1, nullptr);
    size_t frames_before = 0;
    for (bool heard = false; !heard && channel;) {
      player.mixer->mix(out.data(), kBuffer);
      for (size_t i = 0; i < kBuffer && !heard; ++i) {
        if (out[2 * i] != 0 || out[2 * i + 1] != 0)
          heard = true;
        else
          ++frames_before;
      }
    }
    const double work_ms = double(plat::Clock::counter() - start) * 1000.0 /
                           double(plat::Clock::counter_frequency());
    const double latency_ms =
        work_ms + (double(frames_before) / AudioMixer::kRate + kBufferSeconds) * 1000.0;
    worst_ms = std::max(worst_ms, latency_ms);
    state.PauseTiming();
    player.music->StopAll();
    state.ResumeTiming();
  }
  state.counters["latency_ms"] = worst_ms;
  state.counters["target_ms"] = 50;
}
BENCHMARK(BM_PlayToFirstSample)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
