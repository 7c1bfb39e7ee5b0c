// Window timers run by the loop pass on the manual clock, and the loop that
// sleeps until a timer is due or a message arrives.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/thread.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "platform/window_system.h"
#include "tests/support/headless_platform.h"

namespace timer_test {

struct TimerProcWindow : plat::WindowProc {
  std::vector<uintptr_t> timer_messages;
  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t w, uintptr_t) override {
    if (id == plat::msg::timer) timer_messages.push_back(w);
    if (id == plat::msg::user) plat::post_quit_message(int(w));
    return 0;
  }
};

class Timers : public ::testing::Test {
 protected:
  plat::Hwnd Make() {
    plat::WindowParams p;
    p.rect = {0, 0, 10, 10};
    return plat::create_window(plat::WindowClass{"timers"}, p, &proc);
  }
  void Advance(uint32_t ms, int passes = 1) {
    platform.clock().advance(ms);
    for (int i = 0; i < passes; ++i) plat::pump();
  }
  test::HeadlessPlatform platform;
  TimerProcWindow proc;
};

TEST_F(Timers, RunByDeadlineAtMostOnceAPassAndReArmedFromWhenTheyRan) {
  plat::Hwnd w = Make();
  std::vector<std::string> runs;
  ASSERT_TRUE(plat::set_timer(w, 1, 10, [&](plat::Hwnd h, uint32_t id) {
    runs.push_back("a" + std::to_string(id) + (h == w ? "" : "?"));
  }));
  ASSERT_TRUE(plat::set_timer(w, 2, 25));  // no procedure: the timer message
  Advance(9);
  EXPECT_TRUE(runs.empty());
  Advance(1);
  EXPECT_EQ(runs, (std::vector<std::string>{"a1"}));
  Advance(100, 3);  // late: each once, then from now on
  EXPECT_EQ(runs.size(), 2u);
  EXPECT_EQ(proc.timer_messages, (std::vector<uintptr_t>{2}));
  Advance(9);
  EXPECT_EQ(runs.size(), 2u);
  Advance(1);
  EXPECT_EQ(runs.size(), 3u);

  // Replacing re-arms; killing stops; a second kill finds nothing.
  ASSERT_TRUE(plat::set_timer(w, 1, 50, [&](plat::Hwnd, uint32_t) { runs.push_back("b"); }));
  Advance(49);
  EXPECT_EQ(runs.size(), 3u);
  Advance(1);
  EXPECT_EQ(runs.back(), "b");
  EXPECT_TRUE(plat::kill_timer(w, 1));
  EXPECT_FALSE(plat::kill_timer(w, 1));
  Advance(500);
  EXPECT_EQ(runs.size(), 4u);
}

TEST_F(Timers, RefusesAnIntervalOfZeroAndAWindowThatIsGone) {
  plat::Hwnd w = Make();
  EXPECT_FALSE(plat::set_timer(w, 1, 0));
  EXPECT_FALSE(plat::set_timer(w + 1000, 1, 5));
  EXPECT_FALSE(plat::set_timer(0, 1, 5));
  ASSERT_TRUE(plat::set_timer(w, 1, 5));
  plat::destroy_window(w);  // takes its timers with it
  EXPECT_FALSE(plat::kill_timer(w, 1));
  EXPECT_EQ(plat::detail::ms_until_next_timer(), std::nullopt);
}

TEST_F(Timers, AProcedureIsNeverEnteredAgainWhileItRuns) {
  plat::Hwnd w = Make();
  int depth = 0, deepest = 0, runs = 0, other = 0;
  ASSERT_TRUE(plat::set_timer(w, 1, 5, [&](plat::Hwnd, uint32_t) {
    ++runs;
    deepest = std::max(deepest, ++depth);
    // A loop pumped inside the call: the clock moves on, other timers run.
    Advance(20, 3);
    --depth;
  }));
  ASSERT_TRUE(plat::set_timer(w, 2, 5, [&](plat::Hwnd, uint32_t) { ++other; }));
  Advance(5);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(other, 1);  // inside the call; after it, timer 2 is no longer due
  plat::kill_timer(w, 1);
  plat::kill_timer(w, 2);
  // Killed while running, it never runs again.
  ASSERT_TRUE(plat::set_timer(w, 3, 5, [&](plat::Hwnd h, uint32_t id) {
    plat::kill_timer(h, id);
    ++runs;
  }));
  Advance(5, 2);
  Advance(20, 2);
  EXPECT_EQ(runs, 2);
}

