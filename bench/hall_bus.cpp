// Copy-data round trips of 544 bytes (the hall's text record) between two
// processes over the hall bus, against a raw sequenced-packet ping-pong of
// the same bytes measured in the same run.  Target: at least half the raw
// rate.  A round trip over the bus wakes three threads (the peer's bus
// thread, the window's owner, the sender) where the raw one wakes two, so
// the figure depends much on how busy the machine is.  The peers are this program started again with --bus-peer or
// --raw-peer; the bus runs in a temporary folder.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/bus.h"
#include "platform/deadline.h"
#include "platform/init.h"
#include "platform/journal.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

constexpr size_t kRecordBytes = 544;
constexpr const char* kPeerClass = "TavrelBenchPeer";

std::string g_folder;  // the bus folder and the raw socket's home
plat::Hwnd g_peer = 0;
plat::Hwnd g_self = 0;
int g_raw = -1;

// The bus peer: answers copy-data with its size until its window is closed.
struct PeerProc : plat::WindowProc {
  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t, uintptr_t l) override {
    if (id == plat::msg::copy_data) return reinterpret_cast<const plat::CopyData*>(l)->size;
    if (id == plat::msg::close) plat::post_quit_message(0);
    return 0;
  }
};

int run_bus_peer() {
  plat::InitOptions options;
  options.backend = plat::Backend::headless;
  if (!plat::init(options)) return 1;
  PeerProc proc;
  plat::WindowParams p;
  p.kind = plat::WindowKind::message_only;
  const plat::Hwnd w = plat::create_window(plat::WindowClass{kPeerClass}, p, &proc);
  if (!w || !plat::publish_class(w, kPeerClass)) return 1;
  plat::Msg m;
  while (plat::get_message(m)) plat::dispatch_message(m);
  plat::shutdown();
  return 0;
}

sockaddr_un raw_address() {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%sraw", g_folder.c_str());
  return addr;
}

// The raw peer: answers each packet with a 32-byte one.
int run_raw_peer() {
  int l = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un addr = raw_address();
  if (::bind(l, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(l, 1) != 0) return 1;
  int c = ::accept(l, nullptr, nullptr);
  std::vector<uint8_t> buf(4096);
  uint8_t reply[32] = {};
  ssize_t n;
  while ((n = ::recv(c, buf.data(), buf.size(), 0)) > 0) ::send(c, reply, sizeof reply, MSG_NOSIGNAL);
  return 0;
}

bool start_peers() {
  char tmpl[] = "/tmp/tavrel-bench-bus-XXXXXX";
  if (!::mkdtemp(tmpl)) return false;
  g_folder = std::string(tmpl) + "/";
  ::setenv("TAVREL_BUS_DIR", g_folder.c_str(), 1);
  plat::InitOptions options;
  options.backend = plat::Backend::headless;
  if (!plat::init(options)) return false;
  plat::allow_real_processes(true);
  plat::WindowParams p;
  p.kind = plat::WindowKind::message_only;
  static PeerProc self_proc;
  g_self = plat::create_window(plat::WindowClass{"bench"}, p, &self_proc);
  if (!plat::spawn("/proc/self/exe", {"--bus-peer"}) || !plat::spawn("/proc/self/exe", {"--raw-peer"}))
    return false;
  plat::Deadline until(10000);
  while (!g_peer && !until.passed()) {
    g_peer = plat::find_window(kPeerClass);
    if (!g_peer) ::usleep(2000);
  }
  g_raw = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un addr = raw_address();
  while (::connect(g_raw, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (until.passed()) return false;
    ::usleep(2000);
  }
  return g_peer != 0;
}

void stop_peers() {
  if (g_peer) plat::post_message(g_peer, plat::msg::close, 0, 0);
  if (g_raw >= 0) ::close(g_raw);
  ::usleep(100000);
  plat::shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(g_folder, ignored);
}

void BM_RawSeqpacketPingPong(benchmark::State& state) {
  std::vector<uint8_t> frame(32 + kRecordBytes, 0x5A);
  uint8_t reply[64];
  for (auto _ : state) {
    if (::send(g_raw, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size()) ||
        ::recv(g_raw, reply, sizeof reply, 0) != 32) {
      state.SkipWithError("the raw peer did not answer");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_CopyDataRoundTrip(benchmark::State& state) {
  std::vector<uint8_t> record(kRecordBytes, 0xA5);
  for (auto _ : state) {
    // The headless backend journals every copy-data; the interactive one,
    // whose bus this measures, keeps no journal.
    plat::Journal::clear();
    auto answer = plat::send_copy_data(g_peer, g_self, 11, record, 5000);
    if (answer != intptr_t(kRecordBytes)) {
      state.SkipWithError("the bus peer did not answer");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// The baseline runs first so that the ratio uses this run's figure.
BENCHMARK(BM_RawSeqpacketPingPong)->UseRealTime();
BENCHMARK(BM_CopyDataRoundTrip)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--bus-peer") == 0) return run_bus_peer();
  if (argc == 2 && std::strcmp(argv[1], "--raw-peer") == 0) {
    g_folder = std::getenv("TAVREL_BUS_DIR") ? std::getenv("TAVREL_BUS_DIR") : "";
    return run_raw_peer();
  }
  benchmark::Initialize(&argc, argv);
  if (!start_peers()) {
    std::fprintf(stderr, "cannot start the peers\n");
    stop_peers();
    return 1;
  }
  bench::RatioReporter reporter(bench::RatioReporter::Time::real);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double raw = reporter.time("BM_RawSeqpacketPingPong/real_time");
  const double bus = reporter.time("BM_CopyDataRoundTrip/real_time");
  if (raw > 0 && bus > 0)
    std::printf("copy-data round trips a second / raw ping-pong's: %.2f (target at least 0.50)\n",
                raw / bus);
  stop_peers();
  benchmark::Shutdown();
  return 0;
}
