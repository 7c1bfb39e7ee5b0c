// The client as a process of its own on the X server, ended from outside
// while it waits: with a native box up (the box "must be started from the
// hall", which the client shows for a command line of too few fields), at
// the connect wait with the wait window up (a server that accepts and never
// answers), and while its connect never completes (a server whose queue is
// full).  A terminate signal ends it through its own end, with code 0,
// taking the box's child with it; killed, it leaves no box behind.  With a
// helper that does not answer (its hall stopped at its start, its web host
// stopped under the shown page) a terminate signal ends it within a second
// of its own time, and the stopped web host and the engine's processes
// under it end with it; the stopped hall, told of the end all the same,
// ends with it once it runs again.  And the offline table's start with a
// skin whose optional pictures are all a hostile MNG file, against a clean
// skin's, in the client's own time.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/display/x_screen.h"
#include "tests/e2e_display/local_game_processes.h"
#include "tests/support/child_process.h"
#include "platform/file_system.h"
#include "table/game/game_wnd.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/pack_writer.h"
#include "tests/support/temp_folder.h"
#include "tools/table_skin/table_skin.h"

namespace program_end_display_test {

// Generous bounds for states to come on a loaded machine; none is waited out.
constexpr int kStateMs = 60000;
// How long the client's end may take after the signal.  The end itself is
// bounded by the program; this only catches a client that waits on (a box
// nobody answers, a connect that takes its whole time-out: 10 s before).
constexpr int kEndMs = 5000;

bool HaveDisplay() { return std::getenv("DISPLAY") != nullptr; }

void SleepMs(int ms) { ::usleep(useconds_t(ms) * 1000); }

// A process as /proc knows it: its state letter and its start time, so that
// a number used again by a new process is not taken for the old one.
struct ProcStat {
  char state = 0;
  unsigned long long start = 0;
};
std::optional<ProcStat> ReadStat(int pid) {
  const std::string text = test::read_text("/proc/" + std::to_string(pid) + "/stat");
  const size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(name_end + 2));
  ProcStat s;
  fields >> s.state;
  std::string skip;
  for (int field = 4; field < 22; ++field) fields >> skip;  // fields 4 to 21
  fields >> s.start;
  if (!fields) return std::nullopt;
  return s;
}

// A process that has not ended: a zombie waiting for its parent has.
class Process {
 public:
  Process() = default;
  explicit Process(int pid) : pid_(pid) {
    if (auto s = ReadStat(pid)) start_ = s->start;
  }
  int pid() const { return pid_; }
  bool Runs() const {
    if (pid_ <= 0) return false;
    const std::optional<ProcStat> s = ReadStat(pid_);
    return s && s->start == start_ && s->state != 'Z' && s->state != 'X';
  }
  // The children of its first thread, which starts the boxes.
  std::vector<int> Children() const {
    const std::string id = std::to_string(pid_);
    std::ifstream in("/proc/" + id + "/task/" + id + "/children");
    std::vector<int> out;
    for (int pid = 0; in >> pid;) out.push_back(pid);
    return out;
  }
  // Waits up to `ms` for it to end; the milliseconds it took, or -1.
  int64_t WaitForEnd(int ms) const {
    const int64_t start = test::NowMs();
    while (Runs()) {
      if (test::NowMs() - start > ms) return -1;
      SleepMs(2);
    }
    return test::NowMs() - start;
  }

 private:
  int pid_ = 0;
  unsigned long long start_ = 0;
};

