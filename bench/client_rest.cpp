// The client as a player's machine sees it, measured on the real programs:
// the client (build/tavrel) at a table of the local game server, started by
// the hall stand-in, on an X server of the benchmark's own (Xvfb), with SDL's
// dummy sound driver.  Targets, printed beside each figure:
//   - idle at the table: below 1 % of one core (CPU time of the process over
//     wall time while nobody moves; the engine's 5 ms tick is its clock);
//   - memory after start, after a game (automatic play to the first
//     settlement) and with the replay viewer: below 100 MB without the GL
//     driver's share, for the client and every process it started (the web
//     engine's host and WebKit's processes under it), their proportional
//     set sizes summed (a page shared by n of them counts 1/n in each); the
//     pages of Mesa's driver and LLVM are counted apart, and each process's
//     figure is printed;
//   - the first picture of the table's window on the screen: within 0.5 s of
//     the process's start (a preloaded library notes SDL's first present of a
//     window of table size; bench/client_rest_shim.c).
// The machine's load is printed with every figure.  Without Xvfb or the
// programs it says so and measures nothing.
//
// TAVREL_BENCH_IDLE_S sets the idle sample (default 30 s); TAVREL_BENCH_DISPLAY
// a display number for the X server (default: the first free one); TAVREL_BENCH_SMOKE
// (set by ctest's smoke run) keeps every scenario short and skips the game.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/process_tree.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr double kIdleTargetPercent = 1.0;
constexpr double kMemoryTargetMb = 100.0;
constexpr double kFirstFrameTargetMs = 500.0;

bool Smoke() { return std::getenv("TAVREL_BENCH_SMOKE") != nullptr; }

void Sleep(double seconds) {
  timespec t{time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
  while (nanosleep(&t, &t) != 0) {
  }
}

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::string Load() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

bool Alive(int pid) { return pid > 0 && ::kill(pid, 0) == 0; }

int Threads(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return 0;
}

// User and system CPU seconds of a process so far.
double CpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  double ticks = 0;
  for (int field = 3; field <= 15 && fields >> f; ++field)
    if (field == 14 || field == 15) ticks += std::atof(f.c_str());
  return ticks / double(sysconf(_SC_CLK_TCK));
}

