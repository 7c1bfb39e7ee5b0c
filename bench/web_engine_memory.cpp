// The client's resident memory with the web engine running beside the same
// client without it.  Target: the figures are printed (the closing notes of
// the work that brought the engine give them); the peer is the frame window
// alone, measured in the same run, and the ratio is printed.
//
// It runs on an X display (xvfb-run -a build/bench/bench_web_engine_memory):
// a frame window is made and measured (the engine not yet loaded), then one
// web view over the engine loads the local session's 资讯 page and the
// process is measured again, with the engine's own processes (WebKit's web
// and network processes, children of this one) counted apart.  Without a
// display it says so and measures nothing.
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

// The resident memory of this process's children (the engine's processes).
long ChildrenRssKiB(int* count) {
  const std::string self = std::to_string(::getpid());
  long total = 0;
  *count = 0;
  DIR* dir = ::opendir("/proc");
  if (!dir) return 0;
  while (dirent* e = ::readdir(dir)) {
    const std::string pid = e->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in("/proc/" + pid + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("PPid:", 0) == 0) {
        if (std::to_string(std::atol(line.c_str() + 5)) == self) {
          total += RssKiB(pid);
          ++*count;
        }
        break;
      }
  }
  ::closedir(dir);
  return total;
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
  long with = 0, helpers = 0;
  int helper_count = 0;
  for (auto _ : state) {
    if (view && pages) view->navigate("http://" + pages->host() + SessionNewsPath(53));
    for (plat::Deadline d(30000); !done && !d.passed();) PumpFor(20);
    PumpFor(1000);  // the page drawn and settled
    with = RssKiB("self");
    helpers = ChildrenRssKiB(&helper_count);
  }
  state.counters["without_engine_MiB"] = double(without) / 1024;
  state.counters["with_engine_client_MiB"] = double(with) / 1024;
  state.counters["engine_processes_MiB"] = double(helpers) / 1024;
  state.counters["engine_processes"] = helper_count;
  std::printf("resident memory: client without the engine %.1f MiB; with the engine %.1f MiB "
              "in the client + %.1f MiB in %d engine processes = %.1f MiB (ratio %.2f)%s\n",
              without / 1024.0, with / 1024.0, helpers / 1024.0, helper_count,
              (with + helpers) / 1024.0, without ? double(with + helpers) / without : 0.0,
              done ? "" : " (the page did not complete: the engine is missing)");
  view.reset();
  plat::destroy_window(frame);
  plat::shutdown();
}
BENCHMARK(BM_WebEngineResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
