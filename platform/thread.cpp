#include "platform/thread.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>  // brings the steady clock; <chrono> itself does not build with a GBK execution charset
#include <thread>

#include "platform/end_now.h"
#include "platform/event.h"
#include "platform/log.h"
#include "platform/serviced_wait.h"

namespace plat {
namespace {

std::atomic<ThreadId> g_next_id{1};
std::atomic<uint32_t> g_end_join_ms{0};
thread_local ThreadId t_id = 0;

}  // namespace

ThreadId current_thread_id() {
  if (t_id == 0) t_id = g_next_id.fetch_add(1);
  return t_id;
}

struct Thread::State {
  ThreadId id = 0;
  std::string name;
  std::thread thread;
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
    // The thread holds its own reference, so a detached thread never outlives
    // what it writes to.
    state->thread = std::thread([state_ref = state, name = std::move(name),
                                 body = std::move(body)]() mutable {
      t_id = state_ref->id;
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
  if (join_for(bound)) return;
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
