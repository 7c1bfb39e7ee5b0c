// The wait dialog of the communication thread on the X server while the UI
// thread blocks in a request that the loopback server never answers: the
// dialog shows centred, with its text and its flowing strip, pixel for pixel
// as the dialog's own surface.  The picture is kept for a person to look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "net/comm_wait_dlg.h"
#include "net/game_channel.h"
#include "net/game_comm_thread.h"
#include "platform/deadline.h"
#include "platform/init.h"
#include "platform/screen.h"
#include "platform/screen_capture.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "tests/display/display_check.h"
#include "tests/display/x_screen.h"
#include "tests/net/game_server_peer.h"
#include "tests/support/png_writer.h"
#include "tests/support/test_folders.h"

namespace wait_dialog_display_test {

class NoSkin : public CCommWaitOwner {
 public:
  std::string GetSkinPath() override { return std::string(); }
  bool DecipherCopyData(const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t*) override {
    return false;
  }
  WebSignRequest* FindWaitingSignRequest(uint32_t) override { return nullptr; }
};

// The dialog's part of the X server's screen, and its own surface.
struct Shot {
  test::Rgb shown, expected;
};

// Reads until the screen at `r` equals the window's own picture, or time ends.
Shot ReadDialog(plat::Hwnd dialog, plat::Rect r, uint32_t ms) {
  Shot shot;
  const plat::Size screen = plat::screen_size();
  plat::Deadline deadline(ms);
  do {
    auto picture = plat::capture_window(dialog);
    const test::Rgb all = test::ReadXScreen(screen.width, screen.height);
    if (!picture || all.empty()) continue;
    shot.expected.clear();
    shot.shown.clear();
    for (int y = 0; y < picture->height; ++y)
      for (int x = 0; x < picture->width; ++x) {
        uint32_t p;
        std::memcpy(&p, &picture->rows[size_t(y) * picture->stride + size_t(x) * 4], 4);
        shot.expected.push_back(p & 0xFFFFFF);
        const int sx = r.left + x, sy = r.top + y;
        shot.shown.push_back(sx < screen.width && sy < screen.height
                                 ? all[size_t(sy) * screen.width + sx]
                                 : 0u);
      }
    // Painted (not the blank surface of a dialog shown a moment ago) and
    // shown as painted.
    const bool painted = std::any_of(shot.expected.begin(), shot.expected.end(),
                                     [&](uint32_t p) { return p != shot.expected[0]; });
    if (painted && shot.shown == shot.expected) break;
  } while (!deadline.passed() && (plat::Event(plat::Reset::manual, false).wait_for(10), true));
  return shot;
}

TEST(WaitDialogDisplay, ShowsCentredWhileTheUiThreadBlocksInARequest) {
  test::TestFolders folders;
  test::KeepDisplayLibrariesLoaded();
  test::GameServer server;
  ASSERT_NE(server.port(), 0) << "the game server did not start";
  ASSERT_TRUE(server.command("silent 201300"));
  plat::InitOptions options;
  options.backend = plat::Backend::sdl;
  ASSERT_TRUE(plat::init(options)) << "no X display (the test runs under xvfb-run)";
  test::ParkXPointer();
  {
    CGameChannel channel;
    channel.EnableEncryption();
    int proxy_failed = 0;
    ASSERT_NE(channel.Connect("", "127.0.0.1", server.port(), &proxy_failed), 0);
    GameChannelTimings timings;
    timings.request_unit_ms = 100;
    channel.SetTimings(timings);

    NoSkin skin;
    CGameCommThread thread(&skin);
    ASSERT_TRUE(thread.Start());
    const plat::Hwnd dialog = thread.GetWaitDialog()->GetHwnd();
    const plat::Rect r = plat::window_rect(dialog);
    const plat::Size screen = plat::screen_size();
    EXPECT_EQ(r.left, (screen.width - r.width()) / 2);
    EXPECT_EQ(r.top, (screen.height - r.height()) / 2);
    ASSERT_TRUE(thread.PostWaitText("正在连接游戏服务器，请稍候...", 0));

    // A reader on another thread: the UI thread is blocked in the request.
    // Its bounds only end a failing run (a loaded machine is slow).
    Shot shot;
    std::atomic<bool> read{false};
    auto reader = plat::Thread::start("x-reader", [&]() -> uint32_t {
      plat::Deadline until_shown(30000);
      while (!plat::is_visible(dialog) && !until_shown.passed())
        plat::Event(plat::Reset::manual, false).wait_for(5);
      shot = ReadDialog(dialog, r, 30000);
      read = true;
      return 0;
    });
    std::string err;
    uint32_t length = 0, result = 0;
    uint8_t* reply = nullptr;
    while (!read) {
      EXPECT_EQ(channel.SendRequest(err, 201300, length, nullptr, result, reply, 1), 0);
      EXPECT_EQ(result, kResultTimeout);
    }
    reader->join_for(60000);
    ASSERT_FALSE(shot.expected.empty());
    EXPECT_EQ(test::CountMismatches("wait_dialog", shot.shown, shot.expected, r.width(),
                                    r.height()),
              0);
    // The screenshot is kept under screenshots/ for a person to look at.
    test::KeepScreenshot("wait_dialog.png", shot.shown, r.width(), r.height());
    thread.Stop();
    channel.Disconnect();
  }
  plat::shutdown();
}

}  // namespace wait_dialog_display_test
