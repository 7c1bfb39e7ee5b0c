// The native message box on the X server, shown by this process: SDL draws
// it in a child process that the UI thread forks and waits for.  While it is
// up the program's windows are shown again when something uncovers them, and
// the program's own terminate signal takes the box down with the answer that
// starts nothing.  A message another thread sends to the program's windows
// is answered while the box is up.  (The client's box ended from outside, and the client
// killed with one up: tests/e2e_display/program_end_display_test.cpp.)
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/init.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "tests/display/display_check.h"
#include "tests/display/painted_window.h"
#include "tests/display/x_screen.h"
#include "tests/support/test_folders.h"

namespace native_box_display_test {

constexpr int kW = 160, kH = 120;
// The window's ground as a COLORREF (0x00BBGGRR) and as the screen shows it.
constexpr uint32_t kGround = 0x3C8CD2;
constexpr uint32_t kGroundOnScreen = 0xD28C3C;
constexpr int kWaitMs = 60000;

// The children of the UI thread (this process's first thread, which forks
// the box's child).
struct Children {
  int pid[16];
  int count = 0;
  bool empty() const { return count == 0; }
  int front() const { return pid[0]; }
  const int* begin() const { return pid; }
  const int* end() const { return pid + count; }
};

// Read without allocating: the helper thread reads them while the UI thread
// forks, and a child forked while another thread holds a lock of
// AddressSanitizer's allocator (whose runtime here has no fork handlers)
// waits on that lock for ever, its box never shown.
Children UiThreadChildren() {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", int(::getpid()),
                int(::getpid()));
  Children out;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char text[512];
  const ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  int pid = -1;
  for (ssize_t i = 0; i <= n; ++i) {
    if (i < n && text[i] >= '0' && text[i] <= '9') {
      pid = (pid < 0 ? 0 : pid * 10) + (text[i] - '0');
    } else if (pid >= 0) {
      if (out.count < int(std::size(out.pid))) out.pid[out.count++] = pid;
      pid = -1;
    }
  }
  return out;
}

// The box's child once its window shows on the X server; 0 when none came.
int WaitForBox(const std::string& caption) {
  for (int waited = 0; waited < kWaitMs; waited += 20) {
    const Children children = UiThreadChildren();
    if (!children.empty() && test::AWindowNamedIsShown(caption)) return children.front();
    test::SleepMs(20);
  }
  return 0;
}

bool ScreenShowsTheGround() {
  const test::Rgb shown = test::ReadXScreen(kW, kH);
  if (shown.empty()) return false;
  for (uint32_t p : shown)
    if (p != kGroundOnScreen) return false;
  return true;
}

// The interactive backend in this process with a painted window at the
// screen's corner, shown on the server.
class BoxScene {
 public:
  explicit BoxScene(bool terminate_signals) {
    test::KeepDisplayLibrariesLoaded();
    plat::InitOptions options;
    options.backend = plat::Backend::sdl;
    options.terminate_signals = terminate_signals;
    up_ = plat::init(options);
    if (!up_) return;
    window_ = std::make_unique<test::PaintedWindow>(kW, kH, "under the box", kGround);
    window_->Show();
    test::WaitForXScreen(kW, kH, test::Rgb(size_t(kW * kH), kGroundOnScreen));
  }
  ~BoxScene() {
    window_.reset();
    if (up_) plat::shutdown();
  }
  bool up() const { return up_; }

 private:
  test::TestFolders folders_;
  bool up_ = false;
  std::unique_ptr<test::PaintedWindow> window_;
};

// Ends whatever child the UI thread still has, so that a box the test could
// not reach does not hold the test for ever.
void EndEveryChild() {
  for (int pid : UiThreadChildren()) ::kill(pid, SIGKILL);
}

// Until the box is answered: SDL may try another way to show a box it could
// not show (zenity, when installed): every child of the UI thread but the
// box's `child` goes, and all of them when no box came.
void EndOtherChildrenUntil(const std::atomic<bool>& answered, int child) {
  while (!answered) {
    if (child <= 0) EndEveryChild();
    for (int pid : UiThreadChildren())
      if (pid != child) ::kill(pid, SIGKILL);
    test::SleepMs(20);
  }
}

// The box is asked for once the helper thread runs its own code: a thread
// that is starting allocates (its runtime's state), which must not meet
// the box's fork (see UiThreadChildren).
void AwaitHelper(const std::atomic<bool>& running) {
  while (!running) std::this_thread::yield();
}

