// A terminate signal ends the program's waits on the UI thread: the wait
// under way at once, a later one at the signal's grace, while a wait whose
// condition already holds still sees it; a join, how a thread told to end
// is waited for, is not cut short.  A message box is no longer
// answered by anyone, and the loop still closes the main window.  The
// signals come from this process through the program's own handler.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/deadline.h"
#include "platform/event.h"
#include "platform/message_box.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/serviced_wait.h"
#include "platform/socket.h"
#include "platform/terminate_signal.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "tests/support/headless_platform.h"

namespace terminate_signal_test {

constexpr plat::Ipv4 kLoopback{0x7F000001};
// Longer than any wait here may take: a wait that holds on would show.
constexpr uint32_t kLongWaitMs = 120000;

// The headless platform with the program's handler, which only notes the
// signal (the platform's end gives the signals their default back).
class TerminateSignalTest : public ::testing::Test {
 protected:
  TerminateSignalTest() { plat::install_terminate_signals(); }
  static void Signal() { ASSERT_EQ(::raise(SIGTERM), 0); }
  test::HeadlessPlatform platform_;
};

TEST_F(TerminateSignalTest, AWaitUnderWayEndsAtOnceWithALastLook) {
  for (const bool done_at_the_last_look : {false, true}) {
    SCOPED_TRACE(done_at_the_last_look);
    plat::detail::reset_terminate_signals();  // not yet ending
    plat::install_terminate_signals();
    int slices = 0;
    std::vector<uint32_t> lengths;
    const plat::Deadline limit(kLongWaitMs);
    const bool done = plat::detail::serviced_wait(kLongWaitMs, [&](uint32_t ms) {
      lengths.push_back(ms);
      if (slices++ == 0) Signal();  // comes while the wait is under way
      return done_at_the_last_look && ms == 0;
    });
    EXPECT_EQ(done, done_at_the_last_look);
    // The slice that took the signal, then one look that waits no more.
    EXPECT_EQ(lengths, (std::vector<uint32_t>{plat::detail::kServicedSliceMs, 0u}));
    EXPECT_GT(limit.remaining_ms(), kLongWaitMs / 2);
  }
}

TEST_F(TerminateSignalTest, AWaitBegunAfterTheSignalLastsNoLongerThanTheGrace) {
  Signal();
  EXPECT_TRUE(plat::detail::terminating());
  EXPECT_LE(plat::detail::terminate_grace_left_ms(), plat::kTerminateGraceMs);
  // An event nobody sets, and one already set.
  plat::Event never(plat::Reset::manual, false);
  plat::Event set(plat::Reset::manual, true);
  const plat::Deadline limit(kLongWaitMs);
  EXPECT_FALSE(never.wait_for(kLongWaitMs));
  EXPECT_TRUE(set.wait_for(kLongWaitMs));
  // A wait without a bound that the signal does not cut short fails the
  // test, it does not hang it: after kLongWaitMs the event is set.
  plat::Event done(plat::Reset::manual, false);
  std::thread watchdog([&] {
    if (done.wait_for(kLongWaitMs)) return;
    never.set();
  });
  // Once the grace is over, a wait only looks.
  EXPECT_FALSE(never.wait_for(plat::kInfinite));
  EXPECT_EQ(plat::detail::terminate_grace_left_ms(), 0u);
  EXPECT_TRUE(set.wait_for(plat::kInfinite));
  EXPECT_GT(limit.remaining_ms(), kLongWaitMs / 2);
  done.set();
  watchdog.join();
}

// A join is how a thread told to end is waited for: the signal does not cut
// it short, past the grace too.  The thread is in a long call (longer than
// the grace) when it is joined; the join returns with its body returned.
TEST_F(TerminateSignalTest, AJoinAfterTheSignalWaitsForTheThreadToFinish) {
  Signal();
  std::atomic<bool> returned{false};
  auto busy = plat::Thread::start("busy", [&returned] {
    plat::Event(plat::Reset::manual, false).wait_for(plat::kTerminateGraceMs + 300);
    returned = true;
    return 0u;
  });
  ASSERT_TRUE(busy);
  busy->join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(plat::detail::terminate_grace_left_ms(), 0u);
}

// The connect wait and a read wait on a peer that never answers: a connect
// to a listener whose queue is full is never completed.
TEST_F(TerminateSignalTest, SocketWaitsEndToo) {
  auto listener = plat::LoopbackListener::open(0);
  ASSERT_TRUE(listener);
  auto filler = plat::Socket::tcp();
  ASSERT_TRUE(filler);
  ASSERT_TRUE(filler->connect(kLoopback, listener->port(), kLongWaitMs));  // fills the queue
  Signal();
  const plat::Deadline limit(kLongWaitMs);
  auto hanging = plat::Socket::tcp();
  ASSERT_TRUE(hanging);
  EXPECT_FALSE(hanging->connect(kLoopback, listener->port(), kLongWaitMs));
  EXPECT_FALSE(filler->wait(plat::Want::read, kLongWaitMs));
  EXPECT_GT(limit.remaining_ms(), kLongWaitMs / 2);
}

// Nobody answers a box once the program ends: the answer that starts
// nothing, whatever the default button or a scripted answer.
TEST_F(TerminateSignalTest, ABoxIsAnsweredWithTheAnswerThatStartsNothing) {
  struct Case {
    plat::Buttons buttons;
    int default_button;
    int answer;
  };
  const Case cases[] = {{plat::Buttons::ok, 0, plat::answer_ok},
                        {plat::Buttons::ok_cancel, 0, plat::answer_cancel},
                        {plat::Buttons::yes_no, 0, plat::answer_no},
                        {plat::Buttons::yes_no_cancel, 1, plat::answer_cancel}};
  Signal();
  for (const Case& c : cases) {
    platform_.answer_next_box(plat::answer_yes);
    EXPECT_EQ(plat::message_box(0, "start the hall?", "", c.buttons, plat::Icon::question,
                                c.default_button),
              c.answer)
        << int(c.buttons);
  }
}

struct CloseRecorder : plat::WindowProc {
  std::vector<uintptr_t> closes;
  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t wparam, uintptr_t) override {
    if (id == plat::msg::close) closes.push_back(wparam);
    return 0;
  }
};

