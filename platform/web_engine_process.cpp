// The web engine run by its host process (platform/web_engine_wire.h), as a
// web_engine::Engine: page calls are sent as they are made; the host's
// events are read and handed out only in pump, as the module's own engine
// hands them out.  Nothing waits for the host: the engine is asked whether
// it opened (`start`) when the waker says the host wrote; a page is given
// at once, its calls follow its making down the socket, and the host's
// answer comes out of a later pump; a page dropped is gone at once (the
// host takes the X errors of a page window whose parent went first).  A
// host that does not answer the making of a page in time is ended at a
// pump.  A watcher thread waits for the host's next message after each pump
// (and, while the host starts, for its first) and calls the waker once, as
// the module's watcher does for its own sources.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cerrno>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/log.h"
#include "platform/spawn_attributes.h"
#include "platform/terminate_signal.h"
#include "platform/web_engine.h"
#include "platform/web_engine_wire.h"

extern char** environ;

namespace plat::detail {

namespace {

namespace we = web_engine;
namespace wire = web_engine::wire;

class HostEngine;

class HostPage : public we::Page {
 public:
  HostPage(HostEngine* engine, int64_t id) : engine_(engine), id_(id) {}
  ~HostPage() override;
  void load(const std::string& url, const std::vector<std::string>& headers) override;
  void post(const std::string& url, const std::string& body,
            const std::vector<std::string>& headers) override;
  void decide(uint64_t decision, bool allow) override;
  void reload(bool from_origin) override;
  uint64_t run_script(const std::string& script) override;
  void place(int x, int y, int width, int height, bool visible) override;

 private:
  HostEngine* engine_;
  int64_t id_;
  uint64_t last_script_ = 0;
};

class HostEngine : public EngineProcess {
 public:
  HostEngine(int fd, pid_t pid) : fd_(fd), pid_(pid) {}
  // An engine that did not start, or one whose host ended (the views hold
  // no page of it any more).
  ~HostEngine() override {
    StopWatcher();
    ::close(fd_);
    Reap(true);
  }

  bool ended() const override { return gone_; }
  std::string end_reason() const override { return end_reason_; }
  int pid() const override { return started_pid_; }

  // Reads what the host sent so far; while its answer has not come, the
  // watcher calls the waker when it next writes (or ends).
  Start start(std::string* error) override {
    if (start_ == Start::under_way) {
      Read(0);
      std::string message;
      if (Take(wire::Type::ready, -1, &message)) {
        wire::Reader r(message);
        start_ = r.num() != 0 ? Start::ready : Start::failed;
        if (start_ == Start::failed) {
          start_error_ = r.text();
          Gone();  // its conversation is over: ended, not waited for
        }
      } else if (gone_) {
        start_ = Start::failed;
        start_error_ = "the web engine's host did not start (" +
                       (end_reason_.empty() ? std::string("no answer") : end_reason_) + ")";
      } else {
        Arm();
      }
    }
    *error = start_error_;
    return start_;
  }

  void abandon_start() override {
    if (start_ != Start::under_way) return;
    log_line("web engine: its host (process %d) did not start in time; it is ended",
             int(started_pid_));
    Gone();
    start_ = Start::failed;
    start_error_ = "the web engine's host did not start (no answer in time)";
  }

  // The host ended without a wait: its group (the host and the engine's
  // processes it started) is sent SIGKILL; a host that has ended already is
  // collected at once and says how it ended, one still running is collected
  // by the process reaper once it has gone (a killed host still takes its
  // turn of a CPU to end, which on a loaded machine, or for an engine of
  // hundreds of megabytes, is long).  The group's number is not used again
  // before the host is collected.
  void End() {
    if (pid_ <= 1) return;
    siginfo_t info{};
    int r;
    while ((r = ::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT)) < 0 &&
           errno == EINTR) {
    }
    ::kill(-pid_, SIGKILL);
    if (r == 0 && info.si_pid == pid_) {
      Reap(false);
      return;
    }
    end_reason_ = "ended by the client";
    detail::reap_child(pid_);
    pid_ = 0;
  }

  // Waits for the host to end (ending it first when `end` and it still
  // runs), so that no zombie stays; notes how it ended.  The program's end
  // path only: the host leads a process group of its own with the engine's
  // processes it started: the group is ended with it, by SIGKILL, which
  // ends a stopped process too.  Its number is not used again before the
  // host is reaped here.
  void Reap(bool end) {
    if (pid_ <= 1) return;
    siginfo_t info{};
    int r;
    while ((r = ::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT)) < 0 &&
           errno == EINTR) {
    }
    const bool exited = r == 0 && info.si_pid == pid_;
    if (!exited && !end) return;
    ::kill(-pid_, SIGKILL);
    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    pid_ = 0;
    if (reaped > 0) NoteEnd(status);
  }

  void NoteEnd(int status) {
    char text[64];
    if (WIFSIGNALED(status))
      std::snprintf(text, sizeof text, "killed by signal %d", WTERMSIG(status));
    else
      std::snprintf(text, sizeof text, "exited with %d", WEXITSTATUS(status));
    end_reason_ = text;
  }

