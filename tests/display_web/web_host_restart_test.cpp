// The web views' host process on an X server, played by a stand-in host
// (tests/platform/fake_web_host) that serves pages without any engine: no
// host starts before a view is shown; a host killed under a shown view is
// reaped and replaced once, and the view loads its page again; when the
// second host is killed too the view becomes a link panel saying that the
// engine stopped, and later views are link panels at once.  A host that
// cannot open its engine leaves the same panel with its own line.  A host
// that never answers holds nothing up: the loop runs on (the table plays
// on), and at the start's limit the host is ended and the view becomes the
// link panel; so does a host that opened its engine but never makes the
// page.  The mouse beside a page (another program's child window):
// a release over the page ends the press the frame took beside it, and a
// wheel turned there leaves the next click its own place.  Each test runs in
// a process of its own (ctest filters them): the engine is started once a
// process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/deadline.h"
#include "platform/init.h"
#include "platform/manual_clock.h"
#include "platform/message_loop.h"
#include "platform/canvas.h"
#include "platform/message_queue.h"
#include "platform/messages.h"
#include "platform/presenter.h"
#include "platform/process.h"
#include "platform/timer.h"
#include "platform/web_view.h"
#include "platform/window.h"
#include "platform/window_system.h"
#include "tests/display/display_check.h"
#include "tests/display/painted_window.h"
#include "tests/display/x_screen.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_folders.h"

namespace web_host_restart_test {

constexpr int kW = 480, kH = 360;
constexpr plat::Rect kView{100, 60, 400, 300};
constexpr uint32_t kFrameColour = 0x402020;  // COLORREF, 0x202040 on the screen
constexpr const char* kPage = "http://127.0.0.1:9/news.htm";

// Runs the loop until `done` or `ms`: a bound that only ends a failing run.
template <typename F>
bool PumpUntil(F done, uint32_t ms = 60000) {
  for (plat::Deadline d(ms); !d.passed();) {
    plat::pump();
    if (done()) return true;
    timespec t{0, 10 * 1000000L};
    nanosleep(&t, nullptr);
  }
  return done();
}

// The stand-in host beside a module named `module` in a folder of its own,
// its log, and the process-wide settings that make the views use it.
class StandInHost {
 public:
  explicit StandInHost(const std::string& module) {
    const std::string host = dir_ / "tavrel_web_host";
    EXPECT_EQ(::symlink(TAVREL_FAKE_WEB_HOST, host.c_str()), 0);
    ::setenv("TAVREL_WEB_ENGINE", (dir_ / module).c_str(), 1);
    ::setenv("TAVREL_FAKE_HOST_LOG", log().c_str(), 1);
    ::unsetenv("TAVREL_WEB_HOST");
  }
  std::string log() const { return dir_ / "host.log"; }
  // The hosts started so far, and the pages they loaded, from the log.
  std::vector<int> starts() const { return Values("start "); }
  int loads() const { return int(Lines("load ").size()); }
  int creates() const { return int(Lines("create ").size()); }

 private:
  std::vector<std::string> Lines(const std::string& head) const {
    std::vector<std::string> out;
    const std::string text = test::read_text(log());
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      if (line.rfind(head, 0) == 0) out.push_back(line.substr(head.size()));
      at = end + 1;
    }
    return out;
  }
  std::vector<int> Values(const std::string& head) const {
    std::vector<int> out;
    for (const std::string& v : Lines(head)) out.push_back(std::atoi(v.c_str()));
    return out;
  }
  test::TempFolder dir_;
};

