// The web views over the real engine (WebKitGTK) on an X server, with the
// advert bar's web control and the local session's page server: the 资讯
// page draws inside the view's rectangle in its own colours, a pointer click
// on its tvyapp: link reaches the hall stand-in as its message, a link to a
// host outside the list is refused, ClickElementByText clicks an element of
// the page, posted bytes reach the server (a script run by a javascript:
// navigation finds them), and a page that cannot load takes
// the error path; and (with the engine in its host process) a host whose
// page window went behind its back serves on, a host killed under the page
// is replaced once and draws the page again, and killed again leaves a link
// panel.  One program of its own: the engine starts
// once a process.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include <string>
#include <utility>
#include <vector>

#include "platform/deadline.h"
#include "platform/file_system.h"
#include "platform/init.h"
#include "platform/message_loop.h"
#include "platform/socket.h"
#include "platform/web_view.h"
#include "platform/window_system.h"
#include "shell/advert_html_ctrl.h"
#include "shell/url_list_file.h"
#include "tests/display/display_check.h"
#include "tests/display/painted_window.h"
#include "tests/display/x_screen.h"
#include "tests/support/card_test_app.h"
#include "tests/support/child_process.h"
#include "tests/support/hall_stub.h"
#include "tests/support/temp_folder.h"
#include "tools/hall_stub/session_pages.h"