// The client started by hand with `command_line` (none: the offline table),
// on folders of its own, and with `environment` ("NAME=value") besides.
class Client {
 public:
  explicit Client(const std::optional<std::string>& command_line,
                  const std::vector<std::string>& environment = {}) {
    for (const char* sub : {"config", "data", "bus"})
      std::filesystem::create_directories(folder_ / sub);
    // The leak checker would only report the display libraries' caches (see
    // LocalGameProcesses::StartClient).
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> argv = {"env", "TAVREL_CONFIG_DIR=" + (folder_ / "config"),
                                     "TAVREL_DATA_DIR=" + (folder_ / "data"),
                                     "TAVREL_BUS_DIR=" + (folder_ / "bus"),
                                     "ASAN_OPTIONS=" + std::string(asan ? asan : "") +
                                         (asan ? ":" : "") + "detect_leaks=0"};
    argv.insert(argv.end(), environment.begin(), environment.end());
    argv.push_back(TAVREL_CLIENT_PROGRAM);
    if (command_line) argv.push_back(*command_line);
    program_.emplace(argv, 120, /*with_errors=*/true);
    // `timeout` runs `env`, which becomes the client.
    for (int waited = 0; waited < kStateMs; waited += 5) {
      const std::vector<int> children = Process(program_->pid()).Children();
      if (!children.empty() && ReadStat(children.front())) {
        process_ = Process(children.front());
        break;
      }
      SleepMs(5);
    }
  }
  ~Client() {
    if (process_.Runs()) ::kill(process_.pid(), SIGKILL);
  }
  const Process& process() const { return process_; }
  // Its exit code once it ended (through `timeout`); -1 when it did not.
  int ExitCode() { return program_->stop(kStateMs); }
  // Its output (and errors) not read yet, up to its end.
  std::string Output() {
    std::string out;
    for (std::string line; !(line = program_->read_line(100)).empty();) out += line + "\n";
    return out;
  }
  // Waits up to `ms` for a line of its output (and errors) holding `text`.
  bool WaitForLine(const std::string& text, int ms) {
    for (const int64_t start = test::NowMs(); test::NowMs() - start < ms;)
      if (program_->read_line(ms).find(text) != std::string::npos) return true;
    return false;
  }

 private:
  test::TempFolder folder_;
  std::optional<test::ChildProcess> program_;
  Process process_;
};

// A terminate signal to the client, which ends through its own end (exit
// code 0) within `end_ms`.
void EndsOnTerminate(Client& client, int end_ms = kEndMs) {
  ASSERT_EQ(::kill(client.process().pid(), SIGTERM), 0);
  const int64_t took = client.process().WaitForEnd(end_ms);
  EXPECT_GE(took, 0) << "the client still runs " << end_ms << " ms after the signal";
  std::printf("the client ended %lld ms after the signal\n", static_cast<long long>(took));
  if (took >= 0) {
    EXPECT_EQ(client.ExitCode(), 0);
  }
}

// The client's box once its window shows: the child that draws it.
Process WaitForBox(const Client& client) {
  const std::string caption = reinterpret_cast<const char*>(u8"错误");
  for (int waited = 0; waited < kStateMs && client.process().Runs(); waited += 20) {
    const std::vector<int> children = client.process().Children();
    if (!children.empty() && test::AWindowNamedIsShown(caption)) return Process(children.front());
    SleepMs(20);
  }
  return Process();
}

// Too few fields for a hall command line.
constexpr const char* kNotFromTheHall = "a|b";

TEST(ProgramEndOnXvfb, AKilledClientLeavesNoBoxBehind) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
  Client client(kNotFromTheHall);
  const Process box = WaitForBox(client);
  ASSERT_TRUE(box.Runs()) << "the box did not come up";
  ASSERT_EQ(::kill(client.process().pid(), SIGKILL), 0);
  const bool ended = box.WaitForEnd(kStateMs) >= 0;
  EXPECT_TRUE(ended) << "the box's child " << box.pid() << " outlived the client";
  if (!ended) ::kill(box.pid(), SIGKILL);
  const std::string caption = reinterpret_cast<const char*>(u8"错误");
  for (int waited = 0; waited < kStateMs && test::AWindowNamedIsShown(caption); waited += 20)
    SleepMs(20);
  EXPECT_FALSE(test::AWindowNamedIsShown(caption)) << "the box is still on the screen";
}

TEST(ProgramEndOnXvfb, ATerminateSignalTakesTheBoxDownAndEndsTheClient) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
  Client client(kNotFromTheHall);
  const Process box = WaitForBox(client);
  ASSERT_TRUE(box.Runs()) << "the box did not come up";
  // Through its own end: nobody said yes to starting the hall.
  EndsOnTerminate(client);
  EXPECT_FALSE(box.Runs());
  if (box.Runs()) ::kill(box.pid(), SIGKILL);
}

// A listening socket on 127.0.0.1 that never answers.
class SilentServer {
 public:
  explicit SilentServer(int backlog) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(fd_, backlog) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
      return;
    port_ = ntohs(a.sin_port);
  }
  ~SilentServer() {
    for (int fd : accepted_) ::close(fd);
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }
  // True once a connection came and sent its first bytes (the client's hello).
  bool WaitForHello(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) return false;
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    accepted_.push_back(fd);
    pollfd q{fd, POLLIN, 0};
    char byte;
    return ::poll(&q, 1, ms) == 1 && ::recv(fd, &byte, 1, MSG_PEEK) == 1;
  }
  // Fills the listener's queue (of length 0) with a connection of the test's
  // own, so that the next one is never completed.
  bool FillQueue() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port_));
    if (fd < 0) return false;
    accepted_.push_back(fd);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> accepted_;
};