// Collected, no zombie left: a host the client ended is collected by the
// process reaper once it has gone, which the test gives its time.
bool Reaped(int pid) {
  for (plat::Deadline d(5000); plat::is_reaped_here(pid) && !d.passed();) ::usleep(1000);
  errno = 0;
  return ::waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

uint32_t ScreenAt(const test::Rgb& rgb, int x, int y) { return rgb[size_t(y) * kW + x] & 0xFFFFFF; }

// The link panel over the view's rectangle: its white face, and its line
// about the engine in dark red (any pixel of that line's band).
bool LinkPanelShown(test::Rgb* shown) {
  *shown = test::ReadXScreen(kW, kH);
  if (ScreenAt(*shown, kView.left + 5, kView.top + 5) != 0xFFFFFF) return false;
  const int mid = (kView.top + kView.bottom) / 2;
  for (int y = mid - 50; y < mid - 15; ++y)
    for (int x = kView.left + 2; x < kView.right - 2; ++x) {
      const uint32_t p = ScreenAt(*shown, x, y);
      if ((p >> 16) > 0x80 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60) return true;
    }
  return false;
}

struct Views {
  std::map<std::string, int> completed;
  plat::WebView::Events Events() {
    plat::WebView::Events e;
    e.document_complete = [this](std::string_view url) { ++completed[std::string(url)]; };
    return e;
  }
};

TEST(WebHostRestart, AKilledHostIsReplacedOnceThenTheViewIsALinkPanel) {
  test::TestFolders folders;
  test::KeepDisplayLibrariesLoaded();
  StandInHost host("serve.so");
  plat::InitOptions options;
  options.backend = plat::Backend::sdl;
  ASSERT_TRUE(plat::init(options)) << "no X display (the test runs under xvfb-run)";
  {
    test::PaintedWindow frame_window(kW, kH, "web host", kFrameColour);
    const plat::Hwnd frame = frame_window.Show();
    plat::set_main_window(frame);
    Views views;
    auto view = plat::create_web_view(frame, kView, views.Events());
    ASSERT_TRUE(view);
    // Made hidden, as the advert bar's page behind its score page: nothing
    // starts, the navigation waits.
    view->show(false);
    view->navigate(kPage);
    PumpUntil([] { return false; }, 600);
    EXPECT_TRUE(host.starts().empty());
    EXPECT_EQ(views.completed[kPage], 0);

    // Shown: the host starts and the page loads.
    view->show(true);
    ASSERT_TRUE(PumpUntil([&] { return views.completed[kPage] == 1; }));
    ASSERT_EQ(host.starts().size(), 1u);
    const int first = host.starts()[0];
    // Its page made, the view keeps no timer: a still page wakes nobody,
    // and the host's end below is heard from its socket alone.
    EXPECT_TRUE(PumpUntil([] { return !plat::detail::ms_until_next_timer(); }));

    // Killed: reaped, another host loads the page again.
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(PumpUntil([&] { return views.completed[kPage] == 2; }));
    EXPECT_TRUE(Reaped(first));
    ASSERT_EQ(host.starts().size(), 2u);
    const int second = host.starts()[1];
    EXPECT_NE(second, first);
    EXPECT_EQ(host.loads(), 2);

    // Killed again: no third host; the view is a link panel for the page.
    ASSERT_EQ(::kill(second, SIGKILL), 0);
    ASSERT_TRUE(PumpUntil([&] { return views.completed[kPage] == 3; }));
    EXPECT_TRUE(Reaped(second));
    test::Rgb shown;
    EXPECT_TRUE(PumpUntil([&] { return LinkPanelShown(&shown); }, 60000))
        << std::hex << ScreenAt(shown, kView.left + 5, kView.top + 5);
    test::KeepScreenshot("web_host_ended_twice.png", shown, kW, kH);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(host.starts().size(), 2u);

    // A view made later is a link panel at once.
    auto later = plat::create_web_view(frame, kView, views.Events());
    ASSERT_TRUE(later);
    later->navigate("http://127.0.0.1:9/later.htm");
    EXPECT_TRUE(PumpUntil([&] { return views.completed["http://127.0.0.1:9/later.htm"] == 1; }));
    EXPECT_EQ(host.starts().size(), 2u);
  }
  plat::shutdown();
}

// A view whose pages the navigation hook refuses (the demonstration table's
// and a replay's advert bar) starts no host, shown or asked for a command;
// the first page the hook allows starts it.
TEST(WebHostRestart, APageTheHookRefusesStartsNoHost) {
  test::TestFolders folders;
  test::KeepDisplayLibrariesLoaded();
  StandInHost host("serve.so");
  plat::InitOptions options;
  options.backend = plat::Backend::sdl;
  ASSERT_TRUE(plat::init(options)) << "no X display (the test runs under xvfb-run)";
  {
    test::PaintedWindow frame_window(kW, kH, "web host", kFrameColour);
    const plat::Hwnd frame = frame_window.Show();
    plat::set_main_window(frame);
    Views views;
    std::vector<std::string> asked;
    const std::string allowed = "http://127.0.0.1:9/allowed.htm";
    plat::WebView::Events events = views.Events();
    events.before_navigate = [&](std::string_view url) {
      asked.emplace_back(url);
      return url != allowed;  // true cancels
    };
    auto view = plat::create_web_view(frame, kView, events);
    ASSERT_TRUE(view);
    view->show(true);
    view->navigate(kPage);
    EXPECT_EQ(asked, std::vector<std::string>{kPage});
    // Past the first picture and the engine's time to join a shown view.
    EXPECT_TRUE(PumpUntil([] { return plat::detail::presents_so_far() > 0; }));
    PumpUntil([] { return false; }, 600);
    EXPECT_FALSE(view->run_command("refresh"));
    EXPECT_TRUE(host.starts().empty());

    view->navigate(allowed);
    ASSERT_TRUE(PumpUntil([&] { return views.completed[allowed] == 1; }));
    EXPECT_EQ(host.starts().size(), 1u);
    EXPECT_EQ(host.loads(), 1);
    EXPECT_EQ(views.completed[kPage], 0);
    EXPECT_EQ(asked.size(), 2u) << "the allowed page is asked for once";
  }
  plat::shutdown();
}

TEST(WebHostRestart, AHostThatCannotOpenItsEngineLeavesALinkPanelSayingSo) {
  test::TestFolders folders;
  test::KeepDisplayLibrariesLoaded();
  StandInHost host("refuse.so");
  plat::InitOptions options;
  options.backend = plat::Backend::sdl;
  ASSERT_TRUE(plat::init(options)) << "no X display (the test runs under xvfb-run)";
  {
    test::PaintedWindow frame_window(kW, kH, "web host", kFrameColour);
    const plat::Hwnd frame = frame_window.Show();
    plat::set_main_window(frame);
    Views views;
    auto view = plat::create_web_view(frame, kView, views.Events());
    ASSERT_TRUE(view);
    view->navigate(kPage);
    ASSERT_TRUE(PumpUntil([&] { return views.completed[kPage] == 1; }));
    test::Rgb shown;
    EXPECT_TRUE(PumpUntil([&] { return LinkPanelShown(&shown); }, 60000));
    test::KeepScreenshot("web_host_cannot_start.png", shown, kW, kH);
  }
  plat::shutdown();
}

// Counts the messages it is given: the server's notifications, played on.
struct NoticeCounter : plat::WindowProc {
  static constexpr uint32_t kNotice = plat::msg::user + 0x35;
  int seen = 0;
  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t, uintptr_t) override {
    if (id == kNotice) ++seen;
    return 0;
  }
};