TEST_F(Timers, NoTimerRunsWhileAModalBoxIsUp) {
  plat::Hwnd w = Make();
  int runs = 0;
  ASSERT_TRUE(plat::set_timer(w, 1, 5, [&](plat::Hwnd, uint32_t) { ++runs; }));
  plat::set_message_box_shower([&](const plat::MessageBoxRequest&) {
    Advance(50, 3);
    return int(plat::answer_ok);
  });
  plat::message_box(w, "text", "", plat::Buttons::ok, plat::Icon::none);
  EXPECT_EQ(runs, 0);
  plat::pump();
  EXPECT_EQ(runs, 1);
}

TEST_F(Timers, ARestingTimerRunsWhenDueButSetsNoDeadlineUntilTheThreadHandlesSomething) {
  plat::Hwnd w = Make();
  int ticks = 0;
  ASSERT_TRUE(plat::set_timer(w, 1, 5, [&](plat::Hwnd h, uint32_t id) {
    ++ticks;
    plat::set_timer_resting(h, id, true);  // an idle tick rests at once
  }));
  EXPECT_EQ(plat::detail::ms_until_next_timer(), 5u);
  Advance(5);
  EXPECT_EQ(ticks, 1);
  // Resting: no deadline for the loop's sleep, but a pass that finds it due
  // still runs it.
  EXPECT_EQ(plat::detail::ms_until_next_timer(), std::nullopt);
  Advance(5);
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(plat::detail::ms_until_next_timer(), std::nullopt);
  // A message handled by any window of the thread wakes it.
  plat::send_message(w, plat::msg::user + 1, 0, 0);
  EXPECT_EQ(plat::detail::ms_until_next_timer(), 5u);
  // So does setting it again, and a timer that never rests keeps its deadline.
  ASSERT_TRUE(plat::set_timer_resting(w, 1, true));
  EXPECT_EQ(plat::detail::ms_until_next_timer(), std::nullopt);
  ASSERT_TRUE(plat::set_timer(w, 2, 40));
  EXPECT_EQ(plat::detail::ms_until_next_timer(), 40u);
  ASSERT_TRUE(plat::set_timer(w, 1, 5));
  EXPECT_EQ(plat::detail::ms_until_next_timer(), 5u);
  EXPECT_FALSE(plat::set_timer_resting(w, 9, true));
}

// Neither another timer due in the same pass nor a paint (which only shows
// what was drawn) wakes a resting timer for a pass of its own: the resting
// one runs after the others, and the loop's deadline stays theirs.
TEST_F(Timers, OtherTimersOfItsPassAndPaintsLeaveARestingTimerAtRest) {
  plat::WindowParams p;
  p.rect = {0, 0, 10, 10};
  p.visible = true;
  const plat::Hwnd w = plat::create_window(plat::WindowClass{"timers"}, p, &proc);
  std::vector<uint32_t> order;
  ASSERT_TRUE(plat::set_timer(w, 1, 5, [&](plat::Hwnd h, uint32_t id) {
    order.push_back(id);
    plat::set_timer_resting(h, id, true);
  }));
  ASSERT_TRUE(plat::set_timer(w, 2, 40, [&](plat::Hwnd, uint32_t id) { order.push_back(id); }));
  Advance(5);
  ASSERT_EQ(order, (std::vector<uint32_t>{1}));
  Advance(35);
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 1}));  // the resting one last
  EXPECT_EQ(plat::detail::ms_until_next_timer(), 40u);

  plat::invalidate(w, nullptr);
  plat::pump();
  EXPECT_TRUE(plat::update_region(w).empty());  // painted
  EXPECT_EQ(plat::detail::ms_until_next_timer(), 40u);
  plat::send_message(w, plat::msg::user + 1, 0, 0);
  EXPECT_EQ(plat::detail::ms_until_next_timer(), 5u);  // a message still wakes it
}

// A rest with an end: the loop sleeps until then (never before the timer's
// own interval), and anything the thread handles ends the rest sooner.
TEST_F(Timers, ARestWithAnEndSetsTheLoopsDeadlineThere) {
  plat::Hwnd w = Make();
  ASSERT_TRUE(plat::set_timer(w, 1, 5));
  ASSERT_TRUE(plat::set_timer_resting(w, 1, true, 300));
  EXPECT_EQ(plat::detail::ms_until_next_timer(), 300u);
  platform.clock().advance(120);
  EXPECT_EQ(plat::detail::ms_until_next_timer(), 180u);
  platform.clock().advance(200);
  EXPECT_EQ(plat::detail::ms_until_next_timer(), 0u);
  ASSERT_TRUE(plat::set_timer(w, 1, 5));
  ASSERT_TRUE(plat::set_timer_resting(w, 1, true, 1));
  EXPECT_EQ(plat::detail::ms_until_next_timer(), 5u);  // not before its interval
  ASSERT_TRUE(plat::set_timer_resting(w, 1, true, 300));
  plat::send_message(w, plat::msg::user + 1, 0, 0);
  EXPECT_EQ(plat::detail::ms_until_next_timer(), 5u);
}