// A hall command line for user 10001 at table 1, chair 0, with no hall window.
std::string HallLine(int port) {
  return "1|127.0.0.1|0|0|0|10001|1|0|0|0|table|" + std::to_string(port) + "|0|0|0";
}

// True once a connection from this machine to `port` waits for the server's
// answer to its first packet (SYN_SENT in /proc/net/tcp).
bool AConnectWaits(int port) {
  std::ifstream in("/proc/net/tcp");
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, ":%04X", unsigned(port));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (remote.size() > 5 && remote.compare(remote.size() - 5, 5, wanted) == 0 && state == "02")
      return true;
  }
  return false;
}

TEST(ProgramEndOnXvfb, ATerminateSignalEndsTheClientAtTheConnectWait) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
  SilentServer server(16);
  ASSERT_GT(server.port(), 0);
  Client client(HallLine(server.port()));
  ASSERT_TRUE(server.WaitForHello(kStateMs)) << "the client did not connect";
  // The wait window shows "正在连接游戏服务器......" while the client waits
  // for the server's answer to its hello.
  const std::string display = std::getenv("DISPLAY");
  bool shown = false;
  for (int waited = 0; waited < kStateMs && !(shown = test::AWindowIsPainted(display));
       waited += 20)
    SleepMs(20);
  ASSERT_TRUE(shown) << "no wait window";
  ASSERT_TRUE(client.process().Runs());
  EndsOnTerminate(client);
}

TEST(ProgramEndOnXvfb, ATerminateSignalEndsTheClientWhoseConnectHangs) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
  SilentServer server(0);
  ASSERT_GT(server.port(), 0);
  ASSERT_TRUE(server.FillQueue());
  Client client(HallLine(server.port()));
  bool waits = false;
  for (int waited = 0; waited < kStateMs && !(waits = AConnectWaits(server.port())); waited += 10)
    SleepMs(10);
  ASSERT_TRUE(waits) << "the client's connect did not start";
  ASSERT_TRUE(client.process().Runs());
  EndsOnTerminate(client);
}

// The processes started by `pid`'s threads, and theirs, and so on.
std::vector<int> Descendants(int pid) {
  std::vector<int> out;
  DIR* tasks = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
  if (!tasks) return out;
  while (const dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + task->d_name + "/children");
    for (int child = 0; in >> child;) {
      out.push_back(child);
      for (int grandchild : Descendants(child)) out.push_back(grandchild);
    }
  }
  closedir(tasks);
  return out;
}

std::string CommandName(int pid) {
  std::string name = test::read_text("/proc/" + std::to_string(pid) + "/comm");
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// How long a client may take to end after a terminate signal, in its own
// time (test::ProcessClock): what it does then is a second's work at most.
// Built with a sanitizer, every step of it (freeing, the leak checker's
// books, the end of each thread) takes some times longer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int64_t kOwnEndMs = 3000;
#else
constexpr int64_t kOwnEndMs = 1000;
#endif

// A terminate signal to the client `pid`, which must end within kOwnEndMs of
// its own (its waits for a CPU on a loaded machine not counted).
void EndsWithinASecond(int pid) {
  test::ProcessClock clock(pid);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  for (const int64_t end = test::NowMs() + kStateMs; clock.Sample() && test::NowMs() < end;)
    ::usleep(2000);
  EXPECT_FALSE(clock.Sample()) << "the client still runs";
  const int64_t took = clock.ElapsedMs();
  std::printf("the client ended %lld ms after the signal\n", static_cast<long long>(took));
  EXPECT_LE(took, kOwnEndMs) << "the client ended " << took << " ms after the signal (and waited "
                        << clock.CpuWaitMs() << " ms more for a CPU)";
}

// The hall stopped before the client asks it anything: the client's
// questions to it (is its window there, the copy-data records) get no
// answer, and the signal does not wait for them (it waited 2 to 4 s).
TEST(ProgramEndOnXvfb, ATerminateSignalEndsTheClientWhoseHallIsStopped) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
  test::LocalGameProcesses game({"--seed", "3"});
  ASSERT_GT(game.port(), 0) << "the server did not start";
  ASSERT_TRUE(game.StartClient());
  ASSERT_EQ(::kill(game.hall_pid(), SIGSTOP), 0);
  // Connected and checked, the client shows its window and asks its hall
  // whether the hall's window is there (a question that waited 2 s).
  ASSERT_NE(game.ServerLine("connection 1: version check, answered", kStateMs), "");
  const std::string display = std::getenv("DISPLAY");
  bool shown = false;
  for (int waited = 0; waited < kStateMs && !(shown = test::AWindowIsPainted(display));
       waited += 20)
    SleepMs(20);
  ASSERT_TRUE(shown) << "the client's window did not show";
  EndsWithinASecond(game.client_pid());
  ::kill(game.hall_pid(), SIGCONT);
  EXPECT_NE(game.HallLine("status 2 code "), "") << "the hall was not told";
  EXPECT_EQ(game.HallLine("client exit "), "client exit 0");
}

