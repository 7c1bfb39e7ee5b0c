#include "platform/message_queue.h"

#include <condition_variable>  // brings the steady clock; <chrono> itself does not build with a GBK execution charset
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/bus_internal.h"
#include "platform/clock.h"
#include "platform/layer_reset.h"
#include "platform/messages.h"
#include "platform/sent_call.h"

namespace plat {
namespace {

struct Posted {
  Msg msg;
  Dropper drop;
};

struct Queue {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<Posted> items;
  // Messages sent from other threads and processes, run before any posted one.
  std::deque<std::shared_ptr<detail::SentCall>> sent;
  bool closed = false;
  void (*waker)() = nullptr;
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<ThreadId, std::shared_ptr<Queue>> queues;
  std::unordered_map<Hwnd, ThreadId> windows;
};

Registry& registry() {
  static Registry* r = new Registry;  // outlives every thread's exit hook
  return *r;
}

void run_droppers(std::deque<Posted>& items) {
  for (Posted& p : items)
    if (p.drop) p.drop(p.msg);
  items.clear();
}

// Removes the thread's queue when the thread ends and frees what was still
// queued for it.
struct QueueOwner {
  std::shared_ptr<Queue> queue;
  ThreadId id = 0;
  ~QueueOwner() {
    if (!queue) return;
    {
      std::lock_guard<std::mutex> lock(registry().mutex);
      registry().queues.erase(id);
    }
    std::deque<Posted> left;
    std::deque<std::shared_ptr<detail::SentCall>> unsent;
    {
      std::lock_guard<std::mutex> lock(queue->mutex);
      queue->closed = true;
      left.swap(queue->items);
      unsent.swap(queue->sent);
    }
    run_droppers(left);
    for (auto& call : unsent) call->abandon();
  }
};

thread_local QueueOwner t_queue;

// The caller holds the registry's lock.
std::shared_ptr<Queue> find_queue(ThreadId id) {
  auto it = registry().queues.find(id);
  return it == registry().queues.end() ? nullptr : it->second;
}

std::shared_ptr<Queue> queue_of(ThreadId id) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  return find_queue(id);
}

bool push(const std::shared_ptr<Queue>& q, Msg m, Dropper drop) {
  if (!q) return false;
  m.tick = Clock::tick_ms();
  std::lock_guard<std::mutex> lock(q->mutex);
  if (q->closed) return false;
  // The owner sleeps only on an empty queue: a message behind others is
  // taken by the pass that takes them, so only the first wakes it.
  const bool was_empty = q->items.empty() && q->sent.empty();
  q->items.push_back(Posted{m, std::move(drop)});
  q->cv.notify_one();
  if (q->waker && was_empty) q->waker();
  return true;
}

Queue& own_queue() {
  ensure_queue();
  return *t_queue.queue;
}

// Runs the sent messages waiting for this thread, outside the queue's lock
// (a handler may post, send or peek).
void run_sent(Queue& q) {
  for (;;) {
    std::shared_ptr<detail::SentCall> call;
    {
      std::lock_guard<std::mutex> lock(q.mutex);
      if (q.sent.empty()) return;
      call = std::move(q.sent.front());
      q.sent.pop_front();
    }
    call->run();
  }
}

void run_sent_if(Queue& q, const std::function<bool(const detail::SentCall&)>& now) {
  for (;;) {
    std::shared_ptr<detail::SentCall> call;
    {
      std::lock_guard<std::mutex> lock(q.mutex);
      for (auto it = q.sent.begin(); it != q.sent.end(); ++it) {
        if (!now(**it)) continue;
        call = std::move(*it);
        q.sent.erase(it);
        break;
      }
      if (!call) return;
    }
    call->run();
  }
}

}  // namespace

void ensure_queue() {
  if (t_queue.queue) return;
  t_queue.queue = std::make_shared<Queue>();
  t_queue.id = current_thread_id();
  std::lock_guard<std::mutex> lock(registry().mutex);
  registry().queues[t_queue.id] = t_queue.queue;
}

bool post_thread_message(ThreadId to, uint32_t id, uintptr_t w, uintptr_t l, Dropper drop) {
  return push(queue_of(to), Msg{0, id, w, l, 0}, std::move(drop));
}