// A timer with slack runs in the first pass at or after its due time, but
// ends the loop's sleep only when its slack is spent too; it is re-armed
// from when it ran, and without slack it is an ordinary timer again.
TEST_F(Timers, ATimerWithSlackWaitsForAWakeUpItDidNotBring) {
  plat::Hwnd w = Make();
  int runs = 0;
  ASSERT_TRUE(plat::set_timer(w, 1, 1000, [&](plat::Hwnd, uint32_t) { ++runs; }));
  ASSERT_TRUE(plat::set_timer_slack(w, 1, 250));
  EXPECT_FALSE(plat::set_timer_slack(w, 2, 250));
  EXPECT_EQ(plat::detail::ms_until_next_timer(), 1250u);
  Advance(999);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(plat::detail::ms_until_next_timer(), 251u);
  Advance(101);  // a pass 100 ms past its due time, brought by something else
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(plat::detail::ms_until_next_timer(), 1250u);  // from when it ran

  // Another timer's earlier deadline is the loop's; once the slack is
  // spent the timer is due at once.
  ASSERT_TRUE(plat::set_timer(w, 2, 100));
  EXPECT_EQ(plat::detail::ms_until_next_timer(), 100u);
  ASSERT_TRUE(plat::kill_timer(w, 2));
  platform.clock().advance(1300);
  EXPECT_EQ(plat::detail::ms_until_next_timer(), 0u);
  plat::pump();
  EXPECT_EQ(runs, 2);

  ASSERT_TRUE(plat::set_timer_slack(w, 1, 0));
  EXPECT_EQ(plat::detail::ms_until_next_timer(), 1000u);
  ASSERT_TRUE(plat::set_timer_slack(w, 1, 250));
  ASSERT_TRUE(plat::set_timer(w, 1, 1000));  // set again: a timer without slack
  EXPECT_EQ(plat::detail::ms_until_next_timer(), 1000u);
}
// A window system that counts the loop's sleeps.
class SleepCountingSystem : public plat::detail::WindowSystem {
 public:
  void created(const plat::detail::WindowState&) override {}
  void destroyed(plat::Hwnd) override {}
  void changed(const plat::detail::WindowState&) override {}
  void present(plat::Hwnd, const std::vector<plat::Rect>&, const plat::PixelView&) override {}
  std::optional<plat::WindowPicture> capture(plat::Hwnd) override { return std::nullopt; }
  void poll_events() override {}
  void wait_events(uint32_t ms) override {
    ++sleeps;
    plat::wait_message(ms);
  }
  int screen_depth() override { return 32; }
  plat::Size screen_size() override { return {640, 480}; }
  plat::Rect work_area() override { return {0, 0, 640, 480}; }
  std::atomic<int> sleeps{0};
};

// What a timer drew is shown in the wake-up that drew it: the loop paints
// the window before it sleeps.
TEST_F(Timers, TheLoopPaintsWhatATimerDrewBeforeItSleeps) {
  auto owned = std::make_unique<SleepCountingSystem>();
  SleepCountingSystem* system = owned.get();
  plat::detail::install_window_system(std::move(owned));
  struct Painted : plat::WindowProc {
    bool armed = false;
    int sleeps_before_paint = -1;
    SleepCountingSystem* system = nullptr;
    intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t, uintptr_t) override {
      if (id == plat::msg::paint && armed && sleeps_before_paint < 0) {
        sleeps_before_paint = system->sleeps;
        plat::post_quit_message(0);
      }
      return 0;
    }
  } painted;
  painted.system = system;
  plat::WindowParams p;
  p.rect = {0, 0, 10, 10};
  p.visible = true;
  const plat::Hwnd w = plat::create_window(plat::WindowClass{"painted"}, p, &painted);
  plat::pump();  // the first paint of the new window
  painted.armed = true;
  ASSERT_TRUE(plat::set_timer(w, 1, 5, [](plat::Hwnd h, uint32_t id) {
    plat::invalidate(h, nullptr);
    plat::set_timer_resting(h, id, true);
  }));
  platform.clock().advance(5);
  EXPECT_EQ(plat::run_message_loop(), 0);
  EXPECT_EQ(painted.sleeps_before_paint, 0);
  plat::destroy_window(w);
  plat::detail::install_window_system(nullptr);
}

TEST_F(Timers, TheLoopRunsUntilTheQuitMessageAndWakesForPostsFromOtherThreads) {
  plat::Hwnd w = Make();
  auto sender = plat::Thread::start("sender", [w]() -> uint32_t {
    plat::post_message(w, plat::msg::user, 7, 0);
    return 0;
  });
  EXPECT_EQ(plat::run_message_loop(), 7);
  EXPECT_TRUE(sender->join_for(5000));
}

}  // namespace timer_test