// An X server, the game server and the hall stand-in with the client it
// starts; the programs end with the object.
class Session {
 public:
  // mode: "idle" (the client sits at the table), "game" (its seat in
  // automatic play, the server starting the game), "replay" (the client
  // alone on the sample replay).
  explicit Session(const std::string& mode) {
    if (!test::have_program("Xvfb")) {
      why_ = "no Xvfb";
      return;
    }
    std::vector<std::string> xvfb = {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp"};
    if (const char* number = std::getenv("TAVREL_BENCH_DISPLAY"))
      xvfb.insert(xvfb.begin() + 1, std::string(":") + number);
    xvfb_ = std::make_unique<test::ChildProcess>(xvfb, 900, false);
    const std::string display = xvfb_->read_line(20000);
    if (display.empty()) {
      why_ = "Xvfb did not start";
      return;
    }
    ::setenv("DISPLAY", (":" + display).c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    ::setenv("TAVREL_BUS_DIR", (dir_ / "bus").c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("TAVREL_BENCH_FRAME_FILE", frame_file().c_str(), 1);
    if (mode == "replay") {
      Preload(true);
      client_process_ = std::make_unique<test::ChildProcess>(
          std::vector<std::string>{TAVREL_CLIENT_PROGRAM, TAVREL_SAMPLE_REPLAY}, 900, true);
      Preload(false);
      for (double end = Now() + 10; client_ == 0 && Now() < end; Sleep(0.01))
        client_ = FindClient(client_process_->pid());
    } else {
      std::vector<std::string> server = {TAVREL_SERVER_PROGRAM, "--seed", "1"};
      if (mode == "game")
        for (const char* a : {"--auto-play", "0", "--auto-start", "--robot-delay", "100",
                              "--deal-pause", "500", "--narrate"})
          server.push_back(a);
      server_ = std::make_unique<test::ChildProcess>(server, 900, false);
      std::string port = server_->read_line(20000);
      if (port.rfind("port ", 0) != 0) {
        why_ = "the game server did not start";
        return;
      }
      Preload(true);
      hall_ = std::make_unique<test::ChildProcess>(
          std::vector<std::string>{TAVREL_HALL_PROGRAM, "--session", "--port", port.substr(5),
                                   "--folder", dir_ / "session"},
          900, true);
      Preload(false);
      for (std::string line; client_ == 0;) {
        line = hall_->read_line(20000);
        if (line.empty()) break;
        if (line.rfind("spawned ", 0) == 0) client_ = std::atoi(line.c_str() + 8);
      }
    }
    if (client_ == 0) why_ = "the client did not start";
  }
  ~Session() {
    if (Alive(client_)) ::kill(client_, SIGTERM);
    for (int i = 0; i < 100 && Alive(client_); ++i) Sleep(0.05);
    hall_.reset();
    client_process_.reset();
    server_.reset();
    xvfb_.reset();
    for (const char* name : {"DISPLAY", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TAVREL_BUS_DIR",
                             "SDL_AUDIODRIVER", "TAVREL_BENCH_FRAME_FILE"})
      ::unsetenv(name);
  }

  const std::string& failure() const { return why_; }
  int client() const { return client_; }

  // Milliseconds from the client's start to its first table-sized picture,
  // and the CPU milliseconds it took until then.
  struct FirstFrame {
    double ms = 0;
    double cpu_ms = 0;
  };
  std::optional<FirstFrame> first_frame(double wait_s) const {
    for (double end = Now() + wait_s; Now() < end; Sleep(0.02)) {
      std::ifstream in(frame_file());
      FirstFrame f;
      int w = 0, h = 0;
      if (in >> f.ms >> w >> h >> f.cpu_ms) return f;
    }
    return std::nullopt;
  }

  // Waits for the server's first settlement ("next base" in its story).
  bool wait_for_settlement(int seconds) {
    for (double end = Now() + seconds; Now() < end;) {
      const std::string line = server_->read_line(1000);
      if (line.find("next base") != std::string::npos) return true;
      if (line.empty()) Sleep(0.01);  // the output ended: read_line returns at once
    }
    return false;
  }

 private:
  std::string frame_file() const { return dir_ / "first_frame.txt"; }
  static void Preload(bool on) {
    if (on) ::setenv("LD_PRELOAD", TAVREL_FRAME_SHIM, 1);
    else ::unsetenv("LD_PRELOAD");
  }
  // The replay's client: the child of `parent` (the `timeout` it runs under)
  // whose program is the client's, or 0.  Only our own child: under a
  // parallel ctest another test's client may run beside it.
  static int FindClient(int parent) {
    if (parent <= 0) return 0;
    DIR* dir = ::opendir("/proc");
    if (!dir) return 0;
    int pid = 0;
    while (dirent* e = ::readdir(dir)) {
      const int p = std::atoi(e->d_name);
      if (p <= 0 || test::parent_of(p) != parent) continue;
      std::ifstream in(std::string("/proc/") + e->d_name + "/cmdline");
      std::string cmd;
      std::getline(in, cmd, '\0');
      if (cmd == TAVREL_CLIENT_PROGRAM) {
        pid = p;
        break;
      }
    }
    ::closedir(dir);
    return pid;
  }

  test::TempFolder dir_;
  std::unique_ptr<test::ChildProcess> xvfb_, server_, hall_, client_process_;
  int client_ = 0;
  std::string why_;
};

void Report(benchmark::State& state, const char* what, double value, const char* unit,
            double target, const std::string& extra = "") {
  std::printf("%-44s %8.2f %-3s (target < %g %s) %s%s  load %s\n", what, value, unit, target, unit,
              value < target ? "meets" : "MISSES", extra.c_str(), Load().c_str());
  state.counters[what] = value;
}

// The web engine's host process of the client (its child), or 0.
int WebHostOf(int client) {
  DIR* dir = ::opendir("/proc");
  if (!dir) return 0;
  int pid = 0;
  while (dirent* e = ::readdir(dir)) {
    const int p = std::atoi(e->d_name);
    if (p <= 0 || test::parent_of(p) != client) continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/comm");
    std::string name;
    std::getline(in, name);
    if (name == "tavrel_web_host") {
      pid = p;
      break;
    }
  }
  ::closedir(dir);
  return pid;
}

// The client and every process it started: their proportional set sizes
// without the GL driver's share against the target; the resident sizes,
// the GL share and each process are printed beside it.
void ReportMemory(benchmark::State& state, const char* what, int pid) {
  const bench::TreeMemory t = bench::MemoryOfTree(pid);
  const std::string extra = " [" + std::to_string(t.processes.size()) + " processes, resident " +
                            std::to_string(int(t.rss_mb + 0.5)) + " MB, GL driver " +
                            std::to_string(int(t.gl_pss_mb + 0.5)) + " MB; client " +
                            std::to_string(Threads(pid)) + " threads; " + t.Breakdown() + "]";
  Report(state, what, t.pss_mb - t.gl_pss_mb, "MB", kMemoryTargetMb, extra);
}

// Start-up, memory after start and the idle CPU at the table.
void BM_ClientAtRest(benchmark::State& state) {
  for (auto _ : state) {
    Session s("idle");
    if (!s.failure().empty()) {
      state.SkipWithError(s.failure().c_str());
      return;
    }
    if (auto f = s.first_frame(20))
      Report(state, "first frame of the table (ms from start)", f->ms, "ms", kFirstFrameTargetMs,
             " [" + std::to_string(int(f->cpu_ms)) + " ms of CPU]");
    else
      std::printf("first frame of the table: none within 20 s\n");
    Sleep(Smoke() ? 1 : 10);  // the side bar's page loads, the table settles
    ReportMemory(state, "memory after start without GL (MB)", s.client());
    const char* idle_env = std::getenv("TAVREL_BENCH_IDLE_S");
    const double idle_s = Smoke() ? 2 : idle_env ? std::atof(idle_env) : 30;
    const int host = WebHostOf(s.client());
    const double cpu0 = CpuSeconds(s.client()), host0 = host ? CpuSeconds(host) : 0, t0 = Now();
    Sleep(idle_s);
    const double wall = Now() - t0;
    const double percent = 100.0 * (CpuSeconds(s.client()) - cpu0) / wall;
    char extra[128];
    int n = std::snprintf(extra, sizeof extra, " [over %.0f s]", idle_s);
    if (host > 0)
      std::snprintf(extra + n, sizeof extra - size_t(n), " [web engine host %.2f %%]",
                    100.0 * (CpuSeconds(host) - host0) / wall);
    Report(state, "idle at the table (% of a core)", percent, "%", kIdleTargetPercent, extra);
  }
}
BENCHMARK(BM_ClientAtRest)->Iterations(1)->Unit(benchmark::kSecond);

// Memory after a whole game in automatic play.
void BM_ClientAfterAGame(benchmark::State& state) {
  for (auto _ : state) {
    if (Smoke()) {
      state.SkipWithError("a game is too long for the smoke run");
      return;
    }
    Session s("game");
    if (!s.failure().empty()) {
      state.SkipWithError(s.failure().c_str());
      return;
    }
    if (!s.wait_for_settlement(600)) {
      state.SkipWithError("no settlement within 600 s");
      return;
    }
    Sleep(3);  // the result board is drawn
    ReportMemory(state, "memory after a game without GL (MB)", s.client());
  }
}
BENCHMARK(BM_ClientAfterAGame)->Iterations(1)->Unit(benchmark::kSecond);

// Memory with the replay viewer on the sample replay.
void BM_ReplayViewer(benchmark::State& state) {
  for (auto _ : state) {
    Session s("replay");
    if (!s.failure().empty()) {
      state.SkipWithError(s.failure().c_str());
      return;
    }
    if (auto f = s.first_frame(20))
      Report(state, "first frame of the replay (ms from start)", f->ms, "ms", kFirstFrameTargetMs,
             " [" + std::to_string(int(f->cpu_ms)) + " ms of CPU]");
    Sleep(Smoke() ? 1 : 5);
    ReportMemory(state, "memory with the replay viewer without GL (MB)", s.client());
  }
}
BENCHMARK(BM_ReplayViewer)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
