// The client's resident memory with the web engine running beside the same
// client without it.  Target: the figures are printed (the closing notes of
// the work that brought the engine give them); the peer is the frame window
// alone, measured in the same run, and the ratio is printed.
//
// It runs on an X display (xvfb-run -a build/bench/bench_web_engine_memory):
// a frame window is made and measured (the engine not yet loaded), then one
// web view over the engine loads the local session's 资讯 page and the
// process is measured again with every process it started (the engine's
// host and WebKit's web and network processes under it): their resident and
// proportional set sizes summed, the GL driver's share apart, and each
// process printed.  Without a display it says so and measures nothing.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/process_tree.h"
#include "platform/deadline.h"
#include "platform/init.h"
#include "platform/message_loop.h"
#include "platform/web_view.h"
#include "platform/window.h"
#include "tools/hall_stub/session_pages.h"

namespace {

// VmRSS of a process in KiB; 0 when unreadable.
long RssKiB(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

void PumpFor(uint32_t ms) {
  for (plat::Deadline d(ms); !d.passed();) {
    plat::pump();
    timespec t{0, 10 * 1000000L};
    nanosleep(&t, nullptr);
  }
}

struct FrameProc : plat::WindowProc {
  intptr_t on_message(plat::Hwnd, uint32_t, uintptr_t, uintptr_t) override { return 0; }
};

void BM_WebEngineResidentMemory(benchmark::State& state) {
#ifdef TAVREL_WEB_ENGINE_MODULE
  if (!std::getenv("TAVREL_WEB_ENGINE")) ::setenv("TAVREL_WEB_ENGINE", TAVREL_WEB_ENGINE_MODULE, 1);
#endif
  plat::InitOptions options;
  options.backend = plat::Backend::sdl;
  if (!std::getenv("DISPLAY") || !plat::init(options)) {
    state.SkipWithError("no X display: run under xvfb-run -a");
    for (auto _ : state) {
    }
    return;
  }
  auto pages = SessionPageServer::Start(53);
  FrameProc proc;
  plat::WindowParams params;
  params.rect = plat::Rect{0, 0, 800, 600};
  params.visible = true;
  const plat::Hwnd frame = plat::create_window(plat::WindowClass{"frame"}, params, &proc);
  PumpFor(300);
  const long without = RssKiB("self");

  bool done = false;
  plat::WebView::Events events;
  events.document_complete = [&](std::string_view) { done = true; };
  auto view = plat::create_web_view(frame, plat::Rect{520, 0, 800, 400}, events);
  bench::TreeMemory tree;
  for (auto _ : state) {
    if (view && pages) view->navigate("http://" + pages->host() + SessionNewsPath(53));
    for (plat::Deadline d(30000); !done && !d.passed();) PumpFor(20);
    PumpFor(1000);  // the page drawn and settled
    tree = bench::MemoryOfTree(int(::getpid()));
  }
  const double engine_pss = tree.pss_mb - (tree.processes.empty() ? 0 : tree.processes[0].pss_mb);
  state.counters["without_engine_MiB"] = double(without) / 1024;
  state.counters["tree_resident_MiB"] = tree.rss_mb;
  state.counters["tree_proportional_MiB"] = tree.pss_mb;
  state.counters["tree_gl_driver_MiB"] = tree.gl_pss_mb;
  state.counters["engine_processes"] = double(tree.processes.size()) - 1;
  std::printf("memory: this process without the engine %.1f MiB resident; with the engine, this "
              "process and the %d it started: %.1f MiB resident, %.1f MiB proportional (%.1f in "
              "the started ones), of it %.1f MiB in the GL driver (ratio %.2f)%s\n  %s\n",
              without / 1024.0, int(tree.processes.size()) - 1, tree.rss_mb, tree.pss_mb,
              engine_pss, tree.gl_pss_mb, without ? tree.pss_mb * 1024 / double(without) : 0.0,
              done ? "" : " (the page did not complete: the engine is missing)",
              tree.Breakdown().c_str());
  view.reset();
  plat::destroy_window(frame);
  plat::shutdown();
}
BENCHMARK(BM_WebEngineResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
