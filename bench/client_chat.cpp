// What the chat and the table's small animations cost the real client: the
// client (build/tavrel) at a table of the local game server, started by the
// hall stand-in, on an X server of the benchmark's own (Xvfb), with SDL's
// dummy sound driver; its socket and communication threads, its window and
// its presents are the program's own.  Protocol clients of the same server
// (the five other chairs and 63 onlookers) are the senders.  Targets,
// printed beside each figure:
//   - a received chat line: at most 0.5 ms of the client's CPU (the time
//     on a processor of every thread of the process, while 2,000 plain
//     lines from the 68 senders arrive at 33 a second, over the lines the
//     table received); the main thread's wake-ups (voluntary context
//     switches) a line are printed beside it, and the line's cost without
//     the still screen's share (its rate measured just before);
//   - 300 lines with animated faces (emoticons) received, the last of them
//     in the chat's view: at most 1 % of a core, and no more wake-ups of the
//     main thread a second than the faces' frame rate (10 a second) and the
//     still screen's own;
//   - the 托管中 mark before a game (the server plays the client's chair):
//     at most 0.4 % of a core, its wake-ups printed beside it.
// With TAVREL_BENCH_BEFORE naming another build folder (or the client
// program in it), every scenario also runs that build's client, with that
// build's own game server and hall stand-in (an older client may not read
// what a newer hall sends it), and prints the ratio new/old beside the
// figure (the targets: a line at most 0.3 of before, the animations at most
// 0.3).  The machine's load is printed with every figure.  Without Xvfb or
// the programs it says so and measures nothing.
//
// TAVREL_BENCH_LINES sets the plain lines (default 2000); TAVREL_BENCH_IDLE_S
// the samples of the animations (default 20 s); TAVREL_BENCH_SMOKE (set by
// ctest's smoke run) keeps every scenario short.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "panels/emoticon_code_table.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/game_server/server_client.h"
#include "tools/game_server/request_handler.h"
#include "tools/game_server/request_table.h"
#include "tools/game_server/server_table.h"
#include "tools/game_server/table_description.h"

namespace {

namespace gs = game_server;

constexpr double kLineTargetMs = 0.5;
constexpr double kFacesTargetPercent = 1.0;
constexpr double kFaceFramesPerSecond = 10.0;
constexpr double kMarkTargetPercent = 0.4;
constexpr double kRatioTarget = 0.3;
constexpr double kLinesPerSecond = 33.0;
constexpr int kLookers = 63;
constexpr int kFaceLines = 300;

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

// CPU seconds of a process so far: the time on a processor of each of its
// threads, in nanoseconds (/proc's tick counts are 10 ms coarse, a tenth of
// the mark's whole second).
double CpuSeconds(int pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (!dir) return 0;
  double ns = 0;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
    double on_cpu = 0;
    if (in >> on_cpu) ns += on_cpu;
  }
  ::closedir(dir);
  return ns / 1e9;
}

