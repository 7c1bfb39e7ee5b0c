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

#include "engine/widgets/number_control.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/scroll_bar_control.h"
#include "platform/window.h"
#include "tests/display/display_check.h"
#include "tests/support/band_picture.h"
#include "tests/support/png_writer.h"
#include "tests/support/widget_test_bed.h"

namespace picture_widgets_display_test {

constexpr int kW = 240, kH = 160;
constexpr int32_t kCountedTo = 2048;

std::vector<uint32_t> DigitColours() {
  std::vector<uint32_t> colours;
  for (uint32_t i = 0; i < 10; ++i) colours.push_back(0x2060A0 + i * 0x140C04);
  return colours;
}

class PictureWidgetsScene {
 public:
  plat::Hwnd Draw() {
    plat::set_main_window(engine.window());
    using test::BandPicture;
    CViewObject* root = engine.root();
    pictures.Add(root, "digits", BandPicture::Solid(10, 16, DigitColours()));
    pictures.Add(root, "track", BandPicture::Rows(14, {0x303030, 0x606060, 0x505050, 0x505050,
                                                       0x606060, 0x303030}, -1));
    pictures.Add(root, "thumb", BandPicture::Rows(14, {0x40A0E0, 0x80C0F0, 0x80C0F0, 0x40A0E0}, -1));
    pictures.Add(root, "grip", BandPicture::Solid(8, 5, {0xF0F0F0}));
    pictures.Add(root, "arrow", BandPicture::Solid(14, 14, {0x2040C0, 0x4060E0, 0x102080, 0x808080}));
    pictures.Add(root, "back", BandPicture::Solid(120, 16, {0x202020}));
    pictures.Add(root, "fill", BandPicture::Rows(110, {0x20A040, 0x40C060, 0x60E080, 0x40C060,
                                                       0x20A040, 0x108030}, 0));

    number = engine.Add(new CNumberControl);
    number->LoadDigits("digits", GLYPH_FLAG_LEFT);
    number->SetSpacing(2);
    number->MoveTo(20, 30);
    number->Show();
    number->SetValue(0);
    number->CountTo(kCountedTo, 97, 30, nullptr);

    auto* bar = engine.Add(new CScrollBarControl);
    bar->Create(root->GetId(), 14, 100, 1, 0);
    const ImageFrameRecord track = engine.Picture("track"), thumb = engine.Picture("thumb"),
                           grip = engine.Picture("grip"), arrow = engine.Picture("arrow");
    bar->SetTrackPicture(&track);
    bar->SetThumbPicture(&thumb);
    bar->SetThumbGrip(&grip);
    bar->CreateUpArrow(&arrow);
    bar->CreateDownArrow(&arrow);
    bar->MoveTo(210, 80);
    bar->Resize(14, 140);
    bar->SetRange(300, 250, 1000, 10);

    auto* progress = engine.Add(new CProgressBar);
    const ImageFrameRecord back = engine.Picture("back"), fill = engine.Picture("fill");
    progress->Create(&back, &fill, 0.5);
    progress->MoveTo(90, 120);

    // Shown after they were placed: the store hears of it.
    for (CEngineObject* object : std::initializer_list<CEngineObject*>{bar, progress}) {
      object->Show();
      object->Invalidate();
    }
    engine.RunFor(1000);  // long enough for the count
    return engine.window();
  }

  test::WidgetEngine engine{kW, kH};
  test::BandPictures pictures;
  CNumberControl* number = nullptr;  // owned by the object module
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

TEST(PictureWidgetsDisplay, XServerShowsTheCountedNumberTheScrollBarAndTheProgressBar) {
  test::Rgb expected;
  {
    test::HeadlessPlatform platform;
    PictureWidgetsScene scene;
    expected = test::HeadlessScreenRgb(scene.Draw());
    EXPECT_EQ(scene.number->GetValue(), kCountedTo);
  }
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  ExpectLaidOut(expected);
  const test::Rgb shown = test::ShowOnXServer<PictureWidgetsScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("picture_widgets_display", shown, expected, kW, kH), 0)
      << "see render-failures/picture_widgets_display_{shown,expected}.png";

  // Kept for a person to look at.
  test::KeepScreenshot("picture_widgets_display.png", shown.empty() ? expected : shown, kW, kH);
}

}  // namespace picture_widgets_display_test
