// The object store under a full scene.  ObjectAt runs on every mouse move:
// target well under 100 microseconds among 2,000 objects.  Creating, moving
// and removing 2,000 objects is the cost of building and tearing down a
// busy table.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/game_core.h"
#include "engine/core/object_module.h"
#include "platform/manual_clock.h"

namespace {

constexpr int kObjects = 2000;

struct Scene {
  Scene() {
    core.LoadModule(module, 1, 0);
    module->CenterView(1024, 768);
  }
  // Cards in overlapping rows over the whole view, every one taking input.
  std::vector<uint32_t> Fill() {
    std::vector<uint32_t> ids;
    for (int i = 0; i < kObjects; ++i) {
      CEngineObject* o = module->CreateObject(nullptr);
      o->MoveTo(-500 + (i % 50) * 20, -370 + (i / 50) * 18);
      o->SetSize(70, 95);
      o->SetInputEnabled(true);
      o->Show();
      o->Invalidate();
      ids.push_back(o->GetId());
    }
    return ids;
  }
  plat::ManualClock clock{1000};
  GameCore core;
  CObjectModule* module = new CObjectModule;
};

void BM_ObjectAtAmong2000(benchmark::State& state) {
  Scene scene;
  scene.Fill();
  int32_t x = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.module->ObjectAt(x, 384));
    x = (x + 37) % 1024;
  }
  state.SetLabel("target < 100 us");
}
BENCHMARK(BM_ObjectAtAmong2000)->Unit(benchmark::kMicrosecond);

void BM_CreateMoveRemove2000(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    std::vector<uint32_t> ids = scene.Fill();
    for (uint32_t id : ids) {
      CEngineObject* o = scene.module->FindById(id);
      o->MoveBy(3, 2);
      o->Invalidate();
    }
    for (uint32_t id : ids) scene.module->RemoveObject(id);  // in creation order
  }
}
BENCHMARK(BM_CreateMoveRemove2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
