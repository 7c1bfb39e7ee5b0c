// Text in a real SDL window on the X server: "测试ABC" in 宋体 and 黑体 at 12,
// 16 and 24 px drawn with the installed fonts into the paint module's
// background, presented, and read back from the X server's screen; then drawn
// again headless.  The two must agree pixel for pixel.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/draw_batch.h"
#include "engine/core/game_core.h"
#include "engine/render/gdi_paint_module.h"
#include "engine/render/text_renderer.h"
#include "platform/init.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "tests/display/display_check.h"
#include "tests/display/painted_window.h"
#include "tests/display/x_screen.h"
#include "tests/engine/core/recording_module.h"
#include "tests/support/headless_platform.h"
#include "tests/support/test_folders.h"

namespace text_display_test {

constexpr int kW = 160, kH = 120;

class TextScene {
 public:
  plat::Hwnd Draw() {
    SurfaceInfo back;
    window_.paint().GetBackBuffer(&back);

    CTextRenderer renderer;
    int y = 2;
    for (const char* face : {"宋体", "黑体"}) {
      for (int px : {12, 16, 24}) {
        TextStyle style{};
        std::strcpy(style.face, face);
        style.size = px;
        style.full_advance = px;
        style.weight = px == 16 ? 700 : 400;  // one bold line each, emboldened
        style.colour = face[0] == "宋体"[0] ? 0x00802000 : 0x00000090;
        style.wrap = 1;
        style.alpha = 255;
        renderer.RecreateFont(&style);
        renderer.DrawText(back.pixels, back.width, back.height, 4, y, "测试ABC<italic>测A");
        y += px + 2;
      }
    }

    // An empty batch over the whole view shows the background.
    return window_.Show();
  }

 private:
  test::PaintedWindow window_{kW, kH, "text", 0xF0F0F0};
};

TEST(TextDisplay, XServerShowsTheTextTheHeadlessScreenHolds) {
  const test::Rgb expected = test::DrawHeadless<TextScene>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  int ink = 0;
  for (uint32_t p : expected) ink += p != 0xF0F0F0;
  EXPECT_GT(ink, 1000);  // the text is there
  const test::Rgb shown = test::ShowOnXServer<TextScene>(kW, kH, expected);
  ASSERT_EQ(shown.size(), size_t(kW * kH));
  EXPECT_EQ(test::CountMismatches("text_display", shown, expected, kW, kH), 0)
      << "see render-failures/text_display_{shown,expected}.png";
}

}  // namespace text_display_test
