// The client as a player's machine sees it, measured on the real programs:
// the client (build/tavrel) at a table of the local game server, started by
// the hall stand-in, on an X server of the benchmark's own (Xvfb), with SDL's
// dummy sound driver.  Targets, printed beside each figure:
//   - idle at the table: below 1 % of one core (CPU time of the process over
//     wall time while nobody moves; the engine's 5 ms tick is its clock);
//   - with the result board up after a game in automatic play (the 托管中
//     mark animating under the board), once the result's sound has ended and
//     the sound output has closed: below 1 % of a core and below 20 wake-ups
//     a second of the client's main thread; the same figures during the game
//     are printed without a target;
//   - memory after start, after a game (automatic play to the first
//     settlement) and with the replay viewer: below 100 MB without the GL
//     driver's share, for the client and every process it started (the web
//     engine's host and WebKit's processes under it), their proportional
//     set sizes summed (a page shared by n of them counts 1/n in each); the
//     pages of Mesa's driver and LLVM are counted apart, and each process's
//     figure is printed;
//   - the table on the screen: within 0.5 s of the process's start.  The
//     benchmark reads the X server's picture (a window of table size shown,
//     most of nine points across it lit; the X server's root is black) as a
//     player sees it; the client's first present of a table-sized window (a
//     preloaded library notes it; bench/client_rest_shim.c) is printed
//     beside it.
// The machine's load is printed with every figure.  Without Xvfb or the
// programs it says so and measures nothing.
//
// TAVREL_BENCH_IDLE_S sets the idle samples (default 30 s); TAVREL_BENCH_DISPLAY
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

// Xlib last: its macros (None, Bool, Status ...) would break what follows it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr double kIdleTargetPercent = 1.0;
constexpr double kMemoryTargetMb = 100.0;
constexpr double kFirstFrameTargetMs = 500.0;
constexpr double kBoardIdleTargetPercent = 1.0;
constexpr double kBoardWakeupsTarget = 20.0;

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