// A host that never answers (stopped, or stuck in its start): the program's
// messages, another thread's posts and its timers go on while the page
// waits; at twenty seconds of the program's time the host is ended and the
// page shows as the link panel.
TEST(WebHostRestart, AHostThatNeverAnswersHoldsNothingUpAndBecomesALinkPanelInTime) {
  test::TestFolders folders;
  test::KeepDisplayLibrariesLoaded();
  StandInHost host("silent.so");
  plat::ManualClock clock;
  plat::InitOptions options;
  options.backend = plat::Backend::sdl;
  ASSERT_TRUE(plat::init(options)) << "no X display (the test runs under xvfb-run)";
  {
    test::PaintedWindow frame_window(kW, kH, "web host", kFrameColour);
    const plat::Hwnd frame = frame_window.Show();
    plat::set_main_window(frame);
    NoticeCounter counter;
    plat::WindowParams params;
    params.kind = plat::WindowKind::child;
    params.parent = frame;
    params.visible = false;
    const plat::Hwnd notices = plat::create_window(plat::WindowClass{"notices"}, params, &counter);
    ASSERT_TRUE(notices);
    Views views;
    auto view = plat::create_web_view(frame, kView, views.Events());
    ASSERT_TRUE(view);
    view->navigate(kPage);
    // The view takes the engine once the first picture is on the screen,
    // looked for every 20 ms of the program's time.
    ASSERT_TRUE(PumpUntil([&] {
      clock.advance(20);
      return !host.starts().empty();
    }));
    const int pid = host.starts()[0];
    const uint32_t began = clock.tick();

    // The server plays on: its notifications and the program's timers are
    // handled while the page waits for the host.
    std::thread server([notices] {
      for (int i = 0; i < 100; ++i) plat::post_message(notices, NoticeCounter::kNotice, i, 0);
    });
    ASSERT_TRUE(PumpUntil([&] { return counter.seen == 100; }));
    server.join();
    for (uint32_t spent = 0; spent < 19000; spent += 500) {
      clock.advance(500);
      plat::pump();
    }
    EXPECT_EQ(views.completed[kPage], 0);
    EXPECT_FALSE(Reaped(pid));

    // The limit: the host is ended, the page shows as the link panel.
    clock.advance(2000);
    ASSERT_GT(clock.tick() - began, 20000u);
    ASSERT_TRUE(PumpUntil([&] { return views.completed[kPage] == 1; }));
    EXPECT_TRUE(Reaped(pid));
    test::Rgb shown;
    EXPECT_TRUE(PumpUntil([&] { return LinkPanelShown(&shown); }, 60000));
    test::KeepScreenshot("web_host_never_answered.png", shown, kW, kH);
    EXPECT_EQ(host.starts().size(), 1u);
    plat::destroy_window(notices);
  }
  plat::shutdown();
}

