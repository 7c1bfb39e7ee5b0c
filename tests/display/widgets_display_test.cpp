// The picture widgets in a real SDL window on the X server: a number display
// that counts to its value, a scroll bar drawn from pictures with its arrows
// and grip, and a half-full progress bar.  The X server shows what the
// headless backend draws; the picture is kept under screenshots/ for a
// person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/orvalis_wnd.h"
#include "engine/scene/view_object.h"
#include "engine/widgets/number_control.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/scroll_bar_control.h"
#include "platform/clock.h"
#include "platform/init.h"
#include "platform/message_loop.h"
#include "platform/window.h"
#include "tests/display/display_check.h"
#include "tests/support/band_picture.h"
#include "tests/support/pack_writer.h"
#include "tests/support/png_writer.h"

namespace {

constexpr int kW = 240, kH = 160;
constexpr int32_t kCountedTo = 2048;

std::vector<uint32_t> DigitColours() {
  std::vector<uint32_t> colours;
  for (uint32_t i = 0; i < 10; ++i) colours.push_back(0x2060A0 + i * 0x140C04);
  return colours;
}

class WidgetsRoot : public CViewObject {
 public:
  void OnViewResized() override {
    if (built_) return;
    built_ = true;
    using test::BandPicture;
    test::PackWriter pack;
    auto add = [&](const char* name, const BandPicture& p) {
      pack.add(std::string(name) + ".imge", ".pps", test::EncodeBandPicture(p));
    };
    add("digits", BandPicture::Solid(10, 16, DigitColours()));
    add("track", BandPicture::Rows(14, {0x303030, 0x606060, 0x505050, 0x505050, 0x606060,
                                        0x303030}, -1));
    add("thumb", BandPicture::Rows(14, {0x40A0E0, 0x80C0F0, 0x80C0F0, 0x40A0E0}, -1));
    add("grip", BandPicture::Solid(8, 5, {0xF0F0F0}));
    add("arrow", BandPicture::Solid(14, 14, {0x2040C0, 0x4060E0, 0x102080, 0x808080}));
    add("back", BandPicture::Solid(120, 16, {0x202020}));
    add("fill", BandPicture::Rows(110, {0x20A040, 0x40C060, 0x60E080, 0x40C060, 0x20A040,
                                         0x108030}, 0));
    pack_ = pack.build();
    LoadPackMemory(pack_.data(), uint32_t(pack_.size()));

    auto* number = new CNumberControl;
    AddObject(number);
    number->LoadDigits("digits", GLYPH_FLAG_LEFT);
    number->SetSpacing(2);
    number->MoveTo(20, 30);
    number->Show();
    number->SetValue(0);
    number->CountTo(kCountedTo, 97, 30, nullptr);

    auto* bar = new CScrollBarControl;
    AddObject(bar);
    bar->Create(GetId(), 14, 100, 1, 0);
    const ImageFrameRecord track = LoadResource("track", 0), thumb = LoadResource("thumb", 0),
                           grip = LoadResource("grip", 0), arrow = LoadResource("arrow", 0);
    bar->SetTrackPicture(&track);
    bar->SetThumbPicture(&thumb);
    bar->SetThumbGrip(&grip);
    bar->CreateUpArrow(&arrow);
    bar->CreateDownArrow(&arrow);
    bar->MoveTo(210, 80);
    bar->Resize(14, 140);
    bar->SetRange(300, 250, 1000, 10);
    bar->Show();
    bar->Invalidate();  // shown after it was placed: the store hears of it

    auto* progress = new CProgressBar;
    AddObject(progress);
    const ImageFrameRecord back = LoadResource("back", 0), fill = LoadResource("fill", 0);
    progress->Create(&back, &fill, 0.5);
    progress->MoveTo(90, 120);
    progress->Show();
    progress->Invalidate();
    number_ = number;
  }

  CNumberControl* number_ = nullptr;

 private:
  bool built_ = false;
  std::vector<uint8_t> pack_;
};

class WidgetsScene {
 public:
  plat::Hwnd Draw() {
    host.Create("tavrel widgets test", ORVALIS_WS_VISIBLE, 0, plat::Rect{0, 0, kW, kH}, 0);
    plat::set_main_window(host.GetSafeHwnd());
    root = new WidgetsRoot;
    host.StartEngine(root, nullptr);
    // Headless, the clock moves only when asked: long enough for the count.
    if (plat::is_headless())
      for (int i = 0; i < 200; ++i) {
        plat::Clock::sleep_ms(5);
        plat::pump();
      }
    return host.GetSafeHwnd();
  }

  COrvalisWnd host;
  WidgetsRoot* root = nullptr;  // the object module owns it
};

// Within a step of each channel (the blend onto the view may lose one), with
// the colour given as a COLORREF.
bool Near(uint32_t rgb, uint32_t colour) {
  const uint32_t want = (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
  for (int shift : {0, 8, 16})
    if (std::abs(int(rgb >> shift & 0xFF) - int(want >> shift & 0xFF)) > 1) return false;
  return true;
}

void ExpectLaidOut(const test::Rgb& rgb) {
  auto at = [&](int x, int y) { return rgb[size_t(y) * kW + x]; };
  // "2048" from its left edge at x 20: 10-pixel cells 2 apart.
  EXPECT_PRED2(Near, at(24, 30), DigitColours()[2]);
  EXPECT_PRED2(Near, at(36, 30), DigitColours()[0]);
  EXPECT_PRED2(Near, at(60, 30), DigitColours()[8]);
  EXPECT_EQ(at(66, 30), 0u);
  // The progress bar: the fill's left half (x 35 to 89), then the back.
  EXPECT_PRED2(Near, at(40, 120), 0x40C060u);
  EXPECT_PRED2(Near, at(89, 120), 0x40C060u);
  EXPECT_PRED2(Near, at(91, 120), 0x202020u);
  // The scroll bar: arrows at both ends, the track between.
  EXPECT_PRED2(Near, at(210, 15), 0x2040C0u);
  EXPECT_PRED2(Near, at(210, 145), 0x2040C0u);
  EXPECT_NE(at(210, 120), 0u);
}

TEST(WidgetsDisplay, XServerShowsTheCountedNumberTheScrollBarAndTheProgressBar) {
  test::Rgb expected;
  {
    test::HeadlessPlatform platform;
    WidgetsScene scene;
    expected = test::HeadlessScreenRgb(scene.Draw());
    ASSERT_NE(scene.root->number_, nullptr);
    EXPECT_EQ(scene.root->number_->GetValue(), kCountedTo);
  }
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  ExpectLaidOut(expected);
  const test::Rgb shown = test::ShowOnXServer<WidgetsScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("widgets_display", shown, expected, kW, kH), 0)
      << "see render-failures/widgets_display_{shown,expected}.png";

  // Kept for a person to look at.
  std::error_code ec;
  const std::filesystem::path kept = std::filesystem::current_path(ec) / "screenshots";
  std::filesystem::create_directories(kept, ec);
  std::vector<uint32_t> bgra;
  for (uint32_t p : shown.empty() ? expected : shown) bgra.push_back(0xFF000000u | p);
  EXPECT_TRUE(test::WritePng((kept / "widgets_display.png").string(),
                             reinterpret_cast<const uint8_t*>(bgra.data()), kW, kH));
}

}  // namespace