// The loop takes the signal once and closes the main window as from a
// signal; the program stays ending.
TEST_F(TerminateSignalTest, TheLoopClosesTheMainWindowOnce) {
  CloseRecorder proc;
  plat::WindowParams p;
  p.rect = {0, 0, 100, 80};
  const plat::Hwnd w = plat::create_window(plat::WindowClass{"frame"}, p, &proc);
  ASSERT_NE(w, 0u);
  plat::set_main_window(w);
  Signal();
  plat::pump();
  plat::pump();
  EXPECT_EQ(proc.closes, (std::vector<uintptr_t>{plat::kCloseOnSignal}));
  EXPECT_TRUE(plat::detail::terminating());
}

// A thread the platform starts never takes the signal: one sent while the UI
// thread blocks it waits for the UI thread (another thread's handler may
// run only at that thread's next call into a sanitizer's runtime, never
// made by a thread that ends), and the thread that started it keeps its mask.
TEST_F(TerminateSignalTest, ASignalWaitsForTheUiThreadRatherThanGoingToAPlatformThread) {
  auto blocked = [](int signal) {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
  };
  ASSERT_FALSE(blocked(SIGTERM));
  plat::Event release(plat::Reset::manual, false);
  std::atomic<int> worker_blocks{-1};
  auto worker = plat::Thread::start("worker", [&] {
    worker_blocks = (blocked(SIGTERM) ? 1 : 0) + (blocked(SIGINT) ? 2 : 0);
    release.wait_for(kLongWaitMs);
    return 0u;
  });
  ASSERT_TRUE(worker);
  EXPECT_FALSE(blocked(SIGTERM));
  EXPECT_FALSE(blocked(SIGINT));
  {
    const plat::detail::TerminateSignalsBlocked for_a_moment;
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    sigset_t pending;
    ASSERT_EQ(sigpending(&pending), 0);
    EXPECT_EQ(sigismember(&pending, SIGTERM), 1);
    EXPECT_FALSE(plat::detail::terminating());
  }
  EXPECT_TRUE(plat::detail::terminating());  // taken here once unblocked
  release.set();
  worker->join();
  EXPECT_EQ(worker_blocks, 3);
}

}  // namespace terminate_signal_test
