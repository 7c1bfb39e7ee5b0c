// Mouse moves over a busy table: 2,000 card-sized objects, each listening for
// enter, leave and move, and a window-event target listening for moves.  Each
// move goes through the input module's slot and is delivered by the object
// module's next frame, and the input module's frames free the blocks.
// Target: under 100 µs a move, delivery included.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/draw_batch.h"
#include "engine/core/game_core.h"
#include "engine/core/input_module.h"
#include "engine/core/object_module.h"
#include "platform/manual_clock.h"

namespace {

constexpr int kObjects = 2000;
constexpr int kMovesPerRun = 10000;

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

// Counts what reaches it, as a handler would look at the state copy.
class Card : public CEngineObject {
 public:
  uint32_t OnEvent(EngineEvent* event) override {
    if (event->p2) moved += reinterpret_cast<const MouseState*>(event->p2)->dx;
    return 1;
  }
  int64_t moved = 0;
};

struct Table {
  Table() {
    core.LoadModule(objects, 1, 0);
    core.LoadModule(new FreeingPainter, 1, 0);
    core.LoadModule(input, 1, 0);
    objects->MoveView(512, 384);
    objects->CenterView(1024, 768);
    auto* target = new Card;
    objects->AddObject(target, nullptr);
    target->AddSelfListener(ORVALIS_EVENT_MOUSE_MOVE);
    target->AddFlags(OBJECT_FLAG_NO_POINTER_SEARCH);
    input->SetWindowEventTarget(target->GetId());
    // Overlapping rows of cards over the whole view.
    for (int i = 0; i < kObjects; ++i) {
      auto* card = new Card;
      objects->AddObject(card, nullptr);
      card->MoveTo(12 + (i % 50) * 20, 14 + (i / 50) * 18);
      card->SetSize(70, 95);
      for (uint32_t id : {ORVALIS_EVENT_MOUSE_ENTER, ORVALIS_EVENT_MOUSE_LEAVE,
                          ORVALIS_EVENT_MOUSE_MOVE})
        card->AddSelfListener(id);
      card->Show();
      card->Invalidate();
    }
    Tick();
  }
  void Tick() {
    clock.advance(11);  // every tick runs an object frame
    core.Tick();
  }

  plat::ManualClock clock{1000};
  GameCore core;
  CObjectModule* objects = new CObjectModule;
  CInputModule* input = new CInputModule;
};

// 10,000 moves a run, a frame after each; the pointer sweeps the rows.
void BM_InputMoves_2000ListeningObjects(benchmark::State& state) {
  Table table;
  int32_t x = 0, y = 0;
  for (auto _ : state) {
    for (int i = 0; i < kMovesPerRun; ++i) {
      x = (x + 7) % 1024;
      if (x < 7) y = (y + 13) % 768;
      table.input->OnMouseMove(x, y, 0);
      table.Tick();
    }
  }
  state.SetItemsProcessed(state.iterations() * kMovesPerRun);
  state.counters["us_per_move"] = benchmark::Counter(
      double(state.iterations()) * kMovesPerRun,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);  // seconds a move
  state.SetLabel("target < 100 us a move");
}
BENCHMARK(BM_InputMoves_2000ListeningObjects)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