// The X server goes in the middle of a game: the client cannot go on, and
// ends at once with the lost connection's code, the hall told (Xlib's own
// exit() ran the finalizers under the live threads and told nobody).
TEST(ProgramEndOnXvfb, AClientWhoseXServerGoesTellsTheHall) {
  if (!test::have_program("Xvfb")) GTEST_SKIP() << "no Xvfb";
  // A server of the test's own on the first free display it claims.
  test::ChildProcess x({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten",
                        "tcp", "-noreset", "-br"},
                       300);
  const std::string number = x.read_line(120000);
  ASSERT_FALSE(number.empty()) << "Xvfb named no display";
  const std::string display = ":" + number;
  struct Env {
    std::string name;
    std::optional<std::string> was;
    Env(std::string n, const char* value) : name(std::move(n)) {
      if (const char* v = std::getenv(name.c_str())) was = v;
      if (value) ::setenv(name.c_str(), value, 1);
      else ::unsetenv(name.c_str());
    }
    ~Env() {
      if (was) ::setenv(name.c_str(), was->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  };
  Env on_display("DISPLAY", display.c_str());
  Env no_cookie("XAUTHORITY", nullptr);  // the test's own server has no access control
  test::LocalGameProcesses game({"--seed", "3", "--auto-play", "0", "--auto-start", "--narrate"});
  ASSERT_GT(game.port(), 0) << "the server did not start";
  ASSERT_TRUE(game.StartClient());
  ASSERT_NE(game.ServerLine("game 1: the cards are dealt", kStateMs), "") << "no game began";
  bool shown = false;
  for (int waited = 0; waited < kStateMs && !(shown = test::AWindowIsPainted(display));
       waited += 20)
    SleepMs(20);
  ASSERT_TRUE(shown) << "the client's window did not show";
  x.stop(0);
  EXPECT_NE(game.HallLine("status 2 code "), "") << "the hall was not told";
  EXPECT_EQ(game.HallLine("client exit "), "client exit 1");
  EXPECT_NE(game.HallLine("the connection to the X server is lost"), "");
}

// A terminate signal at the start, while the client waits for the server's
// answer to its version check, its hall stopped: the client tells the hall
// that it ends without waiting for an answer that cannot come, and the
// hall, running again, ends with it at once (the record was not sent, and
// the hall waited 20 s for a client that starts again).
TEST(ProgramEndOnXvfb, ATerminateSignalAtTheStartLetsTheStoppedHallEndAtOnce) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
  test::LocalGameProcesses game({"--seed", "3", "--hold-reply", "201001:600000"});
  ASSERT_GT(game.port(), 0) << "the server did not start";
  ASSERT_TRUE(game.StartClient());
  ASSERT_NE(game.ServerLine("holding the reply to request 201001", kStateMs), "")
      << "the client did not ask for the version check";
  ASSERT_EQ(::kill(game.hall_pid(), SIGSTOP), 0);
  EndsWithinASecond(game.client_pid());
  test::ProcessClock hall(game.hall_pid());
  ASSERT_EQ(::kill(game.hall_pid(), SIGCONT), 0);
  EXPECT_NE(game.HallLine("status 2 code 0 "), "") << "the hall was not told";
  EXPECT_EQ(game.HallLine("client exit "), "client exit 0");
  for (const int64_t end = test::NowMs() + kStateMs; hall.Sample() && test::NowMs() < end;)
    ::usleep(2000);
  const int64_t took = hall.ElapsedMs();
  EXPECT_LE(took, 5000) << "the hall ended " << took << " ms after it ran again (and waited "
                        << hall.CpuWaitMs() << " ms more for a CPU)";
}

// The 资讯 page shown by the engine in its host; the host stopped.  The
// client's end drops the page, whose answer never comes (it waited 20 s);
// the host and the engine's processes under it do not outlive the client.
TEST(ProgramEndOnXvfb, ATerminateSignalEndsTheClientWhoseWebHostIsStopped) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
  const std::string program = TAVREL_CLIENT_PROGRAM;
  const std::string dir = program.substr(0, program.rfind('/') + 1);
  if (::access((dir + "tavrel_webkit.so").c_str(), R_OK) != 0 ||
      ::access((dir + "tavrel_web_host").c_str(), X_OK) != 0)
    GTEST_SKIP() << "built without the web engine";
  ::unsetenv("TAVREL_WEB_ENGINE");  // the engine beside the client
  ::unsetenv("TAVREL_WEB_HOST");
  test::LocalGameProcesses game({"--seed", "3"});
  ASSERT_GT(game.port(), 0) << "the server did not start";
  ASSERT_TRUE(game.StartClient());
  // The host, once the engine's own processes run under it (its web
  // process and its network process).
  int host = 0;
  std::vector<int> engine;
  for (int waited = 0; waited < 2 * kStateMs; waited += 20) {
    host = 0;
    for (int pid : Descendants(game.client_pid()))
      if (CommandName(pid) == "tavrel_web_host") host = pid;
    engine = host ? Descendants(host) : std::vector<int>{};
    if (engine.size() >= 2) break;
    SleepMs(20);
  }
  ASSERT_GT(host, 0) << "no web host started";
  ASSERT_GE(engine.size(), 2u) << "the engine's processes did not start";
  std::vector<Process> helpers{Process(host)};
  for (int pid : engine) helpers.emplace_back(pid);
  ASSERT_EQ(::kill(host, SIGSTOP), 0);
  EndsWithinASecond(game.client_pid());
  for (const Process& p : helpers) {
    const bool ended = p.WaitForEnd(kStateMs) >= 0;
    EXPECT_TRUE(ended) << "process " << p.pid() << " (" << CommandName(p.pid())
                       << ") outlived the client";
    if (!ended) ::kill(p.pid(), SIGKILL);
  }
  EXPECT_EQ(game.HallLine("client exit "), "client exit 0");
}

