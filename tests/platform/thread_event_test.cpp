#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>

#include "platform/end_now.h"
#include "platform/event.h"
#include "platform/init.h"
#include "platform/message_queue.h"
#include "platform/thread.h"
#include "tests/support/headless_platform.h"

namespace thread_event_test {

TEST(Event, AutomaticFreesOneWaitManualStays) {
  plat::Event automatic(plat::Reset::automatic, true);
  EXPECT_TRUE(automatic.wait_for(0));
  EXPECT_FALSE(automatic.wait_for(0));

  plat::Event manual(plat::Reset::manual, false);
  EXPECT_FALSE(manual.wait_for(10));
  manual.set();
  EXPECT_TRUE(manual.wait_for(0));
  EXPECT_TRUE(manual.wait_for(0));
  manual.reset();
  EXPECT_FALSE(manual.wait_for(0));
}

TEST(Event, WaitAnyConsumesOnlyTheEventItReturns) {
  plat::Event a(plat::Reset::automatic, false), b(plat::Reset::automatic, false);
  plat::Event* both[] = {&a, &b};
  EXPECT_EQ(plat::wait_any(both, 20), -1);
  a.set();
  b.set();
  EXPECT_EQ(plat::wait_any(both, 0), 0);
  EXPECT_TRUE(b.is_set());
  EXPECT_EQ(plat::wait_any(both, 0), 1);
  EXPECT_EQ(plat::wait_any(both, 0), -1);
}

TEST(Event, SetFromAnotherThreadWakesAWaitOnTwo) {
  plat::Event quit(plat::Reset::manual, false), reply(plat::Reset::manual, false);
  auto t = plat::Thread::start("setter", [&] {
    reply.set();
    return 7u;
  });
  ASSERT_TRUE(t);
  plat::Event* both[] = {&quit, &reply};
  EXPECT_EQ(plat::wait_any(both, 10000), 1);
  ASSERT_TRUE(t->join_for(10000));
  EXPECT_EQ(t->exit_code(), 7u);
}

TEST(Thread, JoinWithDeadlineLeavesARunningThreadAlone) {
  auto gate = std::make_shared<plat::Event>(plat::Reset::manual, false);
  auto t = plat::Thread::start("blocked", [gate] {
    gate->wait_for(plat::kInfinite);
    return 3u;
  });
  ASSERT_TRUE(t);
  EXPECT_NE(t->id(), plat::current_thread_id());
  EXPECT_FALSE(t->join_for(20));
  EXPECT_FALSE(t->exit_code());
  gate->set();
  EXPECT_TRUE(t->join_for(10000));
  EXPECT_EQ(t->exit_code(), 3u);
}

// A thread told to end that does not end within the join's bound ends the
// process at once: the end hooks run (the program tells its hall there) and
// the process exits with the end-now code, never returning from the join
// into finalizers under the live thread.  In a child process.
TEST(ThreadDeathTest, AJoinThatCannotFinishEndsTheProcessAfterItsHooks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        plat::detail::set_end_join_ms(50);
        plat::add_end_hook([] { std::fputs("the hall is told\n", stderr); });
        auto never = std::make_shared<plat::Event>(plat::Reset::manual, false);
        auto stuck = plat::Thread::start("stuck", [never] {
          never->wait_for(plat::kInfinite);
          return 0u;
        });
        stuck->join();
        std::fputs("the join returned\n", stderr);
      },
      ::testing::ExitedWithCode(plat::kEndNowExitCode), "the hall is told");
}

// A thread that is slow only because it waits for a CPU is waited for: the
// join's bound counts the thread's own time, so a machine loaded past its
// cores does not end the program under a thread that is finishing.  Here it
// runs at the idle priority beside a busy thread on one CPU: its 5 ms of
// work take far longer than the bound in real time.  In a child process.
TEST(ThreadDeathTest, AJoinWaitsForAThreadThatOnlyWaitsForACpu) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        plat::detail::set_end_join_ms(100);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        std::atomic<bool> done{false};
        std::thread busy([&done, one] {
          pthread_setaffinity_np(pthread_self(), sizeof one, &one);
          while (!done) {
          }
        });
        auto slow = plat::Thread::start("slow", [one] {
          pthread_setaffinity_np(pthread_self(), sizeof one, &one);
          sched_param idle{};
          pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
          timespec cpu{};
          do {
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
          } while (cpu.tv_sec == 0 && cpu.tv_nsec < 5000000);
          return 0u;
        });
        slow->join();
        done = true;
        busy.join();
        std::fputs("the join returned\n", stderr);
        std::fflush(stderr);
        ::_exit(0);
      },
      ::testing::ExitedWithCode(0), "the join returned");
}