TEST(NativeBoxDisplay, AWindowUnderTheBoxIsShownAgainWhileTheBoxIsUp) {
  BoxScene scene(false);
  ASSERT_TRUE(scene.up()) << "no X display (the test runs under xvfb-run)";
  ASSERT_TRUE(ScreenShowsTheGround());
  const std::string caption = "tavrel box under test";
  int child = 0;
  bool covered = false, shown_again = false;
  std::atomic<bool> running{false}, answered{false};
  std::thread helper([&] {
    running = true;
    child = WaitForBox(caption);
    if (child > 0) {
      covered = test::CoverBriefly(0, 0, kW, kH);
      for (int waited = 0; waited < kWaitMs && !(shown_again = ScreenShowsTheGround());
           waited += 20)
        test::SleepMs(20);
      ::kill(child, SIGTERM);
    }
    EndOtherChildrenUntil(answered, child);
  });
  AwaitHelper(running);
  const int answer = plat::message_box(0, "Hidden and shown again", caption,
                                       plat::Buttons::ok_cancel, plat::Icon::information);
  answered = true;
  helper.join();
  ASSERT_GT(child, 0) << "no box came up";
  EXPECT_TRUE(covered);
  EXPECT_TRUE(shown_again) << "the window under the box stayed covered";
  // Nobody answered: SDL reports its child's end, which the default answers.
  EXPECT_EQ(answer, plat::answer_ok);
  EXPECT_TRUE(UiThreadChildren().empty());
}

// A window of the UI thread that answers one message: its number plus one.
class AnsweringWindow : public plat::WindowProc {
 public:
  static constexpr uint32_t kAsk = plat::msg::app + 7;
  AnsweringWindow() {
    plat::WindowParams p;
    p.rect = {0, 0, 16, 16};
    p.visible = false;
    p.title = "answers";
    window_ = plat::create_window(plat::WindowClass{"host"}, p, this);
  }
  ~AnsweringWindow() override {
    if (plat::is_window(window_)) plat::destroy_window(window_);
  }
  plat::Hwnd hwnd() const { return window_; }
  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t w, uintptr_t) override {
    if (id != kAsk) return 0;
    ++asked;
    return intptr_t(w) + 1;
  }
  std::atomic<int> asked{0};

 private:
  plat::Hwnd window_ = 0;
};

// What another thread or process sends to the program's windows (the hall's
// entry data) is answered while the box waits for the player, not after.
TEST(NativeBoxDisplay, AMessageSentWhileTheBoxIsUpIsAnsweredAtOnce) {
  BoxScene scene(false);
  ASSERT_TRUE(scene.up()) << "no X display (the test runs under xvfb-run)";
  AnsweringWindow window;
  ASSERT_NE(window.hwnd(), 0u);
  const std::string caption = "tavrel box while a message comes";
  int child = 0;
  std::optional<intptr_t> reply;
  int asked_under_the_box = -1;
  std::atomic<bool> running{false}, answered{false};
  std::thread helper([&] {
    running = true;
    child = WaitForBox(caption);
    if (child > 0) {
      reply = plat::send_message_timeout(window.hwnd(), AnsweringWindow::kAsk, 41, 0, kWaitMs);
      asked_under_the_box = window.asked;
      ::kill(child, SIGTERM);
    }
    EndOtherChildrenUntil(answered, child);
  });
  AwaitHelper(running);
  plat::message_box(0, "Waiting for the player", caption, plat::Buttons::ok,
                    plat::Icon::information);
  answered = true;
  helper.join();
  ASSERT_GT(child, 0) << "no box came up";
  ASSERT_TRUE(reply.has_value()) << "the message waited for the box";
  EXPECT_EQ(*reply, 42);
  EXPECT_EQ(asked_under_the_box, 1);
  EXPECT_EQ(window.asked, 1);
  EXPECT_TRUE(UiThreadChildren().empty());
}

TEST(NativeBoxDisplay, TheProgramsTerminateSignalTakesTheBoxDownAndShowsNoOther) {
  BoxScene scene(true);
  ASSERT_TRUE(scene.up()) << "no X display (the test runs under xvfb-run)";
  const std::string caption = "tavrel box for a terminate signal";
  int child = 0;
  std::atomic<bool> running{false};
  std::thread helper([&] {
    running = true;
    child = WaitForBox(caption);
    if (child > 0)
      ::kill(::getpid(), SIGTERM);  // noted by the program's handler
    else
      EndEveryChild();
  });
  AwaitHelper(running);
  const int answer = plat::message_box(0, "Start the hall?", caption, plat::Buttons::yes_no,
                                       plat::Icon::question);
  helper.join();
  ASSERT_GT(child, 0) << "no box came up";
  // The answer that starts nothing, and the box's child ended with it.
  EXPECT_EQ(answer, plat::answer_no);
  EXPECT_TRUE(UiThreadChildren().empty());
  // The program is ending: a later box is not shown at all.
  EXPECT_EQ(plat::message_box(0, "Really?", caption, plat::Buttons::yes_no_cancel,
                              plat::Icon::question),
            plat::answer_cancel);
  EXPECT_TRUE(UiThreadChildren().empty());
}

}  // namespace native_box_display_test
