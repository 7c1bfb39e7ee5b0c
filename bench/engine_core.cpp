// The engine tick runs every 5 ms: with five idle modules it must cost well
// under 1 microsecond (nothing against its period).  Resource lookups hash a
// name and search the table: target well under 1 microsecond among 10,000.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/game_core.h"
#include "engine/core/resource_module.h"

namespace {

class IdleModule : public CEngineModule {
 public:
  explicit IdleModule(uint32_t id) : id_(id) {}
  int Init() override { return 1; }
  int Uninit() override { return 1; }
  int Frame() override {
    DispatchQueuedMessages();
    return 1;
  }
  uint32_t GetID() override { return id_; }
  const char* GetName() override { return "IdleModule"; }
  int OnMessage(uint32_t, uintptr_t, uintptr_t) override { return 10000; }
  uint32_t GetQueueLimit() override { return 1024; }

 private:
  uint32_t id_;
};

void BM_TickFiveIdleModules_TargetUnder1us(benchmark::State& state) {
  GameCore core;
  for (uint32_t id = 1001; id <= 1005; ++id)
    core.LoadModule(new IdleModule(id), 1, id % 2);  // guarded and bare alike
  for (auto _ : state) core.Tick();
}
BENCHMARK(BM_TickFiveIdleModules_TargetUnder1us);

void BM_NameKeyLookupAmong10000_TargetUnder1us(benchmark::State& state) {
  CResourceModule module;
  std::vector<std::string> names;
  for (int i = 0; i < 10000; ++i) {
    names.push_back("skin_part_" + std::to_string(i) + ".png");
    NameKey key;
    module.AddEntry(&key, names.back(), "x", 1);
  }
  for (std::string& n : names) n.replace(n.size() - 4, 4, ".imge");
  size_t i = 0;
  for (auto _ : state) {
    const NameKey key = MakeNameKey(names[i++ % names.size()]);
    benchmark::DoNotOptimize(module.GetDataPointer(key));
  }
}
BENCHMARK(BM_NameKeyLookupAmong10000_TargetUnder1us);

}  // namespace

BENCHMARK_MAIN();
