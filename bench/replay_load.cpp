// Loading a replay file of 200,000 timed records (header check, unpacking,
// the walk over every record head) against zlib's uncompress of the same
// body into a ready buffer, in the same run.  Target: Load takes at most
// 1.5 x the uncompress alone.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/core/zlib_buffer.h"
#include "shell/game_app_base.h"
#include "shell/replay_stream.h"

namespace {

constexpr int kRecords = 200000;

// The least application a replay stream can be built on. The same class writes the file and loads
// it, so both sides have the same constructor values and player count.
class BenchApp : public CGameAppBase {
 public:
  BenchApp() : CGameAppBase("vrsk", 21478, 4, 0) {}
  uint32_t GetPlayerCount() override { return 6; }
};

// A file as Load takes it: the plain header followed by the packed body. The body field is the
// body's length before packing.
struct ReplayFile {
  std::vector<uint8_t> bytes;
  uint32_t body = 0;
};

// Game messages of 20 to 83 bytes with game-like contents: card codes and
// repeating header words.
const ReplayFile& File() {
  // Built on the first call. Both benchmarks fetch it before their loops, so making the file is
  // not timed.
  static const ReplayFile file = [] {
    BenchApp app;
    CReplayStream s(app, ReplayFormat::kTable);
    s.BeginRecord();
    s.WriteTableRecord();
    uint8_t payload[96];
    uint32_t x = 12345;
    for (int i = 0; i < kRecords; ++i) {
      // Lengths run through all of 20 to 83 every 64 records, and payload has room for the
      // longest. Record 10 gets 20 + 70 % 64 = 26 bytes.
      const uint32_t n = 20 + (i * 7) % 64;
      for (uint32_t k = 0; k < n; ++k) {
        x = x * 1103515245u + 12345u;
        payload[k] = k < 20 ? uint8_t(k) : uint8_t((x >> 16) % 216);
      }
      // Every fifth record, starting with the first, gets the second id.
      s.AppendRecord(i % 5 ? 229500 : 221170, payload, n);
    }
    ReplayFile f;
    const std::vector<uint8_t>& stream = s.GetStream();
    f.body = uint32_t(stream.size() - sizeof(ReplayHeader1));
    uint32_t packed_size = 0;
    auto packed = ZlibCompressBuffer(&packed_size, stream.data() + sizeof(ReplayHeader1), f.body);
    f.bytes.assign(stream.begin(), stream.begin() + sizeof(ReplayHeader1));
    // The header was copied unpacked, and its length field must state the unpacked size of the
    // body that follows.
    std::memcpy(f.bytes.data() + offsetof(ReplayHeader1, bodyLength), &f.body, 4);
    f.bytes.insert(f.bytes.end(), packed.get(), packed.get() + packed_size);
    return f;
  }();
  return file;
}

void BM_ReplayLoad200000Records(benchmark::State& state) {
  const ReplayFile& f = File();
  BenchApp app;
  // One stream takes every Load, so each iteration replaces what the last one loaded.
  CReplayStream s(app, ReplayFormat::kTable);
  for (auto _ : state) {
    if (!s.Load(f.bytes.data(), f.bytes.size())) state.SkipWithError("refused");
    benchmark::DoNotOptimize(s.GetStream().data());
  }
  // Both benchmarks count unpacked bytes, so their MB/s compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * f.body);
}

void BM_ZlibUncompressSameBody(benchmark::State& state) {
  const ReplayFile& f = File();
  std::vector<uint8_t> out(f.body);
  for (auto _ : state) {
    // Holds the buffer's capacity going in and the bytes written coming out, so it is set again
    // for each call.
    uLongf produced = f.body;
    if (uncompress(out.data(), &produced, f.bytes.data() + sizeof(ReplayHeader1),
                   uLong(f.bytes.size() - sizeof(ReplayHeader1))) != Z_OK)
      state.SkipWithError("uncompress failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * f.body);
}

// Both use the same unit, which the ratio in main needs.
BENCHMARK(BM_ReplayLoad200000Records)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompressSameBody)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter(bench::RatioReporter::Time::real);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double load = reporter.time("BM_ReplayLoad200000Records");
  const double zlib_time = reporter.time("BM_ZlibUncompressSameBody");
  // A time of 0 means that a filter left the benchmark out, and then no ratio is printed.
  if (load > 0 && zlib_time > 0)
    std::printf("replay Load time / zlib uncompress of its body: %.2f (target at most 1.50)\n",
                load / zlib_time);
  benchmark::Shutdown();
  return 0;
}
