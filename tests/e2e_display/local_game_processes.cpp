#include "tests/e2e_display/local_game_processes.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/e2e_display/table_picture.h"

namespace test {
namespace {

// Sets `name` to `value` for the programs started until the object goes.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

namespace {

// Field `index` (from 0) of /proc/<pid>/schedstat: time on a CPU, time
// waiting for one (nanoseconds), time slices; -1 when it cannot be read.
int64_t SchedStat(int pid, int index) {
  std::istringstream in(read_text("/proc/" + std::to_string(pid) + "/schedstat"));
  int64_t value = -1;
  for (int i = 0; i <= index; ++i)
    if (!(in >> value)) return -1;
  return value;
}

// True while process `pid` runs (not yet ended: neither a zombie nor gone).
bool Runs(int pid) {
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  const size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && name_end + 2 < stat.size() &&
         stat[name_end + 2] != 'Z' && stat[name_end + 2] != 'X';
}

}  // namespace

ProcessClock::ProcessClock(int pid) : pid_(pid), start_ms_(NowMs()) {
  first_ns_ = waited_ns_ = std::max<int64_t>(SchedStat(pid, 1), 0);
}

bool ProcessClock::Sample() {
  if (end_ms_ >= 0) return false;
  const int64_t waited = SchedStat(pid_, 1);
  if (waited < 0 || !Runs(pid_)) {
    end_ms_ = NowMs();
    return false;
  }
  waited_ns_ = std::max(waited_ns_, waited);
  return true;
}

int64_t ProcessClock::ElapsedMs() const {
  return (end_ms_ >= 0 ? end_ms_ : NowMs()) - start_ms_ - CpuWaitMs();
}

namespace {

// The last `count` lines of `lines`, each with `prefix`.
void PrintTail(const std::string& title, const std::vector<std::string>& lines, size_t count) {
  std::fprintf(stderr, "---- %s (last %zu of %zu lines)\n", title.c_str(),
               std::min(count, lines.size()), lines.size());
  for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
    std::fprintf(stderr, "  %s\n", lines[i].c_str());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What the build put beside the client that the client reads from its
// program folder or starts from it: itself (a relaunch starts the program
// folder's copy), the web engine's module and host, the skins, the hall's
// pictures and the sample replays.
constexpr const char* kBesideTheClient[] = {"tavrel_webkit.so", "tavrel_web_host", "skins",
                                           "hall", "replays"};

// A program folder of the client's own at `folder`: a link to each of them.
void MakeProgramFolder(const std::filesystem::path& folder) {
  const std::filesystem::path client = TAVREL_CLIENT_PROGRAM;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::filesystem::create_symlink(client, folder / client.filename(), error);
  for (const char* name : kBesideTheClient) {
    const std::filesystem::path built = client.parent_path() / name;
    if (std::filesystem::exists(built, error))
      std::filesystem::create_symlink(built, folder / name, error);
  }
}

}  // namespace

LocalGameProcesses::LocalGameProcesses(const std::vector<std::string>& server_options,
                                       const std::string& table)
{
  MakeProgramFolder(program_folder());
  // A client whose stand-in dies comes to the test, which can then wait for it.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  std::vector<std::string> argv = {TAVREL_SERVER_PROGRAM};
  if (!table.empty()) {
    table_file_ = folder_ / "table.txt";
    write_text(table_file_, table);
    argv.insert(argv.end(), {"--table", table_file_});
  }
  argv.insert(argv.end(), server_options.begin(), server_options.end());
  server_ = std::make_unique<ChildProcess>(argv, 600, true);
  const std::string line = ServerLine("port ");
  if (line.rfind("port ", 0) == 0) port_ = std::atoi(line.c_str() + 5);
}


// A failed test explains itself: the tails of the server's and the stand-in's
// output (the client's own output is the stand-in's), of the logs the client
// wrote in its program folder and the session's folder, and the X screen as
// it stands, kept as a screenshot.
void LocalGameProcesses::ReportFailure() const {
  PrintTail("the game server's output", server_lines_, 40);
  PrintTail("the hall stand-in's and the client's output", hall_lines_, 40);
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path(), error))
    if (entry.path().extension() == ".log") PrintTail(entry.path(), Lines(read_text(entry.path())), 40);
  if (const char* display = std::getenv("DISPLAY"); display && *display) {
    int width = 1280, height = 1024;
    if (const char* screen = std::getenv("TAVREL_E2E_SCREEN"))
      std::sscanf(screen, "%dx%d", &width, &height);
    const std::string name = std::string("failed_") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             ".png";
    const std::string kept = KeepScreenshot(name, ReadXArea(width, height, 0, 0, width, height));
    std::fprintf(stderr, "---- the screen: %s\n", kept.empty() ? "(not kept)" : kept.c_str());
  }
}

LocalGameProcesses::~LocalGameProcesses() {
  if (::testing::Test::HasFailure()) ReportFailure();
  if (client_pid_ > 0 && !client_reaped_) {
    ::kill(client_pid_, SIGKILL);
    ::waitpid(client_pid_, nullptr, WNOHANG);  // when it came to the test
  }
  // Every client the stand-in started since (a client that starts again
  // after a drop is a new process): none outlives the test.
  if (hall_pid_ > 0) {
    std::ifstream children("/proc/" + std::to_string(hall_pid_) + "/task/" +
                           std::to_string(hall_pid_) + "/children");
    for (int pid = 0; children >> pid;) ::kill(pid, SIGKILL);
  }
  if (hall_) hall_->stop(5000);  // it ends with its client
  if (server_) server_->stop(0);
}

bool LocalGameProcesses::StartClient(const std::vector<std::string>& hall_options) {
  if (port_ <= 0) return false;
  // The client's display libraries keep caches for the life of the process
  // and are unloaded at its end, so the leak checker could only report them
  // without names; the client's own code is leak-checked by the unit tests.
  const char* asan = std::getenv("ASAN_OPTIONS");
  ScopedEnv no_leak_check("ASAN_OPTIONS",
                          std::string(asan ? asan : "") + (asan ? ":" : "") + "detect_leaks=0");
  // The hall bus of this game alone: the client finds its hall by the hall
  // window's class, and the stand-ins of tests running beside this one
  // publish the same class.
  ScopedEnv own_bus("TAVREL_BUS_DIR", folder_ / "bus/");
  // The program folder of this game alone: the stand-in names the session's
  // pages in the client's program ini there, and the client keeps its
  // settings and logs there.
  ScopedEnv own_program("TAVREL_PROGRAM_DIR", program_folder());
  const std::string client =
      program_folder() + std::filesystem::path(TAVREL_CLIENT_PROGRAM).filename().string();
  std::vector<std::string> argv{TAVREL_HALL_PROGRAM, "--session", "--port", std::to_string(port_),
                                "--folder", folder_ / "session/", "--client", client};
  if (!table_file_.empty()) argv.insert(argv.end(), {"--table", table_file_});
  argv.insert(argv.end(), hall_options.begin(), hall_options.end());
  hall_ = std::make_unique<ChildProcess>(argv, 600, true);
  const std::string spawned = HallLine("spawned ");
  if (spawned.rfind("spawned ", 0) != 0) return false;
  client_pid_ = std::atoi(spawned.c_str() + 8);
  hall_pid_ = parent_of(client_pid_);
  return client_pid_ > 0 && hall_pid_ > 0;
}

std::string LocalGameProcesses::Find(ChildProcess& process, std::vector<std::string>& lines,
                            const std::string& text, int ms) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return line;
  const int64_t end = NowMs() + ms;
  for (int64_t left = ms; left > 0; left = end - NowMs()) {
    std::string line = process.read_line(int(left));
    if (line.empty()) {  // an empty line, the time up, or the output ended
      ::usleep(2000);
      continue;
    }
    lines.push_back(line);
    if (line.find(text) != std::string::npos) return line;
  }
  return "";
}

std::string LocalGameProcesses::ServerLine(const std::string& text, int ms) {
  return server_ ? Find(*server_, server_lines_, text, ms) : "";
}

std::string LocalGameProcesses::HallLine(const std::string& text, int ms) {
  return hall_ ? Find(*hall_, hall_lines_, text, ms) : "";
}

std::optional<int> LocalGameProcesses::WaitForOrphanedClient(int ms, ProcessClock* clock) {
  if (client_pid_ <= 0 || client_reaped_) return std::nullopt;
  const int64_t end = NowMs() + ms;
  for (;;) {
    if (clock) clock->Sample();
    int status = 0;
    // ECHILD until the stand-in's end has handed the client to the test.
    if (::waitpid(client_pid_, &status, WNOHANG) == client_pid_) {
      client_reaped_ = true;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (NowMs() >= end) return std::nullopt;
    ::usleep(5000);
  }
}

}  // namespace test