  // The page at once: its making is asked for, and its calls go behind
  // that request.  The host's answer comes out of a pump (made); the host's
  // first page starts GTK's window machinery, which on a loaded machine
  // takes seconds.
  std::unique_ptr<we::Page> create_page(unsigned long parent, we::PageEvents events,
                                        std::string* error) override {
    if (gone_) {
      *error = "the web engine's host ended";
      return nullptr;
    }
    const int64_t id = ++last_page_;
    pages_[id] = std::move(events);
    making_[id] = Clock::tick_ms();
    Send(wire::Writer(wire::Type::create).num(id).num(int64_t(parent)));
    return std::make_unique<HostPage>(this, id);
  }

  void pump(uint32_t wait_ms) override {
    Read(wait_ms);
    while (!queue_.empty()) {
      const std::string message = std::move(queue_.front());
      queue_.pop_front();
      Dispatch(message);
    }
    CheckAnswers();
    Arm();
  }

  void set_waker(std::function<void()> wake) override {
    StopWatcher();
    if (!wake) return;
    wake_ = std::move(wake);
    control_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (control_ < 0) return;
    const TerminateSignalsBlocked to_the_ui_thread;  // terminate_signal.h
    watcher_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "web waker");
      Watch();
    });
    Arm();
  }

  void Send(wire::Writer& w) {
    if (gone_) return;
    const std::string& bytes = w.done();
    for (size_t at = 0; at < bytes.size();) {
      const ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        Gone();
        return;
      }
      at += size_t(n);
    }
  }

  // The page is gone for the client at once; the host's answer is not
  // waited for.
  void Drop(int64_t id) {
    pages_.erase(id);
    making_.erase(id);
    Send(wire::Writer(wire::Type::destroy).num(id));
  }

  bool unanswered() const override { return unanswered_; }

 private:
  // The host's end of the conversation: it closed, or sent what is no
  // message, or did not answer in time.  It is ended here, on the UI
  // thread, and collected without a wait (End).
  void Gone() {
    if (gone_) return;
    gone_ = true;
    End();
    log_line("web engine: its host (process %d) ended%s%s", int(started_pid_),
             end_reason_.empty() ? "" : ": ", end_reason_.c_str());
  }

  // Reads what the host sent into the queue, waiting up to `wait_ms` for
  // the first bytes; false when nothing came.
  bool Read(uint32_t wait_ms) {
    if (gone_) return false;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, wait_ms == kInfinite ? -1 : int(wait_ms));
    if (ready <= 0) return false;
    bool any = false;
    for (;;) {
      char block[16384];
      const ssize_t n = ::recv(fd_, block, sizeof block, MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n <= 0) {
        Gone();
        break;
      }
      any = true;
      buffer_.append(block, size_t(n));
      if (size_t(n) < sizeof block) break;
    }
    std::vector<std::string> messages;
    if (!wire::take_messages(buffer_, messages)) Gone();
    for (std::string& m : messages) queue_.push_back(std::move(m));
    return any;
  }

  // A page whose making the host has not answered within its time: the
  // host is ended (with the engine's processes it started).  The program's
  // time, which the views' slow timers keep pumping through.
  void CheckAnswers() {
    if (gone_ || making_.empty()) return;
    const uint32_t now = Clock::tick_ms();
    for (const auto& [id, asked] : making_) {
      if (ticks_since(asked, now) < kPageAnswerMs) continue;
      log_line("web engine: its host (process %d) did not make a page in time; it is ended",
               int(started_pid_));
      unanswered_ = true;
      Gone();
      return;
    }
  }

  // Takes the first message of `type` (about page `id`, or any for -1) out
  // of the queue.
  bool Take(wire::Type type, int64_t id, std::string* answer) {
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      wire::Reader r(*it);
      if (r.type() != type) continue;
      if (id >= 0 && r.num() != id) continue;
      *answer = std::move(*it);
      queue_.erase(it);
      return true;
    }
    return false;
  }

  void Dispatch(const std::string& message) {
    wire::Reader r(message);
    const wire::Type type = r.type();
    auto it = pages_.find(r.num());
    if (it == pages_.end()) return;  // a page dropped meanwhile
    switch (type) {
      case wire::Type::created: {
        const int64_t ok = r.num();
        const std::string error = r.text();
        making_.erase(it->first);
        auto call = it->second.made;  // the call may drop the page
        if (ok == 0) pages_.erase(it);  // a page not made does nothing more
        if (call && !r.bad()) call(ok != 0, error);
        break;
      }
      case wire::Type::on_decide: {
        const int64_t decision = r.num();
        const std::string url = r.text();
        auto call = it->second.decide;  // the call may drop the page
        if (call && !r.bad()) call(uint64_t(decision), url);
        break;
      }
      case wire::Type::on_finished: {
        const std::string url = r.text();
        const int64_t status = r.num();
        auto call = it->second.finished;
        if (call && !r.bad()) call(url, int(status));
        break;
      }
      case wire::Type::on_script: {
        const int64_t script = r.num(), ok = r.num();
        const std::string result = r.text();
        auto call = it->second.script_done;
        if (call && !r.bad()) call(uint64_t(script), ok != 0, result);
        break;
      }
      default:
        break;
    }
  }

  // Hands the watcher the wait for the host's next message (at once when
  // some are read already).
  void Arm() {
    if (control_ < 0) return;
    {
      std::lock_guard lock(mutex_);
      armed_ = true;
      due_now_ = !queue_.empty() || !buffer_.empty();
    }
    const uint64_t one = 1;
    (void)!::write(control_, &one, sizeof one);
  }

  void Watch() {
    for (;;) {
      bool armed, due_now;
      {
        std::lock_guard lock(mutex_);
        if (quit_) return;
        armed = armed_ && !gone_;
        due_now = due_now_;
      }
      pollfd set[2] = {{control_, POLLIN, 0}, {fd_, POLLIN, 0}};
      const int n = due_now && armed ? 1 : ::poll(set, armed ? 2 : 1, -1);
      if (n < 0) continue;  // a signal
      if (!(due_now && armed) && set[0].revents) {  // armed again, or the end
        uint64_t count;
        (void)!::read(control_, &count, sizeof count);
        continue;
      }
      {
        std::lock_guard lock(mutex_);
        if (!armed_) continue;
        armed_ = false;
        due_now_ = false;
      }
      wake_();
    }
  }

  void StopWatcher() {
    if (!watcher_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    const uint64_t one = 1;
    (void)!::write(control_, &one, sizeof one);
    watcher_.join();
    ::close(control_);
    control_ = -1;
    quit_ = false;
  }

  int fd_;
  pid_t pid_;  // 0 once reaped
  const pid_t started_pid_ = pid_;
  Start start_ = Start::under_way;
  std::string start_error_;  // why it failed to start
  std::string end_reason_;
  std::atomic<bool> gone_{false};
  std::string buffer_;
  std::deque<std::string> queue_;
  std::map<int64_t, we::PageEvents> pages_;
  std::map<int64_t, uint32_t> making_;  // pages asked for, not answered yet: when
  int64_t last_page_ = 0;
  bool unanswered_ = false;  // ended for not making a page in time
  std::function<void()> wake_;
  int control_ = -1;
  std::mutex mutex_;
  bool armed_ = false;
  bool due_now_ = false;
  bool quit_ = false;
  std::thread watcher_;
};