namespace web_engine_display_test {

constexpr int kW = 480, kH = 360;
constexpr plat::Rect kPanel{100, 60, 400, 300};
constexpr uint32_t kFrameColour = 0x402020;  // COLORREF, 0x202040 on the screen

// The advert bar's control, noting what the hook decided and what completed.
class RecordingCtrl : public CAdvertHtmlCtrl {
 public:
  using CAdvertHtmlCtrl::CAdvertHtmlCtrl;
  void OnBeforeNavigate2(const char* url, uint32_t flags, const char* frame,
                         const std::vector<uint8_t>& post, const char* headers,
                         bool* cancel) override {
    CAdvertHtmlCtrl::OnBeforeNavigate2(url, flags, frame, post, headers, cancel);
    decided.emplace_back(url, *cancel);
  }
  void OnDocumentComplete(const char* url) override {
    CAdvertHtmlCtrl::OnDocumentComplete(url);
    completed.push_back(url);
  }
  void OnNavigateError(const char* url, const char* frame, int status, bool* cancel) override {
    CAdvertHtmlCtrl::OnNavigateError(url, frame, status, cancel);
    errors.emplace_back(url, status);
  }
  bool Cancelled(const std::string& url) const {
    for (const auto& [u, c] : decided)
      if (u == url) return c;
    return false;
  }
  std::vector<std::pair<std::string, bool>> decided;
  std::vector<std::string> completed;
  std::vector<std::pair<std::string, int>> errors;
};

// Runs the loop until `done` or `ms`: bounds that only end a failing run
// (the engine's first page starts its processes, which on a loaded machine
// takes long).
template <typename F>
bool PumpUntil(F done, uint32_t ms = 120000) {
  for (plat::Deadline d(ms); !d.passed();) {
    plat::pump();
    if (done()) return true;
    timespec t{0, 10 * 1000000L};
    nanosleep(&t, nullptr);
  }
  return done();
}

bool Completed(const RecordingCtrl& c, const std::string& url) {
  for (const std::string& u : c.completed)
    if (u == url) return true;
  return false;
}

// Threads of this process named `name`.
int ThreadsNamed(const std::string& name) {
  int n = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  while (const dirent* task = readdir(tasks))
    if (task->d_name[0] != '.' &&
        test::read_text(std::string("/proc/self/task/") + task->d_name + "/comm") == name + "\n")
      ++n;
  closedir(tasks);
  return n;
}

uint32_t ScreenAt(const test::Rgb& rgb, int x, int y) { return rgb[size_t(y) * kW + x] & 0xFFFFFF; }

TEST(WebEngineDisplay, SessionPagesRunInTheAdvertControl) {
  test::TestFolders folders;
  test::KeepDisplayLibrariesLoaded();
  test::HallStub hall(folders.bus());
  ASSERT_NE(hall.handle(), 0u);
  auto server = SessionPageServer::Start(53);
  ASSERT_TRUE(server);
  const std::string base = "http://" + server->host();
  test::TempFolder files;
  const std::string list = files / "domain.dat";
  // The list names the page server, and a port where nothing listens.
  uint16_t closed_port = 0;
  {
    auto l = plat::LoopbackListener::open();
    ASSERT_TRUE(l);
    closed_port = l->port();
  }
  const std::string closed_host = "127.0.0.1:" + std::to_string(closed_port);
  const auto list_bytes = WriteUrlList({server->host(), closed_host});
  ASSERT_TRUE(list_bytes && plat::fs::write_file_atomic(list, *list_bytes));

  plat::InitOptions options;
  options.backend = plat::Backend::sdl;
  ASSERT_TRUE(plat::init(options)) << "no X display (the test runs under xvfb-run)";
  {
    test::PaintedWindow frame_window(kW, kH, "web engine", kFrameColour);
    const plat::Hwnd frame = frame_window.Show();
    plat::set_main_window(frame);
    test::CardTestApp app;
    RecordingCtrl ctrl(&app);
    ASSERT_TRUE(ctrl.Create(frame, kPanel, "AdvertBar"));
    ctrl.EnableUrlFilter(true);
    ctrl.SetUrlListFile(list.c_str());

    // The 资讯 page, drawn by the engine inside the view's rectangle.
    const std::string news = base + "/advert/window/53/wz.htm";
    ctrl.Navigate2(news.c_str());
    ASSERT_TRUE(PumpUntil([&] { return Completed(ctrl, news); })) << "the page never completed";
    EXPECT_TRUE(ctrl.IsLoaded());
    EXPECT_FALSE(ctrl.HasError());
    test::Rgb shown;
    const auto page_drawn = [&] {
      shown = test::ReadXScreen(kW, kH);
      return ScreenAt(shown, kPanel.left + 150, kPanel.bottom - 20) == kSessionNewsColour &&
             ScreenAt(shown, kPanel.left + 4, kPanel.top + 4) == kSessionBandColour;
    };
    EXPECT_TRUE(PumpUntil(page_drawn, 60000))
        << std::hex << "inside " << ScreenAt(shown, kPanel.left + 150, kPanel.bottom - 20)
        << " band " << ScreenAt(shown, kPanel.left + 4, kPanel.top + 4);
    // Outside the rectangle the frame's own picture stays.
    EXPECT_EQ(ScreenAt(shown, kPanel.left - 5, kPanel.top + 50), 0x202040u);
    EXPECT_EQ(ScreenAt(shown, kPanel.right + 5, kPanel.top + 50), 0x202040u);

    // A link of the page to a host outside the list is refused.
    EXPECT_TRUE(ctrl.ClickElementByText("站外"));
    EXPECT_TRUE(PumpUntil([&] { return ctrl.Cancelled("http://outside.invalid/"); }, 60000));

    // A click on the page's tvyapp: band, by the X server's pointer: the
    // hall stand-in gets the change-clothing message.
    test::ChildProcess click({"xdotool", "mousemove", std::to_string(kPanel.left + 150),
                              std::to_string(kPanel.top + kSessionBandHeight / 2), "click", "1"},
                             120);
    EXPECT_EQ(click.stop(120000), 0);
    std::string posted;
    EXPECT_TRUE(PumpUntil([&] { return !(posted = hall.wait_for("post 0x86EF", 10)).empty(); }));
    EXPECT_TRUE(ctrl.Cancelled("tvyapp://changeclothing/"));

    // ClickElementByText on the real page follows its link.
    const std::string clicked = base + kSessionClickedPath;
    EXPECT_TRUE(ctrl.ClickElementByText("点我"));
    EXPECT_TRUE(PumpUntil([&] { return Completed(ctrl, clicked); }, 60000));

    // Posted bytes reach the server: its echo page holds them as a text.
    const std::string echo = base + kSessionEchoPath;
    const char body[] = "a=1&b=%E4%BD%A0";
    ctrl.Navigate2(echo.c_str(), 0, nullptr, nullptr, body, 0);
    EXPECT_TRUE(PumpUntil([&] { return Completed(ctrl, echo); }, 60000));
    // A script of the page's own (nothing waits for a script's answer) goes
    // to another page when it finds them there.
    const std::string found = clicked + "?posted";
    const std::string check =
        "javascript:if(document.getElementById('posted').innerText==='" + std::string(body) +
        "')location.href='" + found + "';";
    ctrl.Navigate2(check.c_str());
    EXPECT_TRUE(PumpUntil([&] { return Completed(ctrl, found); }, 60000));

    // A missing page and a refused connection take the error path.
    const std::string missing = base + "/missing.htm";
    ctrl.Navigate2(missing.c_str());
    EXPECT_TRUE(PumpUntil([&] { return Completed(ctrl, missing); }, 60000));
    EXPECT_TRUE(ctrl.HasError());
    ASSERT_FALSE(ctrl.errors.empty());
    EXPECT_EQ(ctrl.errors.back(), std::make_pair(missing, 404));
    const std::string refused = "http://" + closed_host + "/";
    ctrl.Navigate2(refused.c_str());
    EXPECT_TRUE(PumpUntil([&] { return Completed(ctrl, refused); }, 60000));
    ASSERT_FALSE(ctrl.errors.empty());
    EXPECT_EQ(ctrl.errors.back().first, refused);
    // The engine's waker runs while the platform does.
    EXPECT_EQ(ThreadsNamed("web waker"), 1);
  }
  plat::shutdown();
  // Not beyond: it would post into a platform that is gone.
  EXPECT_EQ(ThreadsNamed("web waker"), 0);
}

// The web engine's host process of this one, or 0.
int WebHostPid() {
  int pid = 0;
  DIR* dir = opendir("/proc");
  if (!dir) return 0;
  while (const dirent* e = readdir(dir)) {
    const int p = std::atoi(e->d_name);
    if (p > 0 && test::parent_of(p) == int(getpid()) &&
        test::read_text(std::string("/proc/") + e->d_name + "/comm") == "tavrel_web_host\n")
      pid = p;
  }
  closedir(dir);
  return pid;
}

// The page's window lies in the client's window, which may go before the
// page does (the client closed it while the host was slow to answer): the
// host takes the X errors of its gone window in its stride and serves the
// next page.  The window is destroyed behind the engine's back, then the
// view is moved, which has the host move it.  Before the killed host's test,
// which leaves no host for the process.
TEST(WebEngineDisplay, AHostWhosePageWindowWentServesOn) {
  if (const char* off = std::getenv("TAVREL_WEB_HOST"); off && std::string(off) == "off")
    GTEST_SKIP() << "the engine runs in this process";
  test::TestFolders folders;
  test::KeepDisplayLibrariesLoaded();
  auto server = SessionPageServer::Start(53);
  ASSERT_TRUE(server);
  const std::string news = "http://" + server->host() + "/advert/window/53/wz.htm";
  plat::InitOptions options;
  options.backend = plat::Backend::sdl;
  ASSERT_TRUE(plat::init(options));
  {
    test::PaintedWindow frame_window(kW, kH, "web engine", kFrameColour);
    const plat::Hwnd frame = frame_window.Show();
    plat::set_main_window(frame);
    std::vector<std::string> completed;
    plat::WebView::Events events;
    events.document_complete = [&](std::string_view url) { completed.emplace_back(url); };
    auto view = plat::create_web_view(frame, kPanel, events);
    ASSERT_TRUE(view);
    view->navigate(news);
    ASSERT_TRUE(PumpUntil([&] { return completed.size() == 1; }));
    const int host = WebHostPid();
    ASSERT_GT(host, 0);

    std::string display;
    unsigned long xid = 0;
    ASSERT_TRUE(plat::detail::window_system().native_window(frame, display, xid));
    ASSERT_GT(test::DestroyChildXWindows(xid), 0) << "no page window in the frame";
    view->move(plat::Rect{kPanel.left + 10, kPanel.top, kPanel.right + 10, kPanel.bottom});
    // A second view's page is made after the move, by the same host.
    auto second = plat::create_web_view(frame, kPanel, events);
    ASSERT_TRUE(second);
    second->navigate(news);
    EXPECT_TRUE(PumpUntil([&] { return completed.size() == 2; }));
    EXPECT_EQ(WebHostPid(), host) << "the host ended, or another took its place";
  }
  plat::shutdown();
}

TEST(WebEngineDisplay, AKilledHostIsReplacedOnceThenTheViewIsALinkPanel) {
  if (const char* off = std::getenv("TAVREL_WEB_HOST"); off && std::string(off) == "off")
    GTEST_SKIP() << "the engine runs in this process";
  test::TestFolders folders;
  test::KeepDisplayLibrariesLoaded();
  auto server = SessionPageServer::Start(53);
  ASSERT_TRUE(server);
  test::TempFolder files;
  const std::string list = files / "domain.dat";
  const auto list_bytes = WriteUrlList({server->host()});
  ASSERT_TRUE(list_bytes && plat::fs::write_file_atomic(list, *list_bytes));
  plat::InitOptions options;
  options.backend = plat::Backend::sdl;
  ASSERT_TRUE(plat::init(options));
  {
    test::PaintedWindow frame_window(kW, kH, "web engine", kFrameColour);
    const plat::Hwnd frame = frame_window.Show();
    plat::set_main_window(frame);
    test::CardTestApp app;
    RecordingCtrl ctrl(&app);
    ASSERT_TRUE(ctrl.Create(frame, kPanel, "AdvertBar"));
    ctrl.EnableUrlFilter(true);
    ctrl.SetUrlListFile(list.c_str());
    const std::string news = "http://" + server->host() + "/advert/window/53/wz.htm";
    ctrl.Navigate2(news.c_str());
    const auto completions = [&] {
      int n = 0;
      for (const std::string& u : ctrl.completed) n += u == news;
      return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return completions() == 1; }));
    test::Rgb shown;
    const auto page_drawn = [&] {
      shown = test::ReadXScreen(kW, kH);
      return ScreenAt(shown, kPanel.left + 150, kPanel.bottom - 20) == kSessionNewsColour;
    };
    ASSERT_TRUE(PumpUntil(page_drawn, 60000));

    const int first = WebHostPid();
    ASSERT_GT(first, 0);
    ASSERT_EQ(kill(first, SIGKILL), 0);
    // Another host draws the page again; the first is no zombie.
    ASSERT_TRUE(PumpUntil([&] { return completions() == 2; }));
    EXPECT_TRUE(PumpUntil(page_drawn, 60000));
    const int second = WebHostPid();
    ASSERT_GT(second, 0);  // kill(0) would end the whole process group
    EXPECT_NE(second, first);
    EXPECT_FALSE(test::read_text("/proc/" + std::to_string(first) + "/stat").size() > 0);

    ASSERT_EQ(kill(second, SIGKILL), 0);
    // No third host: the link panel, white, in the page's place.
    ASSERT_TRUE(PumpUntil([&] { return completions() == 3; }));
    EXPECT_TRUE(PumpUntil([&] {
      shown = test::ReadXScreen(kW, kH);
      return ScreenAt(shown, kPanel.left + 5, kPanel.top + 5) == 0xFFFFFF;
    }, 60000));
    test::KeepScreenshot("web_engine_host_killed_twice.png", shown, kW, kH);
    EXPECT_EQ(WebHostPid(), 0);
  }
  plat::shutdown();
}

}  // namespace web_engine_display_test