bool post_message(Hwnd to, uint32_t id, uintptr_t w, uintptr_t l, Dropper drop) {
  if (to == 0) return false;
  std::shared_ptr<Queue> q;
  {
    std::lock_guard<std::mutex> lock(registry().mutex);
    auto it = registry().windows.find(to);
    if (it != registry().windows.end()) q = find_queue(it->second);
  }
  if (q) return push(q, Msg{to, id, w, l, 0}, std::move(drop));
  // A window of another process: only the values cross, so a payload stays
  // the caller's (a pointer above 32 bits is refused).
  return detail::bus_is_remote(to) && detail::bus_post(to, id, w, l);
}

namespace detail {
bool post_from_other_process(Hwnd to, uint32_t id, uintptr_t w, uintptr_t l) {
  std::shared_ptr<Queue> q;
  {
    std::lock_guard<std::mutex> lock(registry().mutex);
    auto it = registry().windows.find(to);
    if (it != registry().windows.end()) q = find_queue(it->second);
  }
  Msg m{to, id, w, l, 0};
  m.from_other_process = true;
  return push(q, m, {});
}
}  // namespace detail

bool get_message(Msg& out) {
  Queue& q = own_queue();
  for (;;) {
    run_sent(q);
    std::unique_lock<std::mutex> lock(q.mutex);
    q.cv.wait(lock, [&] { return !q.items.empty() || !q.sent.empty(); });
    if (!q.sent.empty()) continue;
    out = q.items.front().msg;
    q.items.pop_front();
    return out.id != msg::quit;
  }
}

bool peek_message(Msg& out) {
  Queue& q = own_queue();
  run_sent(q);
  std::lock_guard<std::mutex> lock(q.mutex);
  if (q.items.empty()) return false;
  out = q.items.front().msg;
  q.items.pop_front();
  return true;
}

size_t queued_message_count() {
  Queue& q = own_queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  return q.items.size();
}

bool wait_message(uint32_t ms) {
  Queue& q = own_queue();
  std::unique_lock<std::mutex> lock(q.mutex);
  auto waiting = [&] { return !q.items.empty() || !q.sent.empty(); };
  if (ms == 0xFFFFFFFFu) {
    q.cv.wait(lock, waiting);
    return true;
  }
  // Real time: the sender is another thread or process.
  return q.cv.wait_for(lock, std::chrono::milliseconds(ms), waiting);
}

void post_quit_message(int code) {
  Queue& q = own_queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  q.items.push_back(Posted{Msg{0, msg::quit, uintptr_t(intptr_t(code)), 0, Clock::tick_ms()}, {}});
  q.cv.notify_one();
}

void set_queue_waker(void (*waker)()) {
  Queue& q = own_queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  q.waker = waker;
}

void bind_window_queue(Hwnd w, ThreadId owner) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  registry().windows[w] = owner;
}

void unbind_window_queue(Hwnd w) {
  std::shared_ptr<Queue> q;
  {
    std::lock_guard<std::mutex> lock(registry().mutex);
    auto it = registry().windows.find(w);
    if (it == registry().windows.end()) return;
    q = find_queue(it->second);
    registry().windows.erase(it);
  }
  if (!q) return;
  std::deque<Posted> dropped;
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    for (auto it = q->items.begin(); it != q->items.end();) {
      if (it->msg.hwnd == w) {
        dropped.push_back(std::move(*it));
        it = q->items.erase(it);
      } else {
        ++it;
      }
    }
  }
  run_droppers(dropped);
}

namespace detail {

void wake_thread(ThreadId owner) {
  std::shared_ptr<Queue> q = queue_of(owner);
  if (!q) return;
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    if (q->waker) q->waker();
  }
  q->cv.notify_one();
}

bool queue_sent_call(ThreadId owner, std::shared_ptr<SentCall> call) {
  std::shared_ptr<Queue> q = queue_of(owner);
  if (!q) return false;
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    if (q->closed) return false;
    q->sent.push_back(std::move(call));
    if (q->waker) q->waker();  // under the lock: the waker is removed under it
  }
  q->cv.notify_one();  // outside the lock, so the woken owner does not wait for it
  return true;
}

ThreadId window_owner(Hwnd w) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  auto it = registry().windows.find(w);
  return it == registry().windows.end() ? 0 : it->second;
}

void run_sent_calls() { run_sent(own_queue()); }

void run_sent_calls_if(const std::function<bool(const SentCall&)>& now) {
  run_sent_if(own_queue(), now);
}

void reset_posted_messages() {
  if (!t_queue.queue) return;
  std::deque<Posted> left;
  {
    std::lock_guard<std::mutex> lock(t_queue.queue->mutex);
    left.swap(t_queue.queue->items);
  }
  run_droppers(left);
}

}  // namespace detail
}  // namespace plat
