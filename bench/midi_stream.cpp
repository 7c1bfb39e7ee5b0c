// The MIDI path on the real clock.  Targets: the stream plays its events with
// a 99th-percentile lateness under 5 ms; the player's Stop returns in under
// 50 ms; the converter spends a tiny fraction of a second of CPU per second
// of music (printed as µs of CPU per second of music, next to the 1e6 µs
// that second lasts).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/render/midi_stream_player.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/midi_stream.h"

namespace {

double now_ms() { return double(plat::Clock::counter()) * 1000.0 / double(plat::Clock::counter_frequency()); }

// Notes when each message arrives.
class TimingSink : public plat::MidiSink {
 public:
  void short_message(uint32_t) override {
    std::lock_guard<std::mutex> lock(mutex);
    arrivals.push_back(now_ms());
  }
  void reset() override {}
  std::mutex mutex;
  std::vector<double> arrivals;
};

void put_varlen(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t g[5];
  int n = 0;
  do {
    g[n++] = v & 0x7F;
    v >>= 7;
  } while (v);
  while (n > 1) out.push_back(g[--n] | 0x80);
  out.push_back(g[0]);
}

// `seconds` of music at 500 ticks a quarter and 500000 µs (a tick a
// millisecond): 16 channels, a chord of notes every 50 ms with controllers.
std::vector<uint8_t> MakeSong(uint32_t seconds) {
  std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
  for (uint32_t step = 0; step < seconds * 20; ++step) {
    for (uint8_t ch = 0; ch < 16; ++ch) {
      put_varlen(track, ch == 0 ? 50 : 0);
      track.insert(track.end(), {uint8_t(0x90 | ch), uint8_t(40 + (step + ch) % 40), 90});
      put_varlen(track, 0);
      track.insert(track.end(), {uint8_t(0x80 | ch), uint8_t(40 + (step + ch + 39) % 40), 0});
    }
    put_varlen(track, 0);
    track.insert(track.end(), {0xB0, 7, uint8_t(step % 128)});
  }
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xF4,
                               'M', 'T', 'r', 'k'};
  const uint32_t n = uint32_t(track.size());
  file.insert(file.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

std::unique_ptr<uint8_t[]> Copy(const std::vector<uint8_t>& v) {
  std::unique_ptr<uint8_t[]> p(new uint8_t[v.size()]);
  std::memcpy(p.get(), v.data(), v.size());
  return p;
}

// 200 events 2 ms apart through the real scheduler thread.
void BM_MidiStreamLatenessTargetP99Under5ms(benchmark::State& state) {
  constexpr uint32_t kEvents = 200, kStep = 2;
  std::vector<double> lateness;
  for (auto _ : state) {
    TimingSink sink;
    plat::Event done(plat::Reset::automatic, false);
    auto stream = plat::MidiStream::open(sink, [&](uint32_t m, plat::MidiBuffer*) {
      if (m == plat::kMidiDone) done.set();
    });
    stream->set_time_division(500);
    std::vector<uint8_t> bytes(kEvents * 12);
    for (uint32_t i = 0; i < kEvents; ++i) {
      const uint32_t e[3] = {i ? kStep : 0, 0, 0x403C90};
      std::memcpy(bytes.data() + i * 12, e, 12);
    }
    plat::MidiBuffer b;
    b.data = bytes.data();
    b.length = b.bytes_recorded = uint32_t(bytes.size());
    stream->queue(&b);
    const double start = now_ms();
    stream->restart();
    done.wait_for(10000);
    stream->close();
    for (uint32_t i = 0; i < sink.arrivals.size(); ++i)
      lateness.push_back(sink.arrivals[i] - start - double(i * kStep));
  }
  std::sort(lateness.begin(), lateness.end());
  state.counters["p50_ms"] = lateness[lateness.size() / 2];
  state.counters["p99_ms"] = lateness[lateness.size() * 99 / 100];
  state.counters["max_ms"] = lateness.back();
}
BENCHMARK(BM_MidiStreamLatenessTargetP99Under5ms)->Iterations(3)->Unit(benchmark::kMillisecond);

// Stop (with the reopen the music module's replay needs) while music plays.
void BM_MidiPlayerStopTargetUnder50ms(benchmark::State& state) {
  const std::vector<uint8_t> song = MakeSong(60);
  double worst = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CMidiStreamPlayer player;
    player.Open(Copy(song), uint32_t(song.size()));
    player.Restart(0);
    plat::Event never(plat::Reset::manual, false);
    never.wait_for(30);  // let it play a little
    state.ResumeTiming();
    const double start = now_ms();
    player.Stop(1);
    worst = std::max(worst, now_ms() - start);
  }
  state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_MidiPlayerStopTargetUnder50ms)->Iterations(10)->Unit(benchmark::kMillisecond);

// Converting a minute of dense music, buffer by buffer.
void BM_MidiConverterCpuPerSecondOfMusic(benchmark::State& state) {
  constexpr uint32_t kSeconds = 60;
  const std::vector<uint8_t> song = MakeSong(kSeconds);
  CMidiStreamPlayer player;
  player.Open(Copy(song), uint32_t(song.size()));
  std::unique_ptr<uint8_t[]> storage(new uint8_t[MIDI_BUFFER_SIZE]);
  MidiStreamBuffer buffer;
  buffer.header.data = storage.get();
  buffer.header.length = MIDI_BUFFER_SIZE;
  double spent_ms = 0;
  for (auto _ : state) {
    const double start = now_ms();
    player.Rewind();
    int reset = 1;
    for (;;) {
      buffer.bytes_used = buffer.first_tick = buffer.time_limit_mark = 0;
      if (player.FillBuffer(reset, &buffer) != MIDI_FILL_OK) break;
      reset = 0;
    }
    benchmark::DoNotOptimize(buffer.bytes_used);
    spent_ms += now_ms() - start;
  }
  state.counters["us_per_music_s"] = spent_ms * 1000.0 / (double(kSeconds) * double(state.iterations()));
}
BENCHMARK(BM_MidiConverterCpuPerSecondOfMusic)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
