// The engine's own message box in a real SDL window on the X server: two
// lines of text in 宋体, OK, Cancel and a countdown, faded in over the view.
// The X server shows what the headless backend draws; a click on OK made by
// xdotool posts the caller's event and the box fades out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/object_module.h"
#include "engine/scene/game_object.h"
#include "engine/widgets/caption_button.h"
#include "engine/widgets/confirm_box.h"
#include "platform/message_loop.h"
#include "platform/window.h"
#include "tests/display/display_check.h"
#include "tests/engine/widgets/widget_probes.h"
#include "tests/support/child_process.h"
#include "tests/support/widget_test_bed.h"

namespace overlay_display_test {

using test::SleepMs;

constexpr int kW = 320, kH = 240;
constexpr uint32_t kOk = 80000500, kCancel = 80000501;
// Two lines of 15 make the box 200 x 100 at the view's centre; its button
// row lies 20 above the bottom edge, OK 50 left of the centre.
constexpr int kOkX = kW / 2 - 50, kRowY = kH / 2 + 50 - 20;

class MessageScene {
 public:
  plat::Hwnd Draw() {
    plat::set_main_window(engine.window());
    const EngineEvent ok{owner->GetId(), kOk, 0, 0}, cancel{owner->GetId(), kCancel, 0, 0};
    engine.root()->CreateTextLines("牌局即将开始。\n是否准备好了？", &ok, &cancel, 9);
    engine.RunFor(400);
    return engine.window();
  }
  CConfirmBox* Box() {
    for (uint32_t id = 1; id < 1000; ++id)
      if (auto* box = dynamic_cast<CConfirmBox*>(engine.objects()->FindById(id))) return box;
    return nullptr;
  }

  test::WidgetEngine engine{kW, kH};
  test::EventOwner* owner = engine.Add(new test::EventOwner);
};

uint32_t At(const test::Rgb& rgb, int x, int y) { return rgb[size_t(y) * kW + x]; }

::testing::AssertionResult Near(uint32_t got, uint32_t want) {
  for (int shift : {0, 8, 16})
    if (std::abs(int(got >> shift & 0xFF) - int(want >> shift & 0xFF)) > 1)
      return ::testing::AssertionFailure() << ::testing::PrintToString(got) << " is not "
                                           << ::testing::PrintToString(want);
  return ::testing::AssertionSuccess();
}

// Whether some pixel of the rectangle is light grey or white (the text's
// smoothed edges are darker).
bool Inked(const test::Rgb& rgb, int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if ((At(rgb, x, y) & 0xC0C0C0) == 0xC0C0C0) return true;
  return false;
}

// Engine time moves 5 ms a pass (the manual clock); between passes the X
// server gets real time to deliver the click.  The bound only ends a failing
// run: 1500 passes (7.5 s) stay inside the box's 9 s countdown.
template <typename Done>
bool PumpUntil(test::WidgetEngine& engine, Done done) {
  for (int pass = 0; pass < 1500; ++pass) {
    engine.Tick();
    if (done()) return true;
    SleepMs(5);
  }
  return false;
}

TEST(OverlayDisplay, MessageBoxShowsInRealFontsAndAnswersAClickOnOk) {
  const test::Rgb expected = test::DrawHeadless<MessageScene>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  // The green box with its black frame, white text in its first lines.
  EXPECT_TRUE(Near(At(expected, kW / 2 - 95, kH / 2), 0x008000));
  EXPECT_TRUE(Near(At(expected, kW / 2 - 100, kH / 2), 0x000000));
  EXPECT_TRUE(Inked(expected, kW / 2 - 90, kH / 2 - 40, kW / 2 + 90, kH / 2 - 10));
  EXPECT_FALSE(Near(At(expected, kW / 2, 10), 0x008000));

  // The engine's time on the X server is the headless one: the box has faded
  // in and its countdown stands at the same second however slow the machine.
  plat::ManualClock clock(test::HeadlessOptions{}.start_tick, test::HeadlessOptions{}.date);
  test::TestFolders folders;
  test::KeepDisplayLibrariesLoaded();
  plat::InitOptions options;
  options.backend = plat::Backend::sdl;
  ASSERT_TRUE(plat::init(options)) << "no X display (the test runs under xvfb-run)";
  test::ParkXPointer();
  {
    MessageScene scene;
    scene.Draw();
    const test::Rgb shown = test::WaitForXScreen(kW, kH, expected);
    EXPECT_EQ(test::CountMismatches("overlay_display", shown, expected, kW, kH), 0)
        << "see render-failures/overlay_display_{shown,expected}.png";

    CConfirmBox* box = scene.Box();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetOkButton(), nullptr);
    EXPECT_EQ(box->GetOkButton()->GetX(), kOkX);
    EXPECT_EQ(box->GetOkButton()->GetY(), kRowY);
    const uint32_t id = box->GetId();
    test::ChildProcess click({"xdotool", "mousemove", std::to_string(kOkX),
                              std::to_string(kRowY), "click", "1"},
                             120);
    EXPECT_EQ(click.stop(120000), 0);
    ASSERT_TRUE(PumpUntil(scene.engine, [&] { return scene.owner->Count(kOk) > 0; }));
    EXPECT_EQ(scene.owner->Count(kCancel), 0u);
    // The box fades out and the engine lets it go.
    ASSERT_TRUE(PumpUntil(scene.engine,
                          [&] { return scene.engine.objects()->FindById(id) == nullptr; }));
    EXPECT_EQ(scene.owner->Count(kOk), 1u);
  }
  plat::shutdown();
}

}  // namespace overlay_display_test
