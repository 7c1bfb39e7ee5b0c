// A canvas in a real SDL window on the X server: a canvas with a border,
// lines, a tinted corner and text drawn with the installed fonts is shown
// through the paint module like any picture, read back from the X server's
// screen, and compared pixel for pixel with the same scene drawn headless.

#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "engine/core/canvas_object.h"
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

namespace canvas_display_test {

constexpr int kW = 160, kH = 120;

class CanvasScene {
 public:
  plat::Hwnd Draw() {
    canvas_.Create(120, 80, 0xE0F0F0, &renderer_);
    canvas_.SetTextColour(0x000080, 1.0);
    canvas_.DrawBorder(0x00A000, 2);
    canvas_.DrawLine(4, 70, 110, 40);
    canvas_.DrawRect(80, 50, 115, 75, true);
    canvas_.SetFont(16, 400, "宋体");
    canvas_.SetTextColour(0x802000, 1.0);
    canvas_.DrawTextCentred(60, 20, "测试ABC");
    canvas_.TintPixels(0x0000FF, 0.25);
    canvas_.SetFillColour(ENGINE_EMPTY_COLOUR);
    canvas_.FillRect(0, 0, 10, 10);  // a transparent corner shows the background

    ObjectInfo info;
    info.x = 80;
    info.y = 60;
    info.width = 120;
    info.height = 80;
    info.alpha = 1.0;
    return window_.Show(new (window_.pool().Alloc(sizeof(DrawRecord)))
                            DrawRecord{info, canvas_.GetImage(), nullptr});
  }

 private:
  CTextRenderer renderer_;
  CCanvasObject canvas_;  // not registered: it frees its own buffer once the window has gone
  test::PaintedWindow window_{kW, kH, "canvas", 0x204060};
};

TEST(CanvasDisplay, XServerShowsTheCanvasAsTheHeadlessScreenHoldsIt) {
  const test::Rgb expected = test::DrawHeadless<CanvasScene>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  // The canvas is on the picture: its transparent corner shows the
  // background, its border does not.
  EXPECT_EQ(expected[size_t(21) * kW + 21], expected[0]);
  EXPECT_NE(expected[size_t(21) * kW + 31], expected[0]);

  const test::Rgb shown = test::ShowOnXServer<CanvasScene>(kW, kH, expected);
  ASSERT_EQ(shown.size(), size_t(kW * kH));
  EXPECT_EQ(test::CountMismatches("canvas_display", shown, expected, kW, kH), 0)
      << "see render-failures/canvas_display_{shown,expected}.png";
}

}  // namespace canvas_display_test