// The platform's end does not make every thread the UI thread (one left
// running would reach the window system as if it were).
TEST(Thread, AnotherThreadIsNoUiThreadOnceThePlatformEnded) {
  { test::HeadlessPlatform platform; }
  EXPECT_TRUE(plat::on_ui_thread());
  std::atomic<int> on_ui{-1};
  auto other = plat::Thread::start("other", [&on_ui] {
    on_ui = plat::on_ui_thread() ? 1 : 0;
    return 0u;
  });
  ASSERT_TRUE(other);
  other->join();
  EXPECT_EQ(on_ui, 0);
}

TEST(MessageQueue, PostsNeedAQueueAndUndeliveredPayloadsAreDropped) {
  std::atomic<int> dropped{0};
  plat::Event has_queue(plat::Reset::manual, false), go(plat::Reset::manual, false);
  plat::Msg first;
  auto t = plat::Thread::start("receiver", [&] {
    plat::ensure_queue();
    has_queue.set();
    go.wait_for(plat::kInfinite);
    plat::get_message(first);
    return 0u;  // ends with one message still queued
  });
  ASSERT_TRUE(t);
  auto drop = [&](const plat::Msg&) { ++dropped; };
  ASSERT_TRUE(has_queue.wait_for(10000));
  EXPECT_FALSE(plat::post_thread_message(t->id() + 1000, 1, 0, 0, drop));
  EXPECT_TRUE(plat::post_thread_message(t->id(), 0x7E9, 11, 22, drop));
  EXPECT_TRUE(plat::post_thread_message(t->id(), 0x7E9, 33, 44, drop));
  go.set();
  ASSERT_TRUE(t->join_for(10000));
  EXPECT_EQ(first.id, 0x7E9u);
  EXPECT_EQ(first.wparam, 11u);
  EXPECT_EQ(first.lparam, 22u);
  EXPECT_EQ(dropped.load(), 1);
  EXPECT_FALSE(plat::post_thread_message(t->id(), 1, 0, 0, drop));
}

TEST(MessageQueue, QuitEndsGetMessage) {
  plat::post_quit_message(5);
  plat::Msg m;
  EXPECT_FALSE(plat::get_message(m));
  EXPECT_EQ(m.wparam, 5u);
  EXPECT_FALSE(plat::peek_message(m));
}

std::atomic<int> g_wakes{0};
void CountWake() { ++g_wakes; }

// A loop sleeps only on an empty queue: a post behind others needs no wake
// (each wake is a write to the window system's counter and a sleeper's turn).
TEST(MessageQueue, OnlyAPostToAnEmptyQueueWakesItsOwner) {
  plat::ensure_queue();
  g_wakes = 0;
  plat::set_queue_waker(&CountWake);
  const plat::ThreadId self = plat::current_thread_id();
  EXPECT_TRUE(plat::post_thread_message(self, 0x7E9, 1, 0));
  EXPECT_TRUE(plat::post_thread_message(self, 0x7E9, 2, 0));
  EXPECT_TRUE(plat::post_thread_message(self, 0x7E9, 3, 0));
  EXPECT_EQ(g_wakes.load(), 1);
  plat::Msg m;
  ASSERT_TRUE(plat::peek_message(m));
  EXPECT_TRUE(plat::post_thread_message(self, 0x7E9, 4, 0));  // still not empty
  EXPECT_EQ(g_wakes.load(), 1);
  while (plat::peek_message(m)) {
  }
  EXPECT_EQ(m.wparam, 4u);
  EXPECT_TRUE(plat::post_thread_message(self, 0x7E9, 5, 0));  // empty again
  EXPECT_EQ(g_wakes.load(), 2);
  plat::set_queue_waker(nullptr);
  while (plat::peek_message(m)) {
  }
}

}  // namespace thread_event_test
