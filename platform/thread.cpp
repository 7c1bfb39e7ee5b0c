#include "platform/thread.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <condition_variable>  // brings the steady clock; <chrono> itself does not build with a GBK execution charset
#include <thread>

#include "platform/end_now.h"
#include "platform/event.h"
#include "platform/log.h"
#include "platform/serviced_wait.h"
#include "platform/terminate_signal.h"

namespace plat {
namespace {

std::atomic<ThreadId> g_next_id{1};
std::atomic<uint32_t> g_end_join_ms{0};
thread_local ThreadId t_id = 0;

uint64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

// What the scheduler says of a thread of this process: its time on a CPU
// and on a run queue (ns), and whether it is running or waiting for a CPU
// now; nullopt when it cannot be read (gone, no statistics).
struct SchedulerView {
  uint64_t ran_ns = 0;
  uint64_t queued_ns = 0;
  bool runnable = false;
};
std::optional<SchedulerView> scheduler_view(int tid) {
  char path[64];
  SchedulerView view;
  std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", tid);
  std::FILE* f = std::fopen(path, "re");
  if (!f) return std::nullopt;
  unsigned long long ran = 0, queued = 0;
  bool read = std::fscanf(f, "%llu %llu", &ran, &queued) == 2;
  std::fclose(f);
  std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", tid);
  f = std::fopen(path, "re");
  if (!f) return std::nullopt;
  char stat[512];
  const size_t n = std::fread(stat, 1, sizeof stat - 1, f);
  std::fclose(f);
  stat[n] = '\0';
  const char* state = std::strrchr(stat, ')');  // the name may hold anything but the last ')'
  read = read && state && state[1] == ' ' && state[2];
  if (!read) return std::nullopt;
  view.ran_ns = ran;
  view.queued_ns = queued;
  view.runnable = state[2] == 'R';
  return view;
}

// The slice in which a join looks at the thread it waits for.
constexpr uint32_t kJoinLookMs = 50;

}  // namespace

ThreadId current_thread_id() {
  if (t_id == 0) t_id = g_next_id.fetch_add(1);
  return t_id;
}

struct Thread::State {
  ThreadId id = 0;
  std::string name;
  std::thread thread;
  std::atomic<int> tid{0};  // the kernel's id, once the thread runs
  std::mutex mutex;
  std::condition_variable done_cv;
  bool done = false;
  uint32_t exit_code = 0;
  bool joined = false;
  bool detached = false;
};

Thread::Thread(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<Thread> Thread::start(std::string name, std::function<uint32_t()> body) {
  auto state = std::make_shared<State>();
  state->id = g_next_id.fetch_add(1);
  state->name = name;
  try {
    // Terminate signals go to the UI thread (terminate_signal.h).
    const detail::TerminateSignalsBlocked to_the_ui_thread;
    // The thread holds its own reference, so a detached thread never outlives
    // what it writes to.
    state->thread = std::thread([state_ref = state, name = std::move(name),
                                 body = std::move(body)]() mutable {
      t_id = state_ref->id;
      state_ref->tid = int(::gettid());
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      const uint32_t code = body();
      body = nullptr;  // free what the body captured before reporting the end
      std::lock_guard<std::mutex> lock(state_ref->mutex);
      state_ref->exit_code = code;
      state_ref->done = true;
      state_ref->done_cv.notify_all();
    });
  } catch (const std::exception&) {
    return nullptr;
  }
  return std::unique_ptr<Thread>(new Thread(std::move(state)));
}

Thread::~Thread() {
  if (!state_->joined && !state_->detached && state_->thread.joinable()) join();
}

ThreadId Thread::id() const { return state_->id; }

std::optional<uint32_t> Thread::exit_code() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (!state_->done) return std::nullopt;
  return state_->exit_code;
}

bool Thread::join_for(uint32_t ms) {
  if (state_->joined) return true;
  if (state_->detached) return false;
  const bool done = detail::serviced_wait_through_end(ms, [this](uint32_t slice) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    auto finished = [this] { return state_->done; };
    if (slice == kInfinite) {
      state_->done_cv.wait(lock, finished);
      return true;
    }
    return state_->done_cv.wait_for(lock, std::chrono::milliseconds(slice), finished);
  });
  if (!done) return false;
  state_->thread.join();
  state_->joined = true;
  return true;
}

void Thread::join() {
  if (state_->joined || state_->detached) return;
  if (state_->id == current_thread_id()) {
    detach();
    return;
  }
  const uint32_t bound = g_end_join_ms.load() ? g_end_join_ms.load() : kEndJoinMs;
  // The bound is the thread's own time: real time less the time it waited
  // for a CPU.  On a machine loaded to several times its cores a thread
  // with a second of work to finish (a sound font's load past its last
  // read) takes many seconds of real time, and is slow, not stuck; one that
  // sleeps (a lock, a wait, a call that does not return) or spins counts
  // every millisecond.  The scheduler adds a wait for a CPU to its count
  // only once it ends, so a slice in which the thread waited throughout
  // (runnable, and it never ran) counts nothing.  Without the scheduler's
  // statistics, real time.
  uint64_t own_ns = 0;
  const uint64_t bound_ns = uint64_t(bound) * 1000000;
  std::optional<SchedulerView> before;
  if (const int tid = state_->tid.load()) before = scheduler_view(tid);
  uint64_t slice_from = monotonic_ns();
  while (own_ns < bound_ns) {
    const uint64_t left_ms = (bound_ns - own_ns + 999999) / 1000000;
    if (join_for(uint32_t(std::min<uint64_t>(left_ms, kJoinLookMs)))) return;
    const uint64_t now = monotonic_ns();
    const uint64_t slice = now - slice_from;
    slice_from = now;
    const int tid = state_->tid.load();
    if (!tid) continue;  // made but not run yet: it waits for a CPU
    const std::optional<SchedulerView> after = scheduler_view(tid);
    if (!after) {
      if (join_for(0)) return;  // it ended as it was looked at
      own_ns += slice;  // no statistics: real time
      continue;
    }
    if (!before) before = SchedulerView{0, 0, false};  // it started in this slice
    const bool waited_throughout = after->runnable && after->ran_ns == before->ran_ns;
    const uint64_t queued = after->queued_ns - before->queued_ns;
    if (!waited_throughout) own_ns += slice > queued ? slice - queued : 0;
    before = after;
  }
  log_line("the thread \"%s\" did not end within %u ms of being told to; the program ends now",
           state_->name.c_str(), bound);
  end_process_now(kEndNowExitCode);
}

void Thread::detach() {
  if (state_->joined || state_->detached) return;
  state_->thread.detach();
  state_->detached = true;
}

namespace detail {
void set_end_join_ms(uint32_t ms) { g_end_join_ms = ms; }
}  // namespace detail

}  // namespace plat
