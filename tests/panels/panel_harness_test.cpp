// The panel harness itself: a skin picture and a canvas drawn into the
// engine's window, a click on the picture reaching the recording object, a
// skin sound played by name, and text events recorded with their text.
#include "tests/support/panel_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/scene/view_object.h"
#include "platform/screen.h"

namespace panel_harness_test {

constexpr int kW = 160, kH = 120;
constexpr uint32_t kPictureClicked = 80000001;

// The window's pixels as 0xRRGGBB, rows top-down.
std::vector<uint32_t> WindowRgb(plat::Hwnd w) {
  std::vector<uint32_t> out;
  std::optional<plat::ScreenBuffer> screen = plat::screen_buffer(w);
  if (!screen || screen->depth != 32) return out;
  for (size_t i = 0; i + 4 <= screen->bytes.size(); i += 4) {
    uint32_t p;
    std::memcpy(&p, &screen->bytes[i], 4);
    out.push_back(p & 0xFFFFFF);
  }
  return out;
}

uint32_t Rgb(uint32_t colour) {
  return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

TEST(PanelHarness, ASkinPictureAndACanvasShowInTheWindowAndClicksReachTheRecorder) {
  test::PanelHarness h(kW, kH);
  EXPECT_EQ(plat::main_window(), h.window());
  h.AddSkin({{"bit_back", 40, 30}, {"btn_go", 20, 10, 4}}, {"SndGo"});
  EXPECT_NE(test::SkinColour("btn_go", 0), test::SkinColour("btn_go", 1));
  EXPECT_NE(test::SkinColour("btn_go", 0), test::SkinColour("bit_back", 0));

  const ImageFrameRecord frame = h.Picture("btn_go", 2);
  ASSERT_NE(frame.image, nullptr);
  EXPECT_EQ(frame.width, 20);
  EXPECT_EQ(frame.height, 10);
  CImageObject* button = h.root()->CreateImage(&frame);
  button->MoveTo(30, 20);  // the centre: pixels 20..39 x 15..24
  button->AddListener(ORVALIS_EVENT_LBUTTON_DOWN, h.recorder()->GetId(), kPictureClicked,
                      button->GetId(), 0);
  CCanvasObject* canvas = h.root()->CreateCanvas(50, 40, 0x204080);
  canvas->SetFillColour(0x00FFFF);
  canvas->FillRect(0, 0, 10, 10);
  canvas->MoveTo(100, 80);  // pixels 75..124 x 60..99
  canvas->SetAlpha(1.0);
  for (CEngineObject* o : {static_cast<CEngineObject*>(button), static_cast<CEngineObject*>(canvas)}) {
    o->Show();
    o->Invalidate();
  }
  h.Frames(2);

  const std::vector<uint32_t> window = WindowRgb(h.window());
  ASSERT_EQ(window.size(), size_t(kW * kH));
  auto at = [&](int x, int y) { return window[size_t(y) * kW + x]; };
  EXPECT_EQ(at(25, 20), Rgb(test::SkinColour("btn_go", 2)));
  EXPECT_EQ(at(5, 5), 0u);
  // The canvas (blended by the blitter's rule, so not compared by value).
  EXPECT_NE(at(76, 61), 0u);
  EXPECT_NE(at(120, 95), 0u);
  EXPECT_NE(at(76, 61), at(120, 95));
  // The window shows the engine's finished frame.
  EXPECT_EQ(window, h.ScreenRgb());

  h.MouseMove(25, 20);
  h.Click(25, 20);
  ASSERT_EQ(h.recorder()->count(kPictureClicked), 1u);
  EXPECT_EQ(h.recorder()->events.back().p1, button->GetId());
  h.MouseMove(5, 5);
  h.Click(5, 5);
  EXPECT_EQ(h.recorder()->count(kPictureClicked), 1u);

  h.root()->PlaySound("SndGo", 1, nullptr);
  EXPECT_EQ(h.TakeSounds(), std::vector<std::string>{"SndGo"});
}

TEST(PanelHarness, TextEventsReachTheRecorderWithTheirText) {
  test::PanelHarness h;
  EngineEvent e{h.recorder()->GetId(), ORVALIS_EVENT_TEXT, NewEventText("abc"), 7};
  h.recorder()->OnEvent(&e);
  ASSERT_EQ(h.recorder()->events.size(), 1u);
  EXPECT_EQ(h.recorder()->events[0].text, "abc");
  EXPECT_EQ(h.recorder()->events[0].p2, 7u);
  EXPECT_EQ(e.p1, 0u);  // freed as any scene object frees it
}

TEST(PanelHarness, TheApplicationsRecordsAndTheTableSettingsAreTheTestsToFill) {
  test::PanelHarness h;
  h.app().GetRoomInfo().roomFlags = 4;
  ASSERT_NE(h.SeatSelf(2, 1001, "我自己", 500), nullptr);
  ASSERT_NE(h.SeatUser(3, 1002, "对手", 70), nullptr);
  ASSERT_NE(h.SeatUser(3, 1003, "旁观者", 0, true), nullptr);
  EXPECT_TRUE(h.app().IsSilverRoom());
  EXPECT_EQ(h.app().GetMyChair(), 2u);
  EXPECT_EQ(h.app().GetUserId(), 1001u);
  EXPECT_EQ(h.app().GetChairUserName(3), "对手");
  EXPECT_TRUE(h.app().IsPlayer(1002));
  EXPECT_TRUE(h.app().IsLooker(1003));
  ASSERT_NE(h.app().FindUser(1001), nullptr);
  EXPECT_EQ(h.app().FindUser(1001)->silver, 500);
  // A nickname is cut on a character boundary to fit its field.
  EXPECT_EQ(std::string(h.SeatUser(4, 1004, std::string(20, 'x') + "一二三四五六七")->nickname),
            std::string(20, 'x') + "一二三四五");

  EXPECT_EQ(h.root()->GetIntSetting(50012), -1);
  h.UseTableSettings();
  EXPECT_EQ(h.root()->GetIntSetting(5), 14);
  EXPECT_EQ(h.root()->GetIntSetting(50009), 26);
  EXPECT_EQ(h.root()->GetIntSetting(50012), 1);
  EXPECT_EQ(h.root()->GetIntSetting(50015), 4210752);
  EXPECT_EQ(h.root()->GetIntSetting(50011), -1);
}

}  // namespace panel_harness_test
