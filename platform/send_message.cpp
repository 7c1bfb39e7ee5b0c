// Sending a message and waiting for the window's answer: a window of the
// calling thread is called at once, one of another thread answers from its
// owner's next get, peek or loop pass, one of another process over the bus.
#include <condition_variable>  // brings the steady clock; <chrono> itself does not build with a GBK execution charset
#include <mutex>
#include <vector>

#include "platform/bus_internal.h"
#include "platform/event.h"
#include "platform/init.h"
#include "platform/journal.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "platform/sent_call.h"
#include "platform/serviced_wait.h"
#include "platform/window.h"
#include "platform/window_system.h"

namespace plat {
namespace {

// For copied bytes the last parameter becomes the address of a CopyData on this stack frame, and
// `l` is not used. The structure is gone once the procedure returns, so a procedure must not keep
// the pointer.
intptr_t deliver(Hwnd to, uint32_t id, uintptr_t w, uintptr_t l,
                 const std::vector<uint8_t>* copy_bytes, uint32_t copy_kind) {
  if (!copy_bytes) return detail::send_to_proc(to, id, w, l);
  // The size fits 32 bits: send_copy_data, the one source of copied bytes, refuses anything over
  // the bus's frame limit first, even for a local window.
  CopyData data{copy_kind, uint32_t(copy_bytes->size()), copy_bytes->data()};
  return detail::send_to_proc(to, id, w, reinterpret_cast<uintptr_t>(&data));
}

// A message for a window of another thread of this process.
class LocalSentCall : public detail::SentCall {
 public:
  // Owns its bytes because a sender whose time runs out returns while the call is still queued;
  // its own buffer may be gone when the owner thread gets here.
  LocalSentCall(Hwnd to, uint32_t id, uintptr_t w, uintptr_t l, std::vector<uint8_t> bytes,
                uint32_t kind, bool copy)
      : to_(to), id_(id), w_(w), l_(l), bytes_(std::move(bytes)), kind_(kind), copy_(copy) {}

  void run() override {
    // The window can be destroyed between queueing and running.
    if (!is_window(to_)) return finish(false, 0);
    // deliver finishes before finish() takes the mutex, so program code runs unlocked and a sender
    // whose time is up can still leave.
    finish(true, deliver(to_, id_, w_, l_, copy_ ? &bytes_ : nullptr, kind_));
  }
  void abandon() override { finish(false, 0); }

  // The answer, or nullopt when none came within `ms` (real time).
  // On the UI thread a serviced wait.
  std::optional<intptr_t> wait(uint32_t ms) {
    auto finished = [&] { return done_; };
    detail::serviced_wait(ms, [&](uint32_t slice) {
      std::unique_lock lock(mutex_);
      // Only a thread other than the UI thread gets an infinite slice; on the UI thread
      // serviced_wait caps each one at 16 ms.
      if (slice == kInfinite) {
        cv_.wait(lock, finished);
        return true;
      }
      return cv_.wait_for(lock, std::chrono::milliseconds(slice), finished);
    });
    // serviced_wait's own answer is dropped: done_ is read again under the lock, so an answer
    // arriving just after the last slice still counts.
    std::lock_guard lock(mutex_);
    if (!done_) return std::nullopt;
    // Done but not answered means the call was abandoned or its window was gone; a procedure that
    // answered 0 still gives a value.
    return answered_ ? std::optional<intptr_t>(result_) : std::nullopt;
  }

 private:
  void finish(bool answered, intptr_t result) {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
      answered_ = answered;
      result_ = result;
    }
    cv_.notify_all();
  }

  Hwnd to_;
  uint32_t id_;
  uintptr_t w_, l_;
  std::vector<uint8_t> bytes_;
  uint32_t kind_;
  bool copy_;
  // Guards done_, answered_ and result_; the fields above are set by the constructor and not
  // changed afterwards.
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false, answered_ = false;
  intptr_t result_ = 0;
};

std::optional<intptr_t> send_local(Hwnd to, uint32_t id, uintptr_t w, uintptr_t l,
                                   std::span<const uint8_t> bytes, uint32_t kind, bool copy,
                                   uint32_t ms) {
  const ThreadId owner = detail::window_owner(to);
  if (owner == 0) return std::nullopt;
  // Queueing to the calling thread would make it wait for itself. The direct call is not bounded
  // by `ms`.
  if (owner == current_thread_id()) {
    std::vector<uint8_t> copy_bytes(bytes.begin(), bytes.end());
    return deliver(to, id, w, l, copy ? &copy_bytes : nullptr, kind);
  }
  // Shared with the owner's queue: a time-out drops only the sender's reference, so the window may
  // still get the message after nullopt was returned.
  auto call = std::make_shared<LocalSentCall>(to, id, w, l,
                                              std::vector<uint8_t>(bytes.begin(), bytes.end()),
                                              kind, copy);
  if (!detail::queue_sent_call(owner, call)) return std::nullopt;
  return call->wait(ms);
}

}  // namespace

std::optional<intptr_t> send_message_timeout(Hwnd to, uint32_t id, uintptr_t w, uintptr_t l,
                                             uint32_t ms) {
  if (detail::window_owner(to) != 0) return send_local(to, id, w, l, {}, 0, false, ms);
  if (!detail::bus_is_remote(to)) return std::nullopt;
  // Here `l` would be the address of a CopyData in this process, which means nothing in another
  // one.
  if (id == msg::copy_data) {
    log_line("bus: copy-data to another process goes through send_copy_data");
    return std::nullopt;
  }
  return detail::bus_send(to, id, w, l, {}, ms);
}

intptr_t send_message(Hwnd to, uint32_t id, uintptr_t w, uintptr_t l) {
  // No answer and an answer of 0 look the same here; callers that must tell them apart use
  // send_message_timeout.
  return send_message_timeout(to, id, w, l, kInfinite).value_or(0);
}

std::optional<intptr_t> send_copy_data(Hwnd to, Hwnd from, uint32_t kind,
                                       std::span<const uint8_t> bytes, uint32_t timeout_ms) {
  // Recorded before the size and the target are checked, so the journal also shows sends that are
  // then refused.
  if (is_headless()) {
    JournalEntry e;
    e.kind = JournalKind::bus;
    e.owner = to;
    e.text = "copydata";
    e.detail.assign(bytes.begin(), bytes.end());
    e.values = {int64_t(from), int64_t(kind), int64_t(bytes.size())};
    Journal::record(std::move(e));
  }
  if (bytes.size() > bus::kMaxFramePayload) {
    log_line("bus: refused copy-data of %zu bytes (over 1 MiB)", bytes.size());
    return std::nullopt;
  }
  // `from` travels as the first parameter; the 0 is replaced by the CopyData's address in deliver.
  if (detail::window_owner(to) != 0)
    return send_local(to, msg::copy_data, from, 0, bytes, kind, true, timeout_ms);
  if (!detail::bus_is_remote(to)) return std::nullopt;
  return detail::bus_send(to, msg::copy_data, from, kind, bytes, timeout_ms);
}

}  // namespace plat