// A host that opened its engine and then does not make the page (stuck in
// its first page's window): the program's messages, another thread's posts
// and its timers go on while the view shows its empty page; at twenty
// seconds of the program's time from the page's request the host is ended
// with its process group, and the page shows as the link panel.  No host
// starts in its place.
TEST(WebHostRestart, AHostThatDoesNotMakeThePageHoldsNothingUpAndBecomesALinkPanelInTime) {
  test::TestFolders folders;
  test::KeepDisplayLibrariesLoaded();
  StandInHost host("hang.so");
  plat::ManualClock clock;
  plat::InitOptions options;
  options.backend = plat::Backend::sdl;
  ASSERT_TRUE(plat::init(options)) << "no X display (the test runs under xvfb-run)";
  {
    test::PaintedWindow frame_window(kW, kH, "web host", kFrameColour);
    const plat::Hwnd frame = frame_window.Show();
    plat::set_main_window(frame);
    NoticeCounter counter;
    plat::WindowParams params;
    params.kind = plat::WindowKind::child;
    params.parent = frame;
    params.visible = false;
    const plat::Hwnd notices = plat::create_window(plat::WindowClass{"notices"}, params, &counter);
    ASSERT_TRUE(notices);
    Views views;
    auto view = plat::create_web_view(frame, kView, views.Events());
    ASSERT_TRUE(view);
    view->navigate(kPage);
    // The host starts once the first picture is on the screen and is asked
    // for the page once it has said its engine opened.
    ASSERT_TRUE(PumpUntil([&] {
      clock.advance(20);
      return host.creates() == 1;
    }));
    const int pid = host.starts()[0];
    const uint32_t asked = clock.tick();

    std::thread server([notices] {
      for (int i = 0; i < 100; ++i) plat::post_message(notices, NoticeCounter::kNotice, i, 0);
    });
    ASSERT_TRUE(PumpUntil([&] { return counter.seen == 100; }));
    server.join();
    // The view's own window shows the engine's empty page meanwhile.
    test::Rgb shown;
    EXPECT_TRUE(PumpUntil([&] {
      shown = test::ReadXScreen(kW, kH);
      return ScreenAt(shown, kView.left + 5, kView.top + 5) == 0xFFFFFF;
    }));
    for (uint32_t spent = 0; spent < 19000; spent += 500) {
      clock.advance(500);
      plat::pump();
    }
    EXPECT_EQ(views.completed[kPage], 0);
    EXPECT_FALSE(Reaped(pid));

    clock.advance(2000);
    ASSERT_GT(clock.tick() - asked, 20000u);
    // (The panel takes the view at the view's next look, 20 ms on.)
    ASSERT_TRUE(PumpUntil([&] {
      clock.advance(20);
      return views.completed[kPage] == 1;
    }));
    EXPECT_TRUE(Reaped(pid));
    EXPECT_TRUE(PumpUntil([&] { return LinkPanelShown(&shown); }, 60000));
    test::KeepScreenshot("web_host_made_no_page.png", shown, kW, kH);
    for (int i = 0; i < 20; ++i) {
      clock.advance(500);
      plat::pump();
    }
    EXPECT_EQ(host.starts().size(), 1u);
    plat::destroy_window(notices);
  }
  plat::shutdown();
}

