#include "platform/process.h"

#include <poll.h>
#include <pthread.h>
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
#include <functional>
#include <condition_variable>  // brings the steady clock; <chrono> itself does not build with a GBK execution charset
#include <map>
#include <set>
#include <mutex>
#include <thread>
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
#include "platform/terminate_signal.h"

extern char** environ;

namespace plat {
namespace {

std::atomic<bool> g_allow_real{false};
std::atomic<bool> g_no_pidfd{false};  // tests: a child cannot be watched through a pidfd
// How often the reaper looks for the end of a child it has no pidfd for.
constexpr int kUnwatchedTurnMs = 100;
std::atomic<Pid> g_next_fake_pid{0x40000000};

// The process reaper: one thread that waits for every child this process
// started (each through a pidfd; one that has none is looked at every
// kUnwatchedTurnMs) and collects it, so none is left a zombie
// and no one else's children are collected.  How the children ended is kept
// until someone asks; a watch is told at once.  The thread starts with the
// first child and is stopped and joined by shutdown(); the children still
// running then are watched again by the next start's thread.
struct Reaper {
  std::mutex mutex;
  std::condition_variable cv;  // a child ended; a watch's notice ran
  std::map<Pid, int> codes;    // ended, not asked for yet
  std::map<Pid, int> running;  // the pidfd of each child still running
  std::set<Pid> unwatched;     // children running with no pidfd: looked at in turns
  struct Watch {
    Pid pid;
    std::function<void(int)> ended;
  };
  std::map<uint64_t, Watch> watches;
  uint64_t next_watch = 1;
  std::set<uint64_t> notifying;  // watches whose notices are due or run now
  std::thread::id reaper_id;
  std::thread thread;
  int wake = -1;  // eventfd: a new child, or stop
  bool stopping = false;
};
Reaper& reaper() {
  static Reaper* r = new Reaper;  // a watch may go during static destruction
  return *r;
}

void wake_reaper(Reaper& r) {
  const uint64_t one = 1;
  if (r.wake >= 0) (void)!::write(r.wake, &one, sizeof one);
}

// The child behind a readable pidfd has ended: its code, or 128 + the signal.
int collect(Pid pid) {
  int status = 0;
  pid_t got;
  while ((got = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (got != pid) return 0;  // collected by someone else (a subreaper's sweep)
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void note_end(Reaper& r, Pid pid, int code) {
  std::vector<std::pair<uint64_t, std::function<void(int)>>> told;
  {
    std::lock_guard lock(r.mutex);
    for (auto it = r.watches.begin(); it != r.watches.end();) {
      if (it->second.pid == pid) {
        told.emplace_back(it->first, std::move(it->second.ended));
        r.notifying.insert(it->first);
        it = r.watches.erase(it);
      } else {
        ++it;
      }
    }
    if (told.empty()) r.codes[pid] = code;
    r.cv.notify_all();
  }
  for (auto& [id, ended] : told) {
    ended(code);
    ended = nullptr;  // what it holds goes before its cancel returns
    std::lock_guard lock(r.mutex);
    r.notifying.erase(id);
    r.cv.notify_all();
  }
}

void run_reaper() {
  pthread_setname_np(pthread_self(), "process reaper");
  Reaper& r = reaper();
  std::vector<pollfd> fds;
  std::vector<Pid> pids;
  for (;;) {
    fds.assign({{r.wake, POLLIN, 0}});
    pids.assign({0});
    {
      std::lock_guard lock(r.mutex);
      if (r.stopping) return;
      for (const auto& [pid, fd] : r.running) {
        fds.push_back({fd, POLLIN, 0});
        pids.push_back(pid);
      }
    }
    bool turns = false;
    {
      std::lock_guard lock(r.mutex);
      turns = !r.unwatched.empty();
    }
    if (::poll(fds.data(), fds.size(), turns ? kUnwatchedTurnMs : -1) < 0) {
      if (errno == EINTR) continue;
      log_line("process reaper: poll failed: %s", std::strerror(errno));
      return;
    }
    if (turns) {
      std::vector<std::pair<Pid, int>> ended;
      {
        std::lock_guard lock(r.mutex);
        for (auto it = r.unwatched.begin(); it != r.unwatched.end();) {
          int status = 0;
          pid_t got;
          while ((got = waitpid(*it, &status, WNOHANG)) < 0 && errno == EINTR) {
          }
          if (got == 0) {
            ++it;
            continue;
          }
          // Collected by someone else (a subreaper's sweep): ended all the same.
          ended.emplace_back(*it, got != *it ? 0
                                  : WIFEXITED(status) ? WEXITSTATUS(status)
                                                      : 128 + WTERMSIG(status));
          it = r.unwatched.erase(it);
        }
      }
      for (const auto& [pid, code] : ended) note_end(r, pid, code);
    }
    if (fds[0].revents) {
      uint64_t n;
      (void)!::read(r.wake, &n, sizeof n);
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      const Pid pid = pids[i];
      const int code = collect(pid);
      {
        std::lock_guard lock(r.mutex);
        ::close(r.running[pid]);
        r.running.erase(pid);
      }
      note_end(r, pid, code);
    }
  }
}

// Starts the thread when it is not running; the caller holds the lock.
bool ensure_reaper(Reaper& r) {
  if (r.thread.joinable()) return true;
  if (r.wake < 0) r.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (r.wake < 0) {
    log_line("process reaper: no eventfd: %s", std::strerror(errno));
    return false;
  }
  r.stopping = false;
  const detail::TerminateSignalsBlocked to_the_ui_thread;  // terminate_signal.h
  r.thread = std::thread(run_reaper);
  r.reaper_id = r.thread.get_id();
  return true;
}

bool starts_for_real() { return !is_headless() || g_allow_real; }

// Hands a child just started to the reaper.
void reap(Pid pid) {
  Reaper& r = reaper();
  const int fd = g_no_pidfd ? -1 : int(::syscall(SYS_pidfd_open, pid, 0));
  const int err = errno;
  std::lock_guard lock(r.mutex);
  if (fd < 0) {
    // Never a zombie: the reaper looks for its end in turns (a reaper that
    // cannot start now does at its next start).
    log_line("process reaper: child %d has no pidfd (%s); its end is looked for in turns", pid,
             g_no_pidfd ? "none for tests" : std::strerror(err));
    r.unwatched.insert(pid);
  } else {
    r.running[pid] = fd;
  }
  if (ensure_reaper(r)) wake_reaper(r);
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
void set_no_pidfd(bool none) { g_no_pidfd = none; }

void reap_child(int pid) {
  if (pid > 1) reap(Pid(pid));
}

void reset_processes() {
  g_allow_real = false;
  Reaper& r = reaper();
  std::thread thread;
  {
    std::lock_guard lock(r.mutex);
    r.watches.clear();
    if (!r.thread.joinable()) return;
    r.stopping = true;
    wake_reaper(r);
    thread = std::move(r.thread);
  }
  if (thread.get_id() != std::this_thread::get_id()) thread.join();
  else thread.detach();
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

namespace {

// Whether a target may go to the desktop's opener (a web address, `url`, or
// an existing folder); a refusal is logged.
bool openable(std::string_view target, bool& url) {
  url = is_web_url(target);
  if (!url && (target.empty() || !fs::is_directory(target))) {
    log_line("refused to open %.*s: neither a web address nor a folder",
             static_cast<int>(std::min<size_t>(target.size(), 200)), target.data());
    return false;
  }
  return true;
}

// Journals the target (headless) or starts the opener with it.
std::optional<Pid> start_opener(std::string_view target, bool url) {
  if (!starts_for_real()) {
    JournalEntry entry;
    entry.kind = JournalKind::open_url;
    entry.text = std::string(target);
    Journal::record(std::move(entry));
    return 0;
  }
  // A folder is given in the program's own path form; the desktop's opener
  // takes the machine's path.
  std::string opened(target);
  if (!url)
    if (auto os_path = plat::resolve(target)) opened = std::move(*os_path);
  return start("xdg-open", {opened});
}

}  // namespace

bool open_with_default_handler(std::string_view target) {
  bool url = false;
  return openable(target, url) && start_opener(target, url).has_value();
}

ExitWatch::~ExitWatch() {
  if (id_ == 0) return;
  Reaper& r = reaper();
  std::function<void(int)> dropped;  // destroyed outside the lock
  std::unique_lock lock(r.mutex);
  auto it = r.watches.find(id_);
  if (it != r.watches.end()) {
    dropped = std::move(it->second.ended);
    r.watches.erase(it);
    return;
  }
  // Its notice runs now: it is over before the watch is.
  if (std::this_thread::get_id() != r.reaper_id)
    r.cv.wait(lock, [&] { return r.notifying.count(id_) == 0; });
}

std::unique_ptr<ExitWatch> watch_exit(Pid pid, std::function<void(int code)> ended) {
  Reaper& r = reaper();
  std::unique_lock lock(r.mutex);
  if (auto done = r.codes.find(pid); done != r.codes.end()) {
    const int code = done->second;
    r.codes.erase(done);
    lock.unlock();
    ended(code);
    return std::make_unique<ExitWatch>(0);
  }
  if (!r.running.count(pid) && !r.unwatched.count(pid)) {
    log_line("process reaper: child %d is not one this process watches", pid);
    return nullptr;
  }
  ensure_reaper(r);
  const uint64_t id = r.next_watch++;
  r.watches.emplace(id, Reaper::Watch{pid, std::move(ended)});
  return std::make_unique<ExitWatch>(id);
}

std::unique_ptr<ExitWatch> open_with_default_handler_watched(
    std::string_view target, std::function<void(bool opened)> done) {
  bool url = false;
  const std::optional<Pid> pid = openable(target, url) ? start_opener(target, url) : std::nullopt;
  if (!pid) {
    done(false);
    return nullptr;
  }
  if (*pid == 0) {  // journalled, not started
    done(true);
    return nullptr;
  }
  const std::string shown(target.substr(0, std::min<size_t>(target.size(), 200)));
  return watch_exit(*pid, [done = std::move(done), shown](int code) {
    if (code != 0)
      log_line("the desktop's opener could not open %s (exit code %d)", shown.c_str(), code);
    done(code == 0);
  });
}

std::optional<int> wait_for_exit(Pid pid, uint32_t ms) {
  Reaper& r = reaper();
  std::unique_lock lock(r.mutex);
  if (!r.running.empty() || !r.unwatched.empty()) ensure_reaper(r);
  auto done = [&] { return r.codes.count(pid) != 0; };
  if (!r.cv.wait_for(lock, std::chrono::milliseconds(ms), done)) return std::nullopt;
  const int code = r.codes[pid];
  r.codes.erase(pid);
  return code;
}

bool is_reaped_here(Pid pid) {
  Reaper& r = reaper();
  std::lock_guard lock(r.mutex);
  return r.running.count(pid) != 0 || r.unwatched.count(pid) != 0;
}

bool relaunch_self(std::string_view tail) {
  return spawn(folders().program + folders().program_file, split_command_line(tail)).has_value();
}

}  // namespace plat
