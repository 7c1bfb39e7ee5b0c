#include "platform/process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <condition_variable>  // brings the steady clock; <chrono> itself does not build with a GBK execution charset
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/command_line.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/gbk.h"
#include "platform/init.h"
#include "platform/journal.h"
#include "platform/layer_reset.h"
#include "platform/log.h"
#include "platform/spawn_attributes.h"
#include "platform/thread.h"

extern char** environ;

namespace plat {
namespace {

std::atomic<bool> g_allow_real{false};
std::atomic<Pid> g_next_fake_pid{0x40000000};

// How the children ended, until someone asks.
struct Ended {
  std::mutex mutex;
  std::condition_variable cv;
  std::map<Pid, int> codes;
};
Ended& ended() {
  static Ended* e = new Ended;  // reapers may outlive main
  return *e;
}

bool starts_for_real() { return !is_headless() || g_allow_real; }

// Each child gets a small thread that waits for it, so none is left a zombie
// and no one else's children are collected.  The reapers are threads of the
// program like any other: the platform's end tells them to stop (an event
// descriptor they watch beside the child's) and joins them; a child still
// running then is left to whoever reaps it once this process has gone.
struct Reapers {
  std::mutex mutex;
  std::vector<std::unique_ptr<Thread>> threads;
  int stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
};
Reapers& reapers() {
  static Reapers* r = new Reapers;  // never destroyed, as the record of the ended
  return *r;
}

// Waits until the child can be collected (true) or the reapers are told to
// stop (false).
bool await_child(Pid pid) {
  const int stop_fd = reapers().stop_fd;
  const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
  for (;;) {
    pollfd fds[2] = {{stop_fd, POLLIN, 0}, {pidfd, POLLIN, 0}};
    // Without a process descriptor (an older kernel), a look every 50 ms.
    const int n = ::poll(fds, pidfd >= 0 ? 2 : 1, pidfd >= 0 ? -1 : 50);
    if (n < 0 && errno == EINTR) continue;
    if (fds[0].revents & POLLIN) {
      if (pidfd >= 0) ::close(pidfd);
      return false;
    }
    if (pidfd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      ::close(pidfd);
      return true;
    }
    if (pidfd < 0) {
      siginfo_t info{};
      if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
        return true;
      if (errno == ECHILD) return true;
    }
  }
}

void reap(Pid pid) {
  auto thread = Thread::start("reaper", [pid]() -> uint32_t {
    if (!await_child(pid)) return 0;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::lock_guard lock(ended().mutex);
    ended().codes[pid] = code;
    ended().cv.notify_all();
    return 0;
  });
  std::lock_guard hold(reapers().mutex);
  std::erase_if(reapers().threads,
                [](const std::unique_ptr<Thread>& t) { return t->exit_code() && t->join_for(0); });
  if (thread) reapers().threads.push_back(std::move(thread));
}

void stop_reapers() {
  std::vector<std::unique_ptr<Thread>> threads;
  {
    std::lock_guard hold(reapers().mutex);
    threads.swap(reapers().threads);
  }
  if (threads.empty()) return;
  const uint64_t one = 1;
  ssize_t written = ::write(reapers().stop_fd, &one, sizeof one);
  (void)written;
  for (auto& t : threads) t->join();
  uint64_t count = 0;
  ssize_t read = ::read(reapers().stop_fd, &count, sizeof count);  // armed again
  (void)read;
}

std::optional<Pid> start(std::string_view exe, const std::vector<std::string>& args) {
  std::string exe_utf8 = gbk::to_utf8(exe);
  std::vector<std::string> utf8;
  utf8.reserve(args.size() + 1);
  utf8.push_back(exe_utf8);
  for (const std::string& a : args) utf8.push_back(gbk::to_utf8(a));
  std::vector<char*> argv;
  for (std::string& a : utf8) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const detail::ChildSpawnAttributes attr;
  pid_t pid = 0;
  bool search = exe_utf8.find('/') == std::string::npos;
  int rc = search
               ? posix_spawnp(&pid, exe_utf8.c_str(), &actions, attr.get(), argv.data(), environ)
               : posix_spawn(&pid, exe_utf8.c_str(), &actions, attr.get(), argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    log_line("cannot start %s: %s", exe_utf8.c_str(), std::strerror(rc));
    return std::nullopt;
  }
  reap(pid);
  return pid;
}

bool is_web_url(std::string_view s) {
  auto starts = [&](std::string_view prefix) {
    return s.size() > prefix.size() && gbk::starts_with_ascii_nocase(s, prefix);
  };
  if (!starts("http://") && !starts("https://")) return false;
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

void allow_real_processes(bool allow) { g_allow_real = allow; }

bool real_processes_allowed() { return starts_for_real(); }

namespace detail {
void reset_processes() {
  g_allow_real = false;
  stop_reapers();
}

ChildSpawnAttributes::ChildSpawnAttributes() {
  posix_spawnattr_init(&attr_);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr_, &none);
  // Inherited as ignored, a child's write to a closed pipe would fail where
  // it should end the writer ("cmd | head" in a script).
  sigset_t ignored_here;
  sigemptyset(&ignored_here);
  sigaddset(&ignored_here, SIGPIPE);
  sigaddset(&ignored_here, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attr_, &ignored_here);
  posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

ChildSpawnAttributes::~ChildSpawnAttributes() { posix_spawnattr_destroy(&attr_); }

void ChildSpawnAttributes::own_process_group() {
  short flags = 0;
  posix_spawnattr_getflags(&attr_, &flags);
  posix_spawnattr_setpgroup(&attr_, 0);
  posix_spawnattr_setflags(&attr_, short(flags | POSIX_SPAWN_SETPGROUP));
}
}  // namespace detail

std::optional<Pid> spawn(std::string_view exe, const std::vector<std::string>& args) {
  if (exe.empty()) {
    log_line("cannot start a program without a name");
    return std::nullopt;
  }
  if (!starts_for_real()) {
    JournalEntry entry;
    entry.kind = JournalKind::spawn;
    entry.text = std::string(exe);
    entry.detail = join_command_line(args);
    Journal::record(std::move(entry));
    return g_next_fake_pid++;
  }
  return start(exe, args);
}

bool open_with_default_handler(std::string_view target, uint32_t wait_ms) {
  bool url = is_web_url(target);
  if (!url && (target.empty() || !fs::is_directory(target))) {
    log_line("refused to open %.*s: neither a web address nor a folder",
             static_cast<int>(std::min<size_t>(target.size(), 200)), target.data());
    return false;
  }
  if (!starts_for_real()) {
    JournalEntry entry;
    entry.kind = JournalKind::open_url;
    entry.text = std::string(target);
    Journal::record(std::move(entry));
    return true;
  }
  // A folder is given in the program's own path form; the desktop's opener
  // takes the machine's path.
  std::string opened(target);
  if (!url)
    if (auto os_path = plat::resolve(target)) opened = std::move(*os_path);
  const std::optional<Pid> pid = start("xdg-open", {opened});
  if (!pid) return false;
  if (wait_ms == 0) return true;
  const std::optional<int> code = wait_for_exit(*pid, wait_ms);
  if (code && *code != 0) {
    log_line("the desktop's opener could not open %.*s (exit code %d)",
             static_cast<int>(std::min<size_t>(target.size(), 200)), target.data(), *code);
    return false;
  }
  return true;
}

std::optional<int> wait_for_exit(Pid pid, uint32_t ms) {
  std::unique_lock lock(ended().mutex);
  auto done = [&] { return ended().codes.count(pid) != 0; };
  if (!ended().cv.wait_for(lock, std::chrono::milliseconds(ms), done)) return std::nullopt;
  const int code = ended().codes[pid];
  ended().codes.erase(pid);
  return code;
}

bool relaunch_self(std::string_view tail) {
  return spawn(folders().program + folders().program_file, split_command_line(tail)).has_value();
}

}  // namespace plat