// A top-level window that notes its mouse buttons (message and client
// point), painted grey.
struct ButtonRecorder : plat::WindowProc {
  struct Button {
    uint32_t id;
    int x, y;
    bool operator==(const Button&) const = default;
  };
  std::vector<Button> buttons;
  intptr_t on_message(plat::Hwnd self, uint32_t id, uintptr_t, uintptr_t l) override {
    if (id == plat::msg::paint) {
      plat::PaintScope scope = plat::begin_paint(self);
      plat::Surface surface(kW, kH);
      plat::Canvas(surface).fill_rect(plat::Rect{0, 0, kW, kH}, 0x808080);
      scope.present(surface.view());
    } else if (id >= plat::msg::lbutton_down && id <= plat::msg::mbutton_up) {
      buttons.push_back({id, plat::msg::lparam_x(l), plat::msg::lparam_y(l)});
    }
    return 0;
  }
};

bool Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return test::ChildProcess(argv).stop() == 0;
}

// The page is a child window of another program over the frame's X window
// (here one of the test's own connection, taking no buttons).  The middle
// button takes no capture: pressed beside the page and let go over it, its
// release is the frame's still (the X server gives it the frame), where the
// pointer is.  A wheel turned (X buttons 4 and 5) and a click after it at
// another place: the click keeps its own place.
TEST(WebHostRestart, AReleaseOverThePageEndsThePressBesideItAndTheWheelMovesNoClick) {
  test::TestFolders folders;
  test::KeepDisplayLibrariesLoaded();
  plat::InitOptions options;
  options.backend = plat::Backend::sdl;
  ASSERT_TRUE(plat::init(options)) << "no X display (the test runs under xvfb-run)";
  {
    ButtonRecorder recorder;
    plat::WindowParams params;
    params.rect = plat::Rect{0, 0, kW, kH};
    params.visible = true;
    const plat::Hwnd frame = plat::create_window(plat::WindowClass{"frame"}, params, &recorder);
    ASSERT_TRUE(frame);
    plat::set_main_window(frame);
    EXPECT_TRUE(PumpUntil([] { return plat::detail::presents_so_far() > 0; }));
    std::string display_name;
    unsigned long xid = 0;
    ASSERT_TRUE(plat::detail::window_system().native_window(frame, display_name, xid));
    // Gone before the frame, its parent.
    std::optional<test::ChildXWindow> page;
    page.emplace(xid, kView.left, kView.top, kView.width(), kView.height());
    ASSERT_TRUE(page->made());
    const plat::Point origin = plat::client_to_screen(frame, plat::Point{});
    auto at = [&](int x, int y) {
      return std::vector<std::string>{"mousemove", "--sync", std::to_string(origin.x + x),
                                      std::to_string(origin.y + y)};
    };
    using B = ButtonRecorder::Button;
    namespace msg = plat::msg;

    auto step = [&](std::vector<std::string> move, std::vector<std::string> then) {
      move.insert(move.end(), then.begin(), then.end());
      ASSERT_TRUE(Xdotool(move));
    };
    step(at(40, 30), {"mousedown", "2"});
    step(at(kView.left + 50, kView.top + 50), {"mouseup", "2"});
    EXPECT_TRUE(PumpUntil([&] { return recorder.buttons.size() >= 2; }, 20000));
    EXPECT_EQ(recorder.buttons, (std::vector<B>{{msg::mbutton_down, 40, 30},
                                                {msg::mbutton_up, kView.left + 50,
                                                 kView.top + 50}}));

    recorder.buttons.clear();
    step(at(60, 20), {"click", "4", "click", "5"});
    step(at(30, 200), {"click", "1"});
    EXPECT_TRUE(PumpUntil([&] { return recorder.buttons.size() >= 2; }, 20000));
    EXPECT_EQ(recorder.buttons,
              (std::vector<B>{{msg::lbutton_down, 30, 200}, {msg::lbutton_up, 30, 200}}));
    page.reset();
    plat::destroy_window(frame);
  }
  plat::shutdown();
}

}  // namespace web_host_restart_test
