// The advert bar's web control on the recording web view: the scheme's URLs
// are cancelled, the close command goes to the parent only when asked, and
// the error and loaded flags follow the pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/journal.h"
#include "platform/message_loop.h"
#include "platform/web_view.h"
#include "platform/window.h"
#include "shell/advert_html_ctrl.h"
#include "shell/url_scheme_handler.h"
#include "tests/shell/frame_fixture.h"
#include "tests/support/card_test_app.h"
#include "tests/support/headless_platform.h"

namespace advert_html_ctrl_test {

// The parent window: the URLs of the handlers it is given (and frees).
struct ParentProc : plat::WindowProc {
  std::vector<std::string> handed;
  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t w, uintptr_t) override {
    if (id == kUrlSchemeMessage) {
      handed.push_back(reinterpret_cast<CUrlSchemeHandler*>(w)->GetUrl());
      RunUrlSchemeMessage(w);
    }
    return 0;
  }
};

class AdvertHtmlCtrlTest : public ::testing::Test {
 protected:
  AdvertHtmlCtrlTest() : ctrl(&app) {
    plat::WindowParams p;
    p.rect = plat::Rect{0, 0, 400, 300};
    frame = plat::create_window(plat::WindowClass{"frame"}, p, &parent);
    EXPECT_TRUE(ctrl.Create(frame, plat::Rect{0, 0, 200, 150}, "AdvertBar"));
  }
  // The frame window goes before its window procedure: left to the
  // platform's reset, it would hold `parent` after the fixture freed it.
  ~AdvertHtmlCtrlTest() override {
    ctrl.DestroyWindow();
    if (plat::is_window(frame)) plat::destroy_window(frame);
  }

  // The last navigation's fate: "cancel", "complete" or "" (still going).
  static std::string Fate(const std::string& url) {
    std::string fate;
    for (const plat::JournalEntry& e : plat::Journal::entries(plat::JournalKind::web_view))
      if (e.detail == url && (e.text == "cancel" || e.text == "complete")) fate = e.text;
    return fate;
  }

  test::HeadlessPlatform platform;
  test::CardTestApp app;
  ParentProc parent;
  plat::Hwnd frame = 0;
  CAdvertHtmlCtrl ctrl;
};

TEST_F(AdvertHtmlCtrlTest, TheSchemesUrlsAreCancelledAndCloseGoesUpOnlyWhenAsked) {
  for (const char* url : {"tvyapp://changeclothing/", "tvyapp://becomemember/",
                          "tvyapp://memberclose/", "tvynew://a/b"}) {
    ctrl.Navigate2(url);
    plat::pump();
    EXPECT_EQ(Fate(url), "cancel") << url;
  }
  EXPECT_TRUE(parent.handed.empty());

  ctrl.SetForwardClose(true);
  ctrl.Navigate2("TVYAPP://MEMBERCLOSE/");
  ctrl.Navigate2("tvyapp://changeclothing/");
  plat::pump();
  EXPECT_EQ(parent.handed, std::vector<std::string>{"TVYAPP://MEMBERCLOSE/"});
  EXPECT_FALSE(ctrl.HasError());
  EXPECT_FALSE(ctrl.IsLoaded());

  // A command without its closing slash is no command: the filter has it.
  ctrl.EnableUrlFilter(true);
  ctrl.SetUrlListFile((platform.folders().program() + "missing.dat").c_str());
  ctrl.Navigate2("tvyapp://changeclothing");
  EXPECT_EQ(Fate("tvyapp://changeclothing"), "cancel");
}

TEST_F(AdvertHtmlCtrlTest, LoadedOnlyForARealPageWithoutAnError) {
  EXPECT_FALSE(ctrl.ClickElementByText("关闭"));  // no page yet
  ctrl.Navigate2("about:blank");
  plat::pump();
  EXPECT_FALSE(ctrl.IsLoaded());
  ctrl.Navigate2("http://ads.example/wz.htm");
  plat::pump();
  EXPECT_TRUE(ctrl.IsLoaded());
  EXPECT_FALSE(ctrl.HasError());
  EXPECT_TRUE(ctrl.ClickElementByText("关闭"));
  EXPECT_TRUE(ctrl.RunPageCommand("刷新排名"));
  ctrl.Refresh2(3);
  EXPECT_EQ(plat::Journal::entries(plat::JournalKind::web_view).back().values,
            std::vector<int64_t>{3});
}

TEST_F(AdvertHtmlCtrlTest, ANavigationErrorOrTheCancelledPageSetsTheErrorFlag) {
  plat::script_web_view_error("http://down.example/", 404);
  ctrl.Navigate2("http://down.example/");
  plat::pump();
  EXPECT_EQ(Fate("http://down.example/"), "complete");  // the browser goes on
  EXPECT_TRUE(ctrl.HasError());
  EXPECT_FALSE(ctrl.IsLoaded());

  CAdvertHtmlCtrl other(&app);
  ASSERT_TRUE(other.Create(frame, plat::Rect{0, 0, 100, 100}));
  other.Navigate2("res://ieframe.dll/NAVCANCL.htm#http://ads.example/");
  plat::pump();
  EXPECT_TRUE(other.HasError());
  EXPECT_FALSE(other.IsLoaded());
  other.Navigate2("http://ads.example/");
  plat::pump();
  EXPECT_FALSE(other.IsLoaded());  // the error stays
}

// The frame, as the control's parent, takes the close command's handler
// and frees it (the leak checker watches).
TEST(AdvertHtmlCtrlFrameTest, TheFrameTakesAHandlerPassedUp) {
  test::HeadlessPlatform platform;
  test::FrameApp app;
  app.offline = true;
  CGameFrameWnd frame(&app);
  ASSERT_TRUE(frame.CreateFrame("frame"));
  CAdvertHtmlCtrl ctrl(&app.records);
  ASSERT_TRUE(ctrl.Create(frame.GetSafeHwnd(), plat::Rect{0, 0, 10, 10}, "AdvertBar"));
  ctrl.SetForwardClose(true);
  ctrl.Navigate2("tvyapp://memberclose/");
  plat::pump();
  EXPECT_EQ(ctrl.GetParentHwnd(), frame.GetSafeHwnd());
  EXPECT_TRUE(plat::is_window(frame.GetSafeHwnd()));
}

}  // namespace advert_html_ctrl_test