// The main thread's wake-ups so far: the times it slept and was woken.
double MainThreadWakeups(int pid) {
  const std::string p = std::to_string(pid);
  std::ifstream in("/proc/" + p + "/task/" + p + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atof(line.c_str() + 24);
  return 0;
}

// The client's CPU and main-thread wake-ups from a start to now.
struct Meter {
  explicit Meter(int pid)
      : pid_(pid), cpu0_(CpuSeconds(pid)), wakeups0_(MainThreadWakeups(pid)), t0_(Now()) {}
  double cpu_ms() const { return 1000.0 * (CpuSeconds(pid_) - cpu0_); }
  double wakeups() const { return MainThreadWakeups(pid_) - wakeups0_; }
  double seconds() const { return Now() - t0_; }

 private:
  int pid_;
  double cpu0_, wakeups0_, t0_;
};

// CPU share and main-thread wake-ups a second over `seconds`.
struct Rate {
  double percent = 0;
  double wakeups = 0;
};
Rate Sample(int pid, double seconds) {
  const Meter m(pid);
  Sleep(seconds);
  return {m.cpu_ms() / 10.0 / m.seconds(), m.wakeups() / m.seconds()};
}

// An X server, the game server (five chairs besides the client's and 63
// onlookers) and the hall stand-in with the client it starts; the programs
// end with the object.
// The programs of one build: its client, game server and hall stand-in.
struct Build {
  const char* label;
  std::string client, server, hall;
};

class Session {
 public:
  Session(const Build& build, const std::vector<std::string>& server_options) {
    for (const std::string* program : {&build.client, &build.server, &build.hall})
      if (::access(program->c_str(), X_OK) != 0) {
        why_ = "no program " + *program;
        return;
      }
    if (!test::have_program("Xvfb")) {
      why_ = "no Xvfb";
      return;
    }
    xvfb_ = std::make_unique<test::ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp", "-br"},
        1800, false);
    const std::string display = xvfb_->read_line(20000);
    if (display.empty()) {
      why_ = "Xvfb did not start";
      return;
    }
    {
      std::ofstream table(table_file());
      for (int i = 0; i < kLookers; ++i)
        table << "looker " << (20001 + i) << " " << (i % 6) << " looker " << i << "\n";
    }
    ::setenv("DISPLAY", (":" + display).c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    ::setenv("TAVREL_BUS_DIR", (dir_ / "bus").c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<std::string> server = {build.server, "--seed", "1", "--table",
                                       table_file()};
    server.insert(server.end(), server_options.begin(), server_options.end());
    {
      // The server's log of every line and connection goes nowhere.
      const int errors = ::dup(2), nothing = ::open("/dev/null", O_WRONLY);
      ::dup2(nothing, 2);
      server_ = std::make_unique<test::ChildProcess>(server, 1800, false);
      ::dup2(errors, 2);
      ::close(errors);
      ::close(nothing);
    }
    const std::string port = server_->read_line(20000);
    if (port.rfind("port ", 0) != 0) {
      why_ = "the game server did not start";
      return;
    }
    port_ = uint16_t(std::atoi(port.c_str() + 5));
    hall_ = std::make_unique<test::ChildProcess>(
        std::vector<std::string>{build.hall, "--session", "--port", port.substr(5),
                                 "--table", table_file(), "--client", build.client,
                                 "--folder", dir_ / "session"},
        1800, true);
    for (std::string line; client_ == 0;) {
      line = hall_->read_line(20000);
      if (line.empty()) break;
      if (line.rfind("spawned ", 0) == 0) client_ = std::atoi(line.c_str() + 8);
    }
    if (client_ == 0) why_ = "the client did not start";
  }
  ~Session() {
    senders_.clear();
    if (Alive(client_)) ::kill(client_, SIGTERM);
    for (int i = 0; i < 100 && Alive(client_); ++i) Sleep(0.05);
    hall_.reset();
    server_.reset();
    xvfb_.reset();
    for (const char* name :
         {"DISPLAY", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TAVREL_BUS_DIR", "SDL_AUDIODRIVER"})
      ::unsetenv(name);
  }

  const std::string& failure() const { return why_; }
  int client() const { return client_; }

  // The five other chairs and the onlookers, entered.
  bool seat_senders() {
    const gs::TableDescription table = gs::DefaultTableDescription();
    for (int i = 0; i < 5 + kLookers; ++i) {
      const bool looker = i >= 5;
      const int32_t user = looker ? 20001 + (i - 5) : table.seats[size_t(i + 1)].userId;
      const int chair = looker ? (i - 5) % 6 : i + 1;
      auto c = std::make_unique<test::ServerClient>();
      if (!c->Connect(port_) || !c->Request(gs::kRequestVersion, {})) return false;
      auto r = c->Request(gs::kRequestEnter,
                          test::ServerClient::EnterRecord(user, 1001, 1, chair, looker));
      if (!r || r->code == gs::kEnterFailed) return false;
      senders_.push_back({std::move(c), user, chair});
    }
    return true;
  }

  // Sends `lines` chat lines round the senders at kLinesPerSecond, each
  // made by `text` from its number; answers how many the table received
  // (counted by the last onlooker, which sees every line).
  int send_lines(int lines, const std::function<std::string(int)>& text) {
    Sender& counter = senders_.back();
    int seen = 0;
    auto drain = [&](Sender& s, int ms) {
      while (auto n = s.client->Next(ms))
        if (&s == &counter && n->id == gs::kNoticeChat) ++seen;
    };
    const double start = Now();
    for (int i = 0; i < lines; ++i) {
      for (double due = start + i / kLinesPerSecond; Now() < due;) drain(counter, 1);
      Sender& s = senders_[size_t(i) % senders_.size()];
      gs::Bytes chat(128, 0);
      gs::SetBodyWord(chat, 0, s.user);
      gs::SetBodyWord(chat, 1, 1001);
      gs::SetBodyWord(chat, 2, 1);
      gs::SetBodyWord(chat, 3, s.chair);
      const std::string words = text(i).substr(0, 79);
      std::memcpy(chat.data() + 48, words.data(), words.size());
      s.client->Send(gs::kRequestChat, chat);
      if (&s != &counter) drain(s, 1);
    }
    for (double quiet = Now() + 3; seen < lines && Now() < quiet;) {
      const int before = seen;
      drain(counter, 50);
      if (seen != before) quiet = Now() + 3;
    }
    return seen;
  }

 private:
  struct Sender {
    std::unique_ptr<test::ServerClient> client;
    int32_t user;
    int chair;
  };
  std::string table_file() const { return dir_ / "table.txt"; }

  test::TempFolder dir_;
  std::unique_ptr<test::ChildProcess> xvfb_, server_, hall_;
  std::vector<Sender> senders_;
  uint16_t port_ = 0;
  int client_ = 0;
  std::string why_;
};

// The builds measured: this one, and the one named by TAVREL_BENCH_BEFORE
// (a build folder, or the client program at its top) when set.
std::vector<Build> Builds() {
  std::vector<Build> out = {
      {"now", TAVREL_CLIENT_PROGRAM, TAVREL_SERVER_PROGRAM, TAVREL_HALL_PROGRAM}};
  if (const char* before = std::getenv("TAVREL_BENCH_BEFORE"); before && *before) {
    std::string folder = before;
    struct stat st {};
    if (::stat(before, &st) == 0 && !S_ISDIR(st.st_mode))
      folder = folder.substr(0, folder.find_last_of('/') + 1);
    if (folder.empty()) folder = ".";
    if (folder.back() != '/') folder += '/';
    out.push_back({"before", folder + "tavrel", folder + "tools/game_server/tavrel_server",
                   folder + "tools/tavrel_hall"});
  }
  return out;
}

void Report(benchmark::State& state, const std::string& what, double value, const char* unit,
            double target, const std::string& extra = "") {
  std::printf("%-48s %8.3f %-3s (target <= %g %s) %s%s  load %s\n", what.c_str(), value, unit,
              target, unit, value <= target ? "meets" : "MISSES", extra.c_str(), Load().c_str());
  state.counters[what] = value;
}

void Print(const std::string& what, double value, const char* unit, const std::string& extra = "") {
  std::printf("%-48s %8.3f %-3s %s  load %s\n", what.c_str(), value, unit, extra.c_str(),
              Load().c_str());
}

void ReportRatio(benchmark::State& state, const std::string& what, double now, double before) {
  if (before <= 0) return;
  Report(state, what + " now/before", now / before, "", kRatioTarget,
         " [now " + std::to_string(now) + ", before " + std::to_string(before) + "]");
}

// Waits while the client enters, its side bar's page loads and the table
// settles.
void Settle() { Sleep(Smoke() ? 3 : 10); }

int PlainLines() {
  if (Smoke()) return 30;
  const char* env = std::getenv("TAVREL_BENCH_LINES");
  return env ? std::max(1, std::atoi(env)) : 2000;
}

double SampleSeconds() {
  const char* env = std::getenv("TAVREL_BENCH_IDLE_S");
  return Smoke() ? 2 : env ? std::atof(env) : 20;
}

// A received plain line: the client's CPU over the lines the table received.
void BM_ReceivedChatLine(benchmark::State& state) {
  for (auto _ : state) {
    double figure[2] = {0, 0};
    int k = 0;
    for (const Build& c : Builds()) {
      Session s(c, {});
      if (!s.failure().empty()) {
        state.SkipWithError(s.failure().c_str());
        return;
      }
      if (!s.seat_senders()) {
        state.SkipWithError("the senders could not enter");
        return;
      }
      Settle();
      const Rate still = Sample(s.client(), Smoke() ? 1 : 5);
      const Meter m(s.client());
      const int lines = s.send_lines(PlainLines(), [](int i) {
        return "line " + std::to_string(i) + " of the chat flood, some words to wrap";
      });
      Sleep(0.5);  // the last line drawn
      const double cpu = m.cpu_ms(), wakeups = m.wakeups(), seconds = m.seconds();
      if (lines == 0) {
        state.SkipWithError("no line reached the table");
        return;
      }
      const double per_line = cpu / lines;
      char extra[200];
      std::snprintf(extra, sizeof extra,
                    " [%d lines in %.1f s; %.2f wake-ups a line; without the still screen's "
                    "%.2f %%: %.3f ms]",
                    lines, seconds, wakeups / lines, still.percent,
                    (cpu - still.percent * 10.0 * seconds) / lines);
      Report(state, std::string("received line, ") + c.label + " (ms of CPU)", per_line, "ms",
             kLineTargetMs, extra);
      Print(std::string("still screen, ") + c.label + " (% of a core)", still.percent, "%",
            " [" + std::to_string(still.wakeups) + " wake-ups/s]");
      figure[k++] = per_line;
    }
    ReportRatio(state, "received line", figure[0], figure[1]);
  }
}
BENCHMARK(BM_ReceivedChatLine)->Iterations(1)->Unit(benchmark::kSecond);

// Animated faces in the chat's view after 300 lines with faces.
void BM_AnimatedFacesInView(benchmark::State& state) {
  for (auto _ : state) {
    double figure[2] = {0, 0};
    int k = 0;
    for (const Build& c : Builds()) {
      Session s(c, {});
      if (!s.failure().empty()) {
        state.SkipWithError(s.failure().c_str());
        return;
      }
      if (!s.seat_senders()) {
        state.SkipWithError("the senders could not enter");
        return;
      }
      Settle();
      const Rate still = Sample(s.client(), Smoke() ? 1 : 5);
      const int lines = s.send_lines(Smoke() ? 20 : kFaceLines, [](int i) {
        return std::string("face ") + EmoticonCodeTable[size_t(i) % EMOTICON_CODE_COUNT];
      });
      Sleep(1);
      const Rate faces = Sample(s.client(), SampleSeconds());
      char extra[160];
      std::snprintf(extra, sizeof extra, " [%d lines; still screen %.2f %%, %.1f wake-ups/s]",
                    lines, still.percent, still.wakeups);
      const std::string what = std::string("animated faces in view, ") + c.label;
      Report(state, what + " (% of a core)", faces.percent, "%", kFacesTargetPercent, extra);
      Report(state, what + " (wake-ups/s)", faces.wakeups, "/s",
             kFaceFramesPerSecond + still.wakeups, " [main thread]");
      figure[k++] = faces.percent;
    }
    ReportRatio(state, "animated faces in view", figure[0], figure[1]);
  }
}
BENCHMARK(BM_AnimatedFacesInView)->Iterations(1)->Unit(benchmark::kSecond);

// The 托管中 mark before a game: the server plays the client's chair.
void BM_AutoPlayMark(benchmark::State& state) {
  for (auto _ : state) {
    double figure[2] = {0, 0};
    int k = 0;
    for (const Build& c : Builds()) {
      Session s(c, {"--auto-play", "0"});
      if (!s.failure().empty()) {
        state.SkipWithError(s.failure().c_str());
        return;
      }
      Settle();
      const Rate mark = Sample(s.client(), SampleSeconds());
      const std::string what = std::string("auto-play mark, ") + c.label;
      Report(state, what + " (% of a core)", mark.percent, "%", kMarkTargetPercent,
             " [" + std::to_string(mark.wakeups) + " wake-ups/s of the main thread]");
      figure[k++] = mark.percent;
    }
    ReportRatio(state, "auto-play mark", figure[0], figure[1]);
  }
}
BENCHMARK(BM_AutoPlayMark)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
