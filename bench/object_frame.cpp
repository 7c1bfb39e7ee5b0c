// One frame of the object module over a busy table: 2,000 pictures of which
// 100 change, with a timed action per changed picture, and the display list
// built over about 50 dirty rectangles.  Target: under 1 ms a frame, a tenth
// of the 10 ms frame interval, painting excluded (the painter here only
// frees the batch).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/draw_batch.h"
#include "engine/core/game_core.h"
#include "engine/core/image_holder.h"
#include "engine/core/object_module.h"
#include "platform/manual_clock.h"

namespace {

constexpr int kObjects = 2000;

class Picture : public CEngineObject {
 public:
  CImageHolder* GetImage() override { return &holder; }
  CImageHolder holder;
};

class FreeingPainter : public CEngineModule {
 public:
  int Init() override { return 1; }
  int Uninit() override { return 1; }
  int Frame() override { return 1; }
  uint32_t GetID() override { return ORVALIS_MODULE_PAINT; }
  const char* GetName() override { return "PaintModule"; }
  int OnMessage(uint32_t message, uintptr_t wparam, uintptr_t) override {
    if (message == ORVALIS_MSG_DRAW_BATCH) FreeDrawBatch(reinterpret_cast<DrawBatch*>(wparam));
    return ORVALIS_RETURN_SUCCESS;
  }
  uint32_t GetQueueLimit() override { return 1024; }
};

// Nudges its target one pixel back and forth; never done.
uint32_t Nudge(CEngineObject* target, void*, GameCore*, uint32_t elapsed) {
  target->MoveBy((elapsed / 15) % 2 ? 1 : -1, 0);
  target->Invalidate();
  return 0;
}

struct Table {
  Table() {
    core.LoadModule(module, 1, 0);
    core.LoadModule(new FreeingPainter, 1, 0);
    module->CenterView(1024, 768);
    // Card-sized pictures in overlapping rows over the whole view.
    for (int i = 0; i < kObjects; ++i) {
      auto* o = new Picture;
      module->AddObject(o, nullptr);
      o->MoveTo(-500 + (i % 50) * 20, -370 + (i / 50) * 18);
      o->SetSize(70, 95);
      o->Show();
      o->Invalidate();
      objects.push_back(o);
    }
    module->Frame();
  }
  // One changing picture in every `step`.
  void Animate(int count, int step) {
    for (int i = 0; i < count; ++i) {
      ActionRecord* a = module->NewAction();
      a->target = objects[size_t(i * step)];
      a->callback = Nudge;
      module->OnMessage(ORVALIS_MSG_ADD_ACTION, reinterpret_cast<uintptr_t>(a), 0);
    }
  }
  void Frame() {
    clock.advance(15);
    module->Run(core.GetTime());
  }

  plat::ManualClock clock{1000};
  GameCore core;
  CObjectModule* module = new CObjectModule;
  std::vector<CEngineObject*> objects;
};

void BM_ObjectModuleFrame_2000Objects_100Changing(benchmark::State& state) {
  Table table;
  table.Animate(100, kObjects / 100);
  for (auto _ : state) table.Frame();
  state.SetLabel("target < 1 ms");
}
BENCHMARK(BM_ObjectModuleFrame_2000Objects_100Changing)->Unit(benchmark::kMicrosecond);

void BM_BuildDisplayList_About50Rects(benchmark::State& state) {
  Table table;
  size_t rects = 0;
  double dx = 1;
  for (auto _ : state) {
    state.PauseTiming();
    // Spread over the table so that few rectangles merge; a sideways move
    // marks one rectangle (old and new area share their rows).
    dx = -dx;
    for (int i = 0; i < 50; ++i) {
      CEngineObject* o = table.objects[size_t(i * 41 % kObjects)];
      o->MoveBy(dx, 0);
      o->Invalidate();
    }
    rects = table.module->GetDirtyRects().size();
    state.ResumeTiming();
    table.module->Frame();  // no actions: the frame is the display list
  }
  state.counters["dirty_rects"] = double(rects);
  state.SetLabel("target < 1 ms");
}
BENCHMARK(BM_BuildDisplayList_About50Rects)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
