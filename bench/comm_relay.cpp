// Notifications relayed by the communication thread to its owner window, as
// the socket thread posts them.  Target: at least 50,000 a second.
#include <benchmark/benchmark.h>

#include "net/game_comm_thread.h"
#include "net/net_channel_base.h"
#include "net/packet_records.h"
#include "platform/message_loop.h"
#include "platform/window.h"

namespace {

// Each iteration posts 1,000 heap-allocated context and record pairs to the communication thread,
// then pumps this thread's messages until the owner window has counted as many back. Ownership of
// a pair travels with its message, so the window procedure frees the pair before counting it.
struct Counter : plat::WindowProc {
  int64_t got = 0;
  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t w, uintptr_t l) override {
    if (id == kCommRelayMessage) {
      FreeChannelNotification(w, l);
      ++got;
    }
    return 0;
  }
};

class NoSkin : public CCommWaitOwner {
  std::string GetSkinPath() override { return std::string(); }
  bool DecipherCopyData(const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t*) override {
    return false;
  }
  WebSignRequest* FindWaitingSignRequest(uint32_t) override { return nullptr; }
};

void CommRelay(benchmark::State& state) {
  NoSkin skin;
  CGameCommThread thread(&skin);
  if (!thread.Start()) {
    state.SkipWithError("the thread did not start");
    return;
  }
  Counter counter;
  plat::WindowParams p;
  p.kind = plat::WindowKind::message_only;
  const plat::Hwnd owner = plat::create_window(plat::WindowClass{"BenchOwner"}, p, &counter);
  // Set before the first batch, because the count rises only in this window's procedure and the
  // loop below waits on that count.
  thread.PostSetOwner(owner);
  constexpr int kBatch = 1000;
  for (auto _ : state) {
    // The count runs on across iterations, so the goal is relative: with 3,000 received, this
    // batch ends at 4,000.
    const int64_t want = counter.got + kBatch;
    for (int i = 0; i < kBatch; ++i) {
      auto* context = new RecvContext;
      auto* record = new RequestRecord;
      if (!plat::post_thread_message(thread.GetThreadId(), kCommRelayMessage,
                                     reinterpret_cast<uintptr_t>(context),
                                     reinterpret_cast<uintptr_t>(record)))
        FreeChannelNotification(reinterpret_cast<uintptr_t>(context),
                                reinterpret_cast<uintptr_t>(record));
    }
    while (counter.got < want) {
      plat::wait_message(1);
      plat::pump();
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["target_per_s"] = 50000;
  // The thread stops before its target window is destroyed.
  thread.Stop();
  plat::destroy_window(owner);
}
// Wall time, because much of the work happens on the other thread, which this thread's CPU time
// would leave out.
BENCHMARK(CommRelay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
