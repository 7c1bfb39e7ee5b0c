// The match result dialog over its shade on the table window with the
// project's default skin, in a real SDL window on the X server: drawn once
// headless and once on the server, the two must match pixel for pixel.  The
// picture is kept for a person to look at.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "shell/game_table_wnd.h"
#include "shell/match_records.h"
#include "tests/display/display_check.h"
#include "tests/support/card_test_app.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/png_writer.h"
#include "tests/support/widget_test_bed.h"

namespace match_result_display_test {

constexpr int kW = 1024, kH = 768;

class ResultTableWnd : public CGameTableWnd {
 public:
  explicit ResultTableWnd(CGameAppBase* app) : CGameTableWnd(app) {}
  void LoadSkins() override {
    for (const std::vector<uint8_t>& pack : test::DefaultSkinPacks())
      LoadPackMemory(pack.data(), uint32_t(pack.size()));
  }
  void CreateChildren() override {
    SetSubSystem(new CViewObject);
    SetGameView(new CViewObject);
  }
};

// A second place with a prize, silver, tickets and grade points.
std::vector<uint8_t> PrizeResult() {
  std::vector<uint8_t> r(kMatchResultBytes);
  auto put = [&](size_t at, int32_t v) { std::memcpy(&r[at], &v, 4); };
  put(12, 501);
  put(20, 2);
  put(24, 30);
  put(28, 12);
  put(32, 5000);
  put(36, 1);
  const char prize[] = "MP3一台";
  std::memcpy(&r[44], prize, sizeof prize - 1);
  return r;
}

class ResultScene {
 public:
  plat::Hwnd Draw() {
    wnd->LayoutChildren();
    const std::vector<uint8_t> r = PrizeResult();
    wnd->ShowMatchResult(r.data(), uint32_t(r.size()));
    engine.Frames(3);
    return engine.window();
  }

  test::CardTestApp app;
  ResultTableWnd* wnd = new ResultTableWnd(&app);  // owned by the engine
  test::WidgetEngine engine{kW, kH, wnd};
};

// In the table window's suite: it needs the larger X screen.
TEST(TableWindowDisplay, TheMatchResultDialogOnTheXServerMatchesItsHeadlessRender) {
  test::Rgb expected;
  {
    test::HeadlessPlatform platform;
    ResultScene scene;
    expected = test::HeadlessScreenRgb(scene.Draw());
  }
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  // The shade darkens the table; the dialog stands over it.
  auto at = [&](int x, int y) { return expected[size_t(y) * kW + x]; };
  EXPECT_NE(at(kW / 3, kH / 2), 0u);

  const test::Rgb shown = test::ShowOnXServer<ResultScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("match_result", shown, expected, kW, kH), 0)
      << "see render-failures/match_result_{shown,expected}.png";

  test::KeepScreenshot("match_result.png", shown.empty() ? expected : shown, kW, kH);
}

}  // namespace match_result_display_test
