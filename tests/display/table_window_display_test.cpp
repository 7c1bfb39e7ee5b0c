// The table window with the project's default skin in a real SDL window on
// an X server of 1280 x 1024: the frame, the window buttons, the tiled table
// with its halo and corners, drawn once headless and once on the server,
// must match pixel for pixel.  The picture is kept for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/core/canvas_object.h"
#include "shell/game_table_wnd.h"
#include "tests/display/display_check.h"
#include "tests/support/panel_harness.h"
#include "tests/support/png_writer.h"
#include "tests/support/default_skin_table_wnd.h"

namespace {

constexpr int kW = 1280, kH = 1024;

using test::DefaultSkinTableWnd;

class TableScene {
 public:
  plat::Hwnd Draw() {
    // The engine's start clears the background: the table goes back.
    wnd->LayoutChildren();
    engine.Frames(3);
    return engine.window();
  }

  DefaultSkinTableWnd* wnd = new DefaultSkinTableWnd;  // owned by the engine
  test::PanelEngine engine{kW, kH, wnd};
};

TEST(TableWindowDisplay, TheDefaultSkinOnTheXServerMatchesItsHeadlessRender) {
  test::Rgb expected;
  {
    test::HeadlessPlatform platform;
    TableScene scene;
    expected = test::HeadlessScreenRgb(scene.Draw());
  }
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  // The frame's pieces are where the layout puts them: the top bar's wood,
  // the close button at the right end, the table between the borders.
  auto at = [&](int x, int y) { return expected[size_t(y) * kW + x]; };
  EXPECT_NE(at(640, 600), 0u);
  EXPECT_NE(at(kW - 16, 12), at(kW - 60, 2));

  const test::Rgb shown = test::ShowOnXServer<TableScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("table_window", shown, expected, kW, kH), 0)
      << "see render-failures/table_window_{shown,expected}.png";

  std::error_code ec;
  const std::filesystem::path kept = std::filesystem::current_path(ec) / "screenshots";
  std::filesystem::create_directories(kept, ec);
  std::vector<uint32_t> bgra;
  for (uint32_t p : shown.empty() ? expected : shown) bgra.push_back(0xFF000000u | p);
  EXPECT_TRUE(test::WritePng((kept / "table_window.png").string(),
                             reinterpret_cast<const uint8_t*>(bgra.data()), kW, kH));
}

}  // namespace