// User and system CPU seconds of a process (or of one of its threads) so far.
double CpuSeconds(int pid, int thread = 0) {
  std::ifstream in("/proc/" + std::to_string(pid) +
                   (thread ? "/task/" + std::to_string(thread) : std::string()) + "/stat");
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

// Context switches of a process's main thread so far: each is a wake-up
// (the voluntary ones: it slept and was woken) or a preemption.
double MainThreadSwitches(int pid) {
  const std::string p = std::to_string(pid);
  std::ifstream in("/proc/" + p + "/task/" + p + "/status");
  double n = 0;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
        line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
      n += std::atof(line.c_str() + line.find(':') + 1);
  return n;
}

// Milliseconds since the process started: its start tick against the boot
// clock now (as the preloaded library counts).
double MsSinceStart(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  double start = 0;
  for (int field = 3; field <= 22 && fields >> f; ++field)
    if (field == 22) start = std::atof(f.c_str());
  timespec now;
  clock_gettime(CLOCK_BOOTTIME, &now);
  return (double(now.tv_sec) + double(now.tv_nsec) / 1e9) * 1000.0 -
         start * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// CPU share and main-thread wake-ups of a process over `seconds`.
struct Activity {
  double percent = 0;
  double main_percent = 0;  // the main thread's share
  double wakeups = 0;       // a second
};
Activity Sample(int pid, double seconds) {
  const double cpu0 = CpuSeconds(pid), main0 = CpuSeconds(pid, pid),
               switches0 = MainThreadSwitches(pid), t0 = Now();
  Sleep(seconds);
  const double wall = Now() - t0;
  return {100.0 * (CpuSeconds(pid) - cpu0) / wall, 100.0 * (CpuSeconds(pid, pid) - main0) / wall,
          (MainThreadSwitches(pid) - switches0) / wall};
}

// Whether the X server shows a window of table size (at least 400x300) with
// a picture in it: most of nine points across it not black.  The server's
// root is black, and so is a window before its first picture.
bool TableOnScreen(Display* display) {
  Window root = DefaultRootWindow(display), root_out, parent;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root_out, &parent, &children, &count)) return false;
  bool shown = false;
  for (unsigned i = 0; i < count && !shown; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable ||
        a.width < 400 || a.height < 300)
      continue;
    int lit = 0;
    for (int gy = 1; gy <= 3; ++gy)
      for (int gx = 1; gx <= 3; ++gx) {
        XImage* image = XGetImage(display, root, a.x + a.width * gx / 4, a.y + a.height * gy / 4,
                                  1, 1, AllPlanes, ZPixmap);
        if (!image) continue;
        if ((XGetPixel(image, 0, 0) & 0xFFFFFF) != 0) ++lit;
        XDestroyImage(image);
      }
    shown = lit >= 5;
  }
  if (children) XFree(children);
  return shown;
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
                                     "-nolisten", "tcp", "-br"};
    if (const char* number = std::getenv("TAVREL_BENCH_DISPLAY"))
      xvfb.insert(xvfb.begin() + 1, std::string(":") + number);
    xvfb_ = std::make_unique<test::ChildProcess>(xvfb, 900, false);
    const std::string display = xvfb_->read_line(20000);
    if (display.empty()) {
      why_ = "Xvfb did not start";
      return;
    }
    ::setenv("DISPLAY", (":" + display).c_str(), 1);
    display_ = XOpenDisplay((":" + display).c_str());
    if (!display_) {
      why_ = "the X server cannot be reached";
      return;
    }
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
    if (display_) XCloseDisplay(display_);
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

  // Milliseconds from the client's start until the X server shows the
  // table, and the CPU milliseconds it took until then.
  std::optional<FirstFrame> on_screen(double wait_s) const {
    for (double end = Now() + wait_s; Now() < end && Alive(client_); Sleep(0.003)) {
      if (!TableOnScreen(display_)) continue;
      return FirstFrame{MsSinceStart(client_), CpuSeconds(client_) * 1000.0};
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
  Display* display_ = nullptr;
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

// The table's arrival: on the X server (the figure with a target), and the
// client's first present of it.
void ReportStart(benchmark::State& state, const Session& s, const char* what) {
  const auto shown = s.on_screen(20);
  const auto presented = s.first_frame(shown ? 1 : 0);
  std::string extra;
  if (presented)
    extra = " [first present at " + std::to_string(int(presented->ms)) + " ms, " +
            std::to_string(int(presented->cpu_ms)) + " ms of CPU]";
  if (shown)
    Report(state, what, shown->ms, "ms", kFirstFrameTargetMs,
           " [" + std::to_string(int(shown->cpu_ms)) + " ms of CPU]" + extra);
  else
    std::printf("%s: not on the screen within 20 s%s\n", what, extra.c_str());
}

// CPU and main-thread wake-ups over `seconds`; with targets when given.
void ReportActivity(benchmark::State& state, const char* what, int pid, double seconds,
                    double percent_target, double wakeup_target) {
  const int host = WebHostOf(pid);
  const double host0 = host ? CpuSeconds(host) : 0, t0 = Now();
  const Activity a = Sample(pid, seconds);
  char extra[160];
  int n = std::snprintf(extra, sizeof extra, " [over %.0f s, main thread %.2f %%]", seconds,
                        a.main_percent);
  if (host > 0)
    std::snprintf(extra + n, sizeof extra - size_t(n), " [web engine host %.2f %%]",
                  100.0 * (CpuSeconds(host) - host0) / (Now() - t0));
  const std::string cpu = std::string(what) + " (% of a core)";
  const std::string wakeups = std::string(what) + " (wake-ups/s)";
  if (percent_target > 0) {
    Report(state, cpu.c_str(), a.percent, "%", percent_target, extra);
  } else {
    std::printf("%-44s %8.2f %%   %s  load %s\n", cpu.c_str(), a.percent, extra, Load().c_str());
    state.counters[cpu] = a.percent;
  }
  if (wakeup_target > 0) {
    Report(state, wakeups.c_str(), a.wakeups, "/s", wakeup_target, " [main thread]");
  } else {
    std::printf("%-44s %8.2f /s  [main thread]  load %s\n", wakeups.c_str(), a.wakeups,
                Load().c_str());
    state.counters[wakeups] = a.wakeups;
  }
}

double IdleSeconds() {
  const char* idle_env = std::getenv("TAVREL_BENCH_IDLE_S");
  return Smoke() ? 2 : idle_env ? std::atof(idle_env) : 30;
}

// Start-up, memory after start and the idle CPU at the table.
void BM_ClientAtRest(benchmark::State& state) {
  for (auto _ : state) {
    Session s("idle");
    if (!s.failure().empty()) {
      state.SkipWithError(s.failure().c_str());
      return;
    }
    ReportStart(state, s, "table on the screen (ms from start)");
    Sleep(Smoke() ? 1 : 10);  // the side bar's page loads, the table settles
    ReportMemory(state, "memory after start without GL (MB)", s.client());
    ReportActivity(state, "idle at the table", s.client(), IdleSeconds(), kIdleTargetPercent, 0);
  }
}
BENCHMARK(BM_ClientAtRest)->Iterations(1)->Unit(benchmark::kSecond);

// A game in automatic play (its seat played by the server, the 托管中 mark
// shown): the client's activity while the game runs, its memory after the
// first settlement, and its rest with the result board up.
void BM_ClientThroughAGame(benchmark::State& state) {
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
    Sleep(8);  // entered, dealt, the robots playing
    ReportActivity(state, "in automatic play", s.client(), 10, 0, 0);
    if (!s.wait_for_settlement(600)) {
      state.SkipWithError("no settlement within 600 s");
      return;
    }
    Sleep(3);  // the result board is drawn
    ReportMemory(state, "memory after a game without GL (MB)", s.client());
    // The result's sound has ended and the sound output has closed (30 s
    // after the last sound): the client rests.
    Sleep(32);
    ReportActivity(state, "result board up", s.client(), IdleSeconds(), kBoardIdleTargetPercent,
                   kBoardWakeupsTarget);
  }
}
BENCHMARK(BM_ClientThroughAGame)->Iterations(1)->Unit(benchmark::kSecond);

// Memory with the replay viewer on the sample replay.
void BM_ReplayViewer(benchmark::State& state) {
  for (auto _ : state) {
    Session s("replay");
    if (!s.failure().empty()) {
      state.SkipWithError(s.failure().c_str());
      return;
    }
    ReportStart(state, s, "replay on the screen (ms from start)");
    Sleep(Smoke() ? 1 : 5);
    ReportMemory(state, "memory with the replay viewer without GL (MB)", s.client());
  }
}
BENCHMARK(BM_ReplayViewer)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
