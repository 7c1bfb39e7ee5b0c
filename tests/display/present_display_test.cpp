// Presents in quick succession on the X server: a window repaints one band
// of rows after another, each present following the last before the server
// need have taken it, then changes size and is painted whole.  What the
// server shows must be every band's last picture, and after the resize the
// new size's picture, pixel for pixel.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/canvas.h"
#include "platform/init.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/presenter.h"
#include "platform/window.h"
#include "tests/display/display_check.h"
#include "tests/display/x_screen.h"
#include "tests/support/test_folders.h"

namespace present_display_test {

constexpr int kBand = 8;

// The colour of (x, y) in a picture painted at `step`, as 0xRRGGBB.
uint32_t Colour(int x, int y, int step) {
  return uint32_t(step * 6 & 255) << 16 | uint32_t(y * 2 & 255) << 8 | uint32_t(x & 255);
}

// Paints its update region with the picture of the current step.
class StepWindow : public plat::WindowProc {
 public:
  intptr_t on_message(plat::Hwnd self, uint32_t id, uintptr_t, uintptr_t) override {
    if (id != plat::msg::paint) return 0;
    plat::PaintScope scope = plat::begin_paint(self);
    const plat::Rect client = plat::client_rect(self);
    plat::Surface s(client.width(), client.height());
    auto* p = reinterpret_cast<uint32_t*>(s.bits.data());
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) p[size_t(y) * s.width + x] = 0xFF000000u | Colour(x, y, step);
    scope.present(s.view());
    ++paints;
    return 0;
  }
  int step = 0;
  int paints = 0;
};

// Pumps until the window has painted once more.
void PumpUntilPainted(StepWindow& proc) {
  const int before = proc.paints;
  for (int i = 0; i < 1000 && proc.paints == before; ++i) plat::pump();
  ASSERT_GT(proc.paints, before);
}

TEST(PresentDisplay, BackToBackPresentsAndAResizeShowTheLastPictures) {
  test::TestFolders folders;
  test::KeepDisplayLibrariesLoaded();
  plat::InitOptions options;
  options.backend = plat::Backend::sdl;
  ASSERT_TRUE(plat::init(options)) << "no X display (the test runs under xvfb-run)";
  test::ParkXPointer();
  {
    int w = 160, h = 120;
    StepWindow proc;
    plat::WindowParams params;
    params.rect = {0, 0, w, h};
    params.visible = true;
    params.title = "present";
    const plat::Hwnd window = plat::create_window(plat::WindowClass{"present"}, params, &proc);
    ASSERT_NE(window, 0u);
    PumpUntilPainted(proc);

    // Forty bands, one present each, with no wait for the server between them.
    std::vector<int> last(size_t(h / kBand), 0);
    for (int step = 1; step <= 40; ++step) {
      const int band = (step * 7) % (h / kBand);
      proc.step = step;
      const plat::Rect r{0, band * kBand, w, band * kBand + kBand};
      plat::invalidate(window, &r);
      PumpUntilPainted(proc);
      last[size_t(band)] = step;
    }
    test::Rgb expected(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) expected[size_t(y) * w + x] = Colour(x, y, last[size_t(y / kBand)]);
    test::Rgb shown = test::WaitForXScreen(w, h, expected);
    EXPECT_EQ(test::CountMismatches("present_bands", shown, expected, w, h), 0)
        << "see render-failures/present_bands_{shown,expected}.png";

    // A new size: the whole window in the next step's picture.
    w = 200;
    h = 90;
    proc.step = 41;
    plat::set_window_rect(window, plat::Rect{0, 0, w, h});
    plat::invalidate(window, nullptr);
    PumpUntilPainted(proc);
    expected.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) expected[size_t(y) * w + x] = Colour(x, y, 41);
    shown = test::WaitForXScreen(w, h, expected);
    EXPECT_EQ(test::CountMismatches("present_resized", shown, expected, w, h), 0)
        << "see render-failures/present_resized_{shown,expected}.png";
    plat::destroy_window(window);
  }
  plat::shutdown();
}

}  // namespace present_display_test