// The default skin with every picture the table can do without replaced by
// the file at `file` (below the source folder) as an `extension` file; the
// number replaced.
int InstallSkinWithOptionalPicturesAs(const std::string& program_folder, const std::string& file,
                                      const char* extension) {
  EXPECT_TRUE(test::InstallDefaultSkin(program_folder));
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  EXPECT_NE(source, nullptr);
  if (!source) return 0;
  const std::string bad = test::read_text(std::string(source) + "/" + file);
  EXPECT_FALSE(bad.empty()) << file;
  auto needed = [](const char* name) {
    for (const std::span<const char* const> list :
         {std::span<const char* const>(kFramePictures), std::span<const char* const>(kTablePictures)})
      for (const char* n : list)
        if (std::string(n) == name) return true;
    return false;
  };
  SkinPainter painter;
  int replaced = 0;
  for (const auto& [pack, path] : {std::pair{SkinPack::frame, "skins/frame.wzr"},
                                   std::pair{SkinPack::common, "skins/common.wzr"}}) {
    test::PackWriter writer;
    for (const SkinRow& row : SkinPictures()) {
      if (row.pack != pack) continue;
      const std::string name = std::string(row.name) + ".imge";
      if (!needed(row.name)) {
        writer.add(name, extension, bad);
        ++replaced;
        continue;
      }
      const std::vector<uint8_t> picture = EncodeSkinPicture(painter.Paint(row));
      writer.add(name, ".pps",
                 std::string_view(reinterpret_cast<const char*>(picture.data()), picture.size()));
    }
    if (pack == SkinPack::common) writer.add(kEmoticonIndexResource, ".txt", EmoticonIndexText());
    const std::vector<uint8_t> built = writer.build();
    EXPECT_TRUE(plat::fs::write_file_atomic(program_folder + path,
                                            std::string(built.begin(), built.end())));
  }
  return replaced;
}