HostPage::~HostPage() { engine_->Drop(id_); }

void HostPage::load(const std::string& url, const std::vector<std::string>& headers) {
  engine_->Send(wire::Writer(wire::Type::load).num(id_).text(url).texts(headers));
}

void HostPage::post(const std::string& url, const std::string& body,
                    const std::vector<std::string>& headers) {
  engine_->Send(wire::Writer(wire::Type::post).num(id_).text(url).text(body).texts(headers));
}

void HostPage::decide(uint64_t decision, bool allow) {
  engine_->Send(wire::Writer(wire::Type::decide).num(id_).num(int64_t(decision)).num(allow));
}

void HostPage::reload(bool from_origin) {
  engine_->Send(wire::Writer(wire::Type::reload).num(id_).num(from_origin));
}

uint64_t HostPage::run_script(const std::string& script) {
  const uint64_t id = ++last_script_;
  engine_->Send(wire::Writer(wire::Type::script).num(id_).num(int64_t(id)).text(script));
  return id;
}

void HostPage::place(int x, int y, int width, int height, bool visible) {
  engine_->Send(wire::Writer(wire::Type::place).num(id_).num(x).num(y).num(width).num(height).num(
      visible));
}

}  // namespace

EngineProcess* start_engine_process(const std::string& host, const std::string& module,
                                    const std::string& display, std::string* error) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    *error = "no socket for the web engine's host";
    return nullptr;
  }
  // The host's end goes to its descriptor 3; kept clear of it here so the
  // copy drops the close-on-exec mark.
  const int child_end = ::fcntl(pair[1], F_DUPFD_CLOEXEC, 10);
  ::close(pair[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, child_end, wire::kHostSocket);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, wire::kHostSocket + 1);
  // Its own process group: the host and the engine's processes it starts
  // are ended together (HostEngine::Reap).
  ChildSpawnAttributes attr;
  attr.own_process_group();
  // The client's id: the host ends at once when its parent is not this
  // process any more (it ended before the host set its parent-death signal).
  const std::string parent = std::to_string(::getpid());
  std::vector<char*> argv = {const_cast<char*>(host.c_str()), const_cast<char*>(module.c_str()),
                             const_cast<char*>(display.c_str()),
                             const_cast<char*>(parent.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, host.c_str(), &actions, attr.get(), argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(child_end);
  if (rc != 0) {
    ::close(pair[0]);
    *error = "the web engine's host cannot run: " + host;
    return nullptr;
  }
  return new HostEngine(pair[0], pid);
}

}  // namespace plat::detail
