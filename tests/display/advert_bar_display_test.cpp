// The advert bar in the default skin on the X server: the score page of six
// players and 35 hands with its scroll bar, the advert page as the link
// panel over the bar, and, without a page, the bar's own text in its place,
// each drawn once headless and once on the interactive backend with the
// pinned fonts; the pictures must match pixel for pixel.
// The score page's picture is kept for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/core/image_object.h"
#include "panels/advert_bar.h"
#include "platform/canvas.h"
#include "platform/web_view.h"
#include "tests/display/display_check.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/panel_harness.h"
#include "tests/support/png_writer.h"

namespace advert_bar_display_test {

constexpr int kW = 300, kH = 280;
constexpr int kBarWidth = 248;
constexpr int kLeft = 26, kTop = 20;
constexpr char kPage[] = "http://ads.example.com/advert/wz.htm";

class AdvertScene {
 public:
  explicit AdvertScene(bool advert_page = false, bool page = true)
      : advert_page_(advert_page), page_(page) {}

  plat::Hwnd Draw() {
    for (const std::vector<uint8_t>& pack : test::DefaultSkinPacks())
      engine.root()->LoadPackMemory(pack.data(), uint32_t(pack.size()));
    const ImageFrameRecord scroll_back = engine.Picture("ScrollBar_HorzBack");
    engine.UseTableSettings(scroll_back.height);
    const ImageFrameRecord felt = engine.Picture("TablePatten");
    CImageObject* back = engine.root()->CreateImage(&felt);
    back->MoveTo(kW / 2, kH / 2);
    back->Resize(kW, kH);
    back->Show();
    back->Invalidate();

    test::CardTestApp& app = engine.app();
    const char* names[] = {"张三", "李四", "王五", "Lucky", "赵六六", "玩家007"};
    for (int c = 0; c < 6; ++c) engine.SeatUser(c, 100 + c, names[c]);
    for (int n = 1; n <= 35; ++n) {
      std::vector<int32_t> round;
      for (int c = 0; c < 6; ++c) round.push_back((n * 37 + c * 11) % 90 - 45);
      app.AddRoundScores(round);
    }
    if (advert_page_) app.GetRoomInfo().roomOptions = int32_t(kRoomOptionRandomTables);

    auto* bar = engine.Add(new CAdvertBar(&app));
    bar->Create();
    const int height = 6 * 26 + 28 + 22 + 1 + scroll_back.height;
    bar->Resize(kBarWidth, height);
    bar->MoveTo(kLeft + kBarWidth / 2.0, kTop + height / 2.0);
    bar->Layout();
    web_rect = plat::window_rect(bar->GetWebControl().GetSafeHwnd());
    // Without a page (the host list, missing here, refuses it) the bar's
    // own text stands in the page's place.
    if (page_) bar->GetWebControl().EnableUrlFilter(false);
    bar->NavigateUrl(kPage);
    engine.Frames(3);
    return engine.window();
  }

  plat::Rect web_rect{};
  test::PanelEngine engine{kW, kH};

 private:
  bool advert_page_;
  bool page_;
};

struct ScorePage : AdvertScene {};
struct AdvertPage : AdvertScene {
  AdvertPage() : AdvertScene(true) {}
};
struct NoPage : AdvertScene {
  NoPage() : AdvertScene(true, false) {}
};

TEST(AdvertBarDisplay, TheScorePageOnTheXServerMatchesItsHeadlessRender) {
  const test::Rgb expected = test::DrawHeadless<ScorePage>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  const test::Rgb shown = test::ShowOnXServer<ScorePage>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("advert_bar_scores", shown, expected, kW, kH), 0)
      << "see render-failures/advert_bar_scores_{shown,expected}.png";
  test::KeepScreenshot("advert_bar_scores.png", shown.empty() ? expected : shown, kW, kH);
}

TEST(AdvertBarDisplay, TheAdvertPageIsTheLinkPanelOverTheBar) {
  test::Rgb expected;
  plat::Rect panel_rect{};
  {
    test::HeadlessPlatform platform;
    AdvertPage scene;
    expected = test::HeadlessScreenRgb(scene.Draw());
    panel_rect = scene.web_rect;
    plat::Surface panel(panel_rect.width(), panel_rect.height());
    plat::draw_link_panel(panel, "ads.example.com");
    for (int y = 0; y < panel.height; ++y)
      for (int x = 0; x < panel.width; ++x) {
        const uint8_t* p = &panel.bits[(size_t(y) * panel.width + x) * 4];
        expected[size_t(panel_rect.top + y) * kW + panel_rect.left + x] =
            uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      }
  }
  ASSERT_GT(panel_rect.width(), 0);
  const test::Rgb shown = test::ShowOnXServer<AdvertPage>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("advert_bar_page", shown, expected, kW, kH), 0)
      << "see render-failures/advert_bar_page_{shown,expected}.png";
}

// No page: the bar's own text, drawn with the frame's picture, and no
// child window over it; the X server shows what the headless render does.
TEST(AdvertBarDisplay, WithoutAPageTheAdvertPageIsTheBarsOwnText) {
  const test::Rgb expected = test::DrawHeadless<NoPage>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  const test::Rgb shown = test::ShowOnXServer<NoPage>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("advert_bar_no_page", shown, expected, kW, kH), 0)
      << "see render-failures/advert_bar_no_page_{shown,expected}.png";
}

}  // namespace advert_bar_display_test