// A 164-byte metafile whose bitmap record asks libwmf for 12 GiB (a second
// and more of its time each, before the bitmap was checked first).
void InstallSkinOfMetafileBombs(const std::string& program_folder) {
  EXPECT_GT(InstallSkinWithOptionalPicturesAs(
                program_folder, "fuzz/corpus/image_wmf/pattern_brush_without_bitmap.wmf", ".wmf"),
            100);
}

// Every picture the offline table draws at start but its own is such a
// metafile: each is refused at once, so a terminate signal that comes while
// the client reads them (at its first refusal) ends it within a second (it
// came a minute and more late).
TEST(ProgramEndOnXvfb, ATerminateSignalDuringAStartOfBadPicturesEndsTheClientAtOnce) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
  test::TempFolder program;
  InstallSkinOfMetafileBombs(program.path());
  if (HasFailure()) return;
  Client client(std::nullopt, {"TAVREL_PROGRAM_DIR=" + program.path()});
  ASSERT_TRUE(client.WaitForLine("WMF picture refused", kStateMs))
      << "the client read no picture of the skin";
  ASSERT_TRUE(client.process().Runs());
  // Within a second of the client's own time, through its own end.
  EndsWithinASecond(client.process().pid());
  EXPECT_EQ(client.ExitCode(), 0);
}

// The offline table's start: from the client's start until its window shows
// its first picture (a window is black until then), in the client's own
// time (test::ProcessClock: less its main thread's waits for a CPU).  The
// client is ended by a terminate signal, and its window gone, before this
// returns.  -1 when no picture came.  A client that could not open the
// display at all (the test's own X server, busy on a loaded machine, now
// and then refuses a connection) is started again, twice at most.
int64_t OwnTimeUntilTheTableShows(const std::string& program_folder) {
  const std::string display = std::getenv("DISPLAY");
  for (int tries = 0; tries < 3; ++tries) {
    Client client(std::nullopt, {"TAVREL_PROGRAM_DIR=" + program_folder});
    test::ProcessClock clock(client.process().pid());
    int64_t shown = -1;
    bool ended = false;
    for (const int64_t end = test::NowMs() + kStateMs; shown < 0 && test::NowMs() < end;) {
      if (!(ended = !clock.Sample()) && test::AWindowIsPainted(display))
        shown = clock.ElapsedMs();
      else if (ended)
        break;
      else
        SleepMs(50);  // each look is a connection of its own to the server
    }
    if (ended) {
      const std::string output = client.Output();
      std::printf("the client ended before its table showed:\n%s", output.c_str());
      if (output.find("the display cannot be opened") != std::string::npos) continue;
      ADD_FAILURE() << "the client ended before its table showed";
      return -1;
    }
    if (client.process().Runs()) EndsOnTerminate(client);
    for (const int64_t end = test::NowMs() + kStateMs;
         test::AWindowIsPainted(display) && test::NowMs() < end;)
      SleepMs(50);
    return shown;
  }
  ADD_FAILURE() << "the client could not open the display three times";
  return -1;
}

// Every picture the offline table can do without is the 110-byte MNG file
// that libmng took seconds to refuse: the table shows within a second of
// the client's own time of a start with the clean skin (it took minutes).
// The clean start is taken before and after, the faster of the two counted.
TEST(ProgramEndOnXvfb, ATableOfHostileOptionalPicturesShowsAsSoonAsAClean) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
  test::TempFolder clean, hostile;
  ASSERT_TRUE(test::InstallDefaultSkin(clean.path()));
  ASSERT_GT(InstallSkinWithOptionalPicturesAs(
                hostile.path(), "fuzz/corpus/image_mng/huge_frame_with_a_cut_delta_picture.mng",
                ".mng"),
            100);
  const int64_t clean_before = OwnTimeUntilTheTableShows(clean.path());
  const int64_t with_hostile = OwnTimeUntilTheTableShows(hostile.path());
  const int64_t clean_after = OwnTimeUntilTheTableShows(clean.path());
  std::printf("the table showed after %lld ms with the clean skin (then %lld ms), %lld ms with the "
              "hostile pictures\n",
              static_cast<long long>(clean_before), static_cast<long long>(clean_after),
              static_cast<long long>(with_hostile));
  ASSERT_GE(clean_before, 0) << "the clean skin's table did not show";
  ASSERT_GE(clean_after, 0) << "the clean skin's table did not show";
  ASSERT_GE(with_hostile, 0) << "the table of hostile pictures did not show";
  EXPECT_LT(with_hostile, std::min(clean_before, clean_after) + 1000);
}

}  // namespace program_end_display_test
