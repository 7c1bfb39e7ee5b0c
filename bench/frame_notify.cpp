// Notifications through the frame's relay path: 10,000 relayed messages
// (context and record made as the socket thread makes them, the connection
// checked, the core lock taken around a dispatcher that does nothing, the
// after-dispatch hook, the pair freed).  Target: under 2 µs a notification.
#include <benchmark/benchmark.h>

#include <string>

#include "net/game_channel.h"
#include "net/packet_records.h"
#include "net/table_notify_handler.h"
#include "platform/init.h"
#include "platform/message_queue.h"
#include "shell/game_frame_wnd.h"
#include "tests/support/records_app.h"

namespace {

// Times a frame window's handling of relayed notifications, with the application behind it reduced
// to stubs so that the figure holds the relay path and not the work of a table. Each iteration
// sends 10,000 new context and record pairs straight to the window, with no communication thread
// between. BenchApp supplies the channel and the do-nothing handler the frame asks for, and must
// outlive the frame that points to it.
class NullHandler : public CTableNotifyHandler {
 public:
  void Dispatch(uint32_t, const uint8_t*, uint32_t) override {}
  void OnDispatched(uint32_t, const uint8_t*, uint32_t) override {}
};

class BenchApp : public CFrameAppServices {
 public:
  // Must equal the connection_id given to each context below, since the frame checks a
  // notification's connection.
  BenchApp() { channel.SetConnectionId(9); }
  test::RecordsApp records;
  CGameChannel channel;
  NullHandler handler;

  CGameAppBase& GetAppBase() override { return records; }
  bool IsOffline() override { return true; }
  bool IsRelaunchOnExit() override { return false; }
  bool IsGamePlaying() override { return true; }
  bool IsDisconnected() override { return false; }
  void SetDisconnected(bool) override {}
  void OnNetworkFailure() override {}
  int32_t GetRequiredVersionMajor() override { return 4; }
  int32_t GetRequiredVersionMinor() override { return 0; }
  std::string GetTempDir() override { return "/tmp/"; }
  plat::Hwnd GetMainWnd() override { return 0; }
  plat::ThreadId GetCommThreadId() override { return 0; }
  void StopCommThread() override {}
  bool CanOfferForceExit() override { return false; }
  uint32_t GetForceExitRequestTick() override { return 0; }
  CGameChannel* GetGameChannel() override { return &channel; }
  CTableNotifyHandler* GetNotifyHandler() override { return &handler; }
  CFrameTableWindow* GetTableWindow() override { return nullptr; }
  CEngineObject* GetSubSystem() override { return nullptr; }
  int ShowMsgBox(const char*, const EngineEvent*, const EngineEvent*, int, int,
                 const char*) override {
    return 0;
  }
  int ShowMsgBox2(const char*, int, uint32_t, const char*) override { return 0; }
  void ShowWaitText(const char*, int) override {}
  void ShowWaitTextTimed(const char*, int) override {}
};

void BM_RelayedNotifications(benchmark::State& state) {
  plat::InitOptions options;
  options.backend = plat::Backend::headless;
  plat::init(options);
  {
    // The inner scope destroys the frame first, then the app it uses, both before plat::shutdown.
    BenchApp app;
    CGameFrameWnd frame(&app);
    frame.CreateFrame("bench");
    const std::string body(64, 'x');
    constexpr int kBatch = 10000;
    for (auto _ : state) {
      for (int i = 0; i < kBatch; ++i) {
        // A new pair for each message: the frame frees it after dispatch, so a reused one would be
        // freed twice. The allocations are therefore part of the measured time.
        auto* context = new RecvContext;
        context->connection_id = 9;
        auto* message = new RequestRecord;
        message->head.id = 211000;
        SetRequestData(message, reinterpret_cast<const uint8_t*>(body.data()),
                       uint32_t(body.size()));
        // Sent, not posted: the call returns after the window has handled the message, so the loop
        // needs no pump and no backlog builds up.
        plat::send_message(frame.GetSafeHwnd(), kMsgCommNotify,
                           reinterpret_cast<uintptr_t>(context),
                           reinterpret_cast<uintptr_t>(message));
      }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    // The rate flag divides the count by the elapsed time and the invert flag turns that over,
    // giving seconds for one notification: 2 iterations in 0.02 s are 20,000 notifications, so
    // 0.000001, or 1 µs against the 2 µs target.
    state.counters["seconds_per_notification"] = benchmark::Counter(
        double(state.iterations()) * kBatch, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
  plat::shutdown();
}
BENCHMARK(BM_RelayedNotifications)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
