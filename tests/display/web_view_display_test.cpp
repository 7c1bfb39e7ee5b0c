// The web view on the X server: the link panel drawn above a frame's
// picture, showing its page's host and the link text in real fonts, and a
// click on it (made by xdotool) handing the page to the desktop's opener,
// here a recording xdg-open first on PATH.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/init.h"
#include "platform/message_loop.h"
#include "platform/web_view.h"
#include "platform/window.h"
#include "tests/display/display_check.h"
#include "tests/display/painted_window.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace web_view_display_test {

constexpr int kW = 320, kH = 240;
constexpr plat::Rect kPanel{60, 70, 260, 170};
constexpr uint32_t kBackground = 0x205030;  // COLORREF
constexpr char kPage[] = "http://ads.example.com/advert/wz.htm?x=1";

class FrameScene {
 public:
  plat::Hwnd Draw() {
    plat::Hwnd w = window_.Show();
    plat::set_main_window(w);
    return w;
  }

 private:
  test::PaintedWindow window_{kW, kH, "web view", kBackground};
};

// The frame's picture with the panel's above it, as the X server must show it.
test::Rgb ExpectedPicture() {
  test::Rgb rgb = test::DrawHeadless<FrameScene>();
  test::HeadlessPlatform platform;
  plat::Surface panel(kPanel.width(), kPanel.height());
  plat::draw_link_panel(panel, "ads.example.com");
  for (int y = 0; y < panel.height; ++y)
    for (int x = 0; x < panel.width; ++x) {
      const uint8_t* p = &panel.bits[(size_t(y) * panel.width + x) * 4];
      rgb[size_t(kPanel.top + y) * kW + kPanel.left + x] =
          uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
  return rgb;
}

void SleepMs(long ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

TEST(WebViewDisplay, TheLinkPanelShowsItsHostAndOpensThePageOnAClick) {
  const test::Rgb expected = ExpectedPicture();
  ASSERT_EQ(expected.size(), size_t(kW * kH));

  // xdg-open that writes down what it was given.
  test::TempFolder bin;
  const std::string opened = bin / "opened.txt";
  test::write_text(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n");
  ASSERT_EQ(test::ChildProcess({"chmod", "+x", bin / "xdg-open"}).stop(), 0);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin.path() + ":" + old_path).c_str(), 1);

  test::TestFolders folders;
  test::KeepDisplayLibrariesLoaded();
  plat::InitOptions options;
  options.backend = plat::Backend::sdl;
  ASSERT_TRUE(plat::init(options)) << "no X display (the test runs under xvfb-run)";
  test::ParkXPointer();
  {
    FrameScene scene;
    const plat::Hwnd frame = scene.Draw();
    std::vector<std::string> events;
    plat::WebView::Events e;
    e.document_complete = [&](std::string_view url) { events.push_back(std::string(url)); };
    std::unique_ptr<plat::WebView> view = plat::create_web_view(frame, kPanel, e);
    ASSERT_TRUE(view);
    view->navigate(kPage);
    EXPECT_FALSE(view->run_command("刷新排名"));
    const test::Rgb shown = test::WaitForXScreen(kW, kH, expected);
    EXPECT_EQ(test::CountMismatches("web_view_display", shown, expected, kW, kH), 0)
        << "see render-failures/web_view_display_{shown,expected}.png";
    EXPECT_EQ(events, std::vector<std::string>{kPage});
    EXPECT_EQ(test::read_text(opened), "");  // never without a click

    test::ChildProcess click({"xdotool", "mousemove", std::to_string(kPanel.left + 100),
                              std::to_string(kPanel.top + 50), "click", "1"},
                             120);
    EXPECT_EQ(click.stop(120000), 0);
    for (int t = 0; t < 10000 && test::read_text(opened).empty(); t += 10) {
      plat::pump();
      SleepMs(10);
    }
    EXPECT_EQ(test::read_text(opened), std::string(kPage) + "\n");
  }
  plat::shutdown();
  setenv("PATH", old_path.c_str(), 1);
}

}  // namespace web_view_display_test
