/*
 * Checks sending a message to a window and getting its answer back, on the sender's own thread and
 * across threads. AnsweringProc computes the answers and records what arrived; OtherThreadWindow
 * owns a window on a second thread and controls when that thread pumps. With the owner idle a send
 * runs out of time, with it pumping the send is answered, and with it ended there is no answer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/bus.h"
#include "platform/event.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "tests/support/headless_platform.h"

namespace send_message_test {

constexpr uint32_t kAsk = plat::msg::user + 5;

// Answers kAsk with w + l and copy-data with its size, keeping what it got.
struct AnsweringProc : plat::WindowProc {
  // Has no lock: the tests read it on the handling thread, after a signalled pass, or after end()
  // has joined the owner.
  std::vector<std::string> got;
  // Atomic because the owner thread writes it and the test thread reads it.
  std::atomic<plat::ThreadId> ran_on{0};
  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t w, uintptr_t l) override {
    ran_on = plat::current_thread_id();
    if (id == kAsk) {
      got.push_back("ask " + std::to_string(w));
      return intptr_t(w + l);
    }
    if (id == plat::msg::copy_data) {
      // The pointer travels in l. The text is built from bytes and size, so the data needs no
      // terminating zero.
      const auto* data = reinterpret_cast<const plat::CopyData*>(l);
      got.push_back("copy " + std::to_string(w) + " " + std::to_string(data->kind) + " " +
                    std::string(reinterpret_cast<const char*>(data->bytes), data->size));
      return data->size;
    }
    return 0;
  }
};

// A window owned by a thread of its own that pumps only when told to.
class OtherThreadWindow {
 public:
  explicit OtherThreadWindow(AnsweringProc& proc) {
    // The window is created inside the thread, which makes that thread its owner. The constructor
    // waits for created_, so hwnd() is set when it returns.
    thread_ = plat::Thread::start("window owner", [this, &proc] {
      plat::WindowParams p;
      p.kind = plat::WindowKind::message_only;
      hwnd_ = plat::create_window(plat::WindowClass{"other"}, p, &proc);
      created_.set();
      for (;;) {
        // Until pumping_ is set the thread sleeps on go_, and sent messages stay unhandled.
        if (pumping_) {
          plat::wait_message(10);
        } else {
          go_.wait_for(plat::kInfinite);
        }
        // Tested before pumping, so a message still queued when end() is called is not handled by
        // this loop.
        if (quit_) break;
        plat::pump();
        pumped_.set();
      }
      if (!keep_window_) plat::destroy_window(hwnd_);
      return 0u;
    });
    created_.wait_for(5000);
  }
  ~OtherThreadWindow() { end(); }
  void end() {
    // A test may call end() itself; the destructor's second call then finds no thread and returns.
    if (!thread_) return;
    // Set before go_: a thread woken first could miss it, pump once more and sleep again with
    // nobody left to wake it.
    quit_ = true;
    go_.set();
    thread_->join_for(5000);
    thread_.reset();
  }
  void pump_once() {
    go_.set();
    pumped_.wait_for(5000);
  }
  // From now on the owner pumps whenever a message waits.
  void keep_pumping() {
    // Set before go_ for the same reason as quit_ in end().
    pumping_ = true;
    go_.set();
  }
  plat::Hwnd hwnd() const { return hwnd_; }
  bool keep_window_ = false;

 private:
  plat::Event created_{plat::Reset::manual, false};
  // Automatic reset, so one set() lets through one pass of the loop.
  plat::Event go_{plat::Reset::automatic, false};
  plat::Event pumped_{plat::Reset::automatic, false};
  std::atomic<bool> quit_{false};
  std::atomic<bool> pumping_{false};
  std::atomic<plat::Hwnd> hwnd_{0};
  std::unique_ptr<plat::Thread> thread_;
};

TEST(SendMessageTest, OwnThreadWindowAnswersAtOnce) {
  test::HeadlessPlatform platform;
  AnsweringProc proc;
  plat::Hwnd w = plat::create_window(plat::WindowClass{"own"}, {}, &proc);
  EXPECT_EQ(plat::send_message(w, kAsk, 2, 3), 5);
  const uint8_t bytes[] = {'h', 'i'};
  // 77 arrives as w and 9 as the data's kind; the answer 2 is the size of "hi".
  EXPECT_EQ(plat::send_copy_data(w, 77, 9, bytes, 100), 2);
  EXPECT_EQ(proc.got, (std::vector<std::string>{"ask 2", "copy 77 9 hi"}));
  EXPECT_EQ(proc.ran_on.load(), plat::current_thread_id());
  EXPECT_FALSE(plat::send_message_timeout(w + 1, kAsk, 0, 0, 10).has_value());

  auto journal = platform.journal();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back().kind, plat::JournalKind::bus);
  EXPECT_EQ(journal.back().text, "copydata");
  EXPECT_EQ(journal.back().detail, "hi");
  EXPECT_EQ(journal.back().values, (std::vector<int64_t>{77, 9, 2}));
}

TEST(SendMessageTest, OtherThreadAnswersWhenItPumpsAndLateSendsAreStillHandled) {
  test::HeadlessPlatform platform;
  AnsweringProc proc;
  OtherThreadWindow other(proc);
  ASSERT_NE(other.hwnd(), 0u);

  // The owner does not pump: the sender gives up, the message waits.
  EXPECT_FALSE(plat::send_message_timeout(other.hwnd(), kAsk, 1, 1, 50).has_value());
  const uint8_t bytes[] = {'a', 'b', 'c'};
  EXPECT_FALSE(plat::send_copy_data(other.hwnd(), 5, 14, bytes, 50).has_value());
  // Both senders have given up, yet one pass handles both messages in the order they were sent,
  // data included.
  other.pump_once();
  EXPECT_EQ(proc.got, (std::vector<std::string>{"ask 1", "copy 5 14 abc"}));
  EXPECT_NE(proc.ran_on.load(), plat::current_thread_id());

  // A sender that waits long enough gets the answer from the next pass.
  other.keep_pumping();
  EXPECT_EQ(plat::send_message_timeout(other.hwnd(), kAsk, 20, 22, 5000), 42);
  EXPECT_EQ(plat::send_copy_data(other.hwnd(), 6, 1, bytes, 5000), 3);
}

TEST(SendMessageTest, AnEndedOwnerThreadLeavesTheSenderWithoutAnAnswer) {
  test::HeadlessPlatform platform;
  AnsweringProc proc;
  OtherThreadWindow other(proc);
  other.keep_window_ = true;  // the record stays; its thread and queue go
  const plat::Hwnd w = other.hwnd();
  // Starts with a value, so an empty result can only come from the send.
  std::optional<intptr_t> answer = 1;
  auto sender = plat::Thread::start("sender", [&] {
    answer = plat::send_message_timeout(w, kAsk, 1, 1, 5000);
    return 0u;
  });
  // The owner may end before or after the message is sent; either way the sender must come back
  // without an answer.
  other.end();
  ASSERT_TRUE(sender->join_for(6000));
  EXPECT_FALSE(answer.has_value());
  EXPECT_TRUE(proc.got.empty());
}

}  // namespace send_message_test
