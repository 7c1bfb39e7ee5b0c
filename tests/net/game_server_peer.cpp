/*
 * Drives a Python peer process over its line-based input and output, and copies channel
 * notifications off a dedicated message thread. In GameServer, command() queues the lines it reads
 * ahead of "ok" in events_, and wait_event() drains that queue before it reads the process again.
 * In NotifyCollector, the thread fills notices_ under mutex_ and then signals changed_, which
 * wait_for() sleeps on.
 */
#include "tests/net/game_server_peer.h"

#include "net/net_channel_base.h"
#include "platform/deadline.h"
#include "platform/message_queue.h"
#include "platform/messages.h"

namespace test {

GameServer::GameServer()
    : process_({python3(), source_dir() + "tests/net/game_server.py"}) {
  const std::string first = process_.read_line(20000);
  // A first line of "port 5123" gives 5123; with another prefix, or no line within 20 seconds,
  // port_ stays 0.
  if (first.rfind("port ", 0) == 0) port_ = uint16_t(std::stoi(first.substr(5)));
}

bool GameServer::command(const std::string& line) {
  if (!process_.write(line + "\n")) return false;
  for (;;) {
    const std::string got = process_.read_line(20000);
    if (got.empty()) return false;
    if (got == "ok") return true;
    events_.push_back(got);
  }
}

std::string GameServer::wait_event(const std::string& prefix, int ms) {
  const plat::Deadline deadline{uint32_t(ms)};
  for (;;) {
    while (!events_.empty()) {
      std::string e = events_.front();
      events_.pop_front();
      if (e.rfind(prefix, 0) == 0) return e;
    }
    // Checked only after the queue is drained, so a wait of 0 ms still finds an event that is
    // already queued.
    const uint32_t left = deadline.remaining_ms();
    if (left == 0) return "";
    const std::string got = process_.read_line(int(left));
    if (got.empty()) return "";
    events_.push_back(got);
  }
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The unsigned type keeps the index in range: 0xAB gives 10 and 11, "ab", where a negative char
  // would index before the table.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

NotifyCollector::NotifyCollector() {
  thread_ = plat::Thread::start("notify", [this] {
    // The queue must exist before ready_ is set, since the constructor's caller may post to
    // thread() as soon as it returns.
    plat::ensure_queue();
    ready_.set();
    plat::Msg m;
    while (plat::get_message(m)) {
      if (m.id != kChannelNotifyMessage) continue;
      auto* context = reinterpret_cast<RecvContext*>(m.wparam);
      auto* record = reinterpret_cast<RequestRecord*>(m.lparam);
      Notice n;
      n.id = record->head.id;
      n.connection_id = context->connection_id;
      n.sequence = context->message_sequence;
      if (record->data) n.data.assign(reinterpret_cast<char*>(record->data), record->data_length);
      // Frees what both pointers lead to, so everything needed has been copied into n by now.
      FreeChannelNotification(m.wparam, m.lparam);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        notices_.push_back(n);
      }
      changed_.set();
    }
    return 0u;
  });
  ready_.wait_for(10000);
  thread_id_ = thread_->id();
}

NotifyCollector::~NotifyCollector() {
  // The quit message ends the get_message loop; the join follows because the thread's lambda uses
  // members through this.
  plat::post_thread_message(thread_id_, plat::msg::quit, 0, 0);
  thread_->join_for(10000);
}

std::vector<Notice> NotifyCollector::wait_for(size_t count, int ms) {
  const plat::Deadline deadline{uint32_t(ms)};
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (notices_.size() >= count) return notices_;
    }
    const uint32_t left = deadline.remaining_ms();
    if (left == 0) return all();
    // Several notices can merge into one signal of this automatic event, so the loop counts
    // notices_ again after each wake.
    changed_.wait_for(left);
  }
}

std::vector<Notice> NotifyCollector::all() {
  std::lock_guard<std::mutex> lock(mutex_);
  return notices_;
}

}  // namespace test
