// The layer's own drawing: fills and stretches clipped to the surface, text
// ink on a transparent background, lines and alignment, dialog units; and
// the serviced waits of the UI thread.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/event.h"
#include "platform/message_loop.h"
#include "platform/window.h"
#include "platform/window_system.h"
#include "tests/support/headless_platform.h"

namespace canvas_test {

// A pixel as 0x00BBGGRR, the colours' own form.
uint32_t At(const plat::Surface& s, int x, int y) {
  const uint8_t* p = &s.bits[(size_t(y) * s.width + x) * 4];
  return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
}

std::string Rows(const plat::Surface& s, uint32_t ink) {
  std::string out;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) out += At(s, x, y) == ink ? '#' : '.';
    out += '\n';
  }
  return out;
}

TEST(CanvasTest, FillIsClippedAndStoresTheColourAsBgr) {
  plat::Surface s(4, 3);
  plat::Canvas c(s);
  c.fill_rect({-5, 1, 2, 99}, 0x332211);
  EXPECT_EQ(Rows(s, 0x332211), "....\n##..\n##..\n");
  EXPECT_EQ(s.bits[4 * 4 + 0], 0x33);  // blue first in memory
  EXPECT_EQ(s.bits[4 * 4 + 2], 0x11);
  EXPECT_EQ(s.bits[4 * 4 + 3], 0xFF);
  c.fill_rect({3, 0, 2, 3}, 0xFFFFFF);  // empty: nothing
  EXPECT_EQ(At(s, 3, 0), 0u);
}

TEST(CanvasTest, StretchIsNearestAndClipped) {
  // 2 x 1 source, left red and right blue, over 5 x 2 from x = -1.
  plat::Surface src(2, 1);
  plat::Canvas(src).fill_rect({0, 0, 1, 1}, 0x0000FF);
  plat::Canvas(src).fill_rect({1, 0, 2, 1}, 0xFF0000);
  plat::Surface s(4, 3);
  plat::Canvas(s).draw_stretched(src.view(), {-1, 1, 4, 3});
  // Destination x -1..3 maps to source 0,0,0,1,1: visible 0..3 = r r b b.
  EXPECT_EQ(Rows(s, 0x0000FF), "....\n##..\n##..\n");
  EXPECT_EQ(Rows(s, 0xFF0000), "....\n..##\n..##\n");
}

TEST(CanvasTest, TextInkOnlyWrappedAlignedAndClipped) {
  test::HeadlessPlatform platform;
  plat::use_box_glyphs_for_test();
  const plat::FontKey font{"宋体", 4};
  struct Case {
    const char* name;
    const char* text;
    plat::Rect box;
    plat::Align align;
    const char* rows;
  } cases[] = {
      // Single bytes are 2 wide: a box glyph of 2 x 4 inset by 1 has no ink;
      // "中" is 4 x 4 with a 2 x 2 ink centre.
      {"a double-byte glyph", "中", {0, 0, 8, 4}, plat::Align::left,
       "........\n.##.....\n.##.....\n........\n"},
      {"right aligned", "中", {0, 0, 8, 4}, plat::Align::right,
       "........\n.....##.\n.....##.\n........\n"},
      {"centred", "中", {0, 0, 8, 4}, plat::Align::centre,
       "........\n...##...\n...##...\n........\n"},
      {"wrapped at the box's right edge", "中中", {0, 0, 6, 8}, plat::Align::left,
       "......\n.##...\n.##...\n......\n......\n.##...\n.##...\n......\n"},
      {"clipped at the box's bottom", "中\r\n中", {0, 0, 4, 6}, plat::Align::left,
       "....\n.##.\n.##.\n....\n....\n.##.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The surface is the box and a row more: nothing is drawn below it.
    plat::Surface s(c.box.width(), c.box.height() + 1);
    plat::Canvas(s).draw_text(c.text, font, 0x00FF00, c.box, c.align);
    EXPECT_EQ(Rows(s, 0x00FF00), std::string(c.rows) + std::string(size_t(c.box.width()), '.') + "\n");
  }
}

TEST(CanvasTest, DialogUnitsFollowTheFontsAverageWidthAndHeight) {
  test::HeadlessPlatform platform;
  plat::use_box_glyphs_for_test();
  // Box glyphs of 12 px: average width 6, height 12.
  EXPECT_EQ(plat::dialog_units_to_pixels({207, 45}, {"宋体", 12}), (plat::Size{311, 68}));
  EXPECT_EQ(plat::dialog_units_to_pixels({4, 8}, {"宋体", 12}), (plat::Size{6, 12}));
  EXPECT_EQ(plat::points_to_px(9), 12);
}

// A window system that counts the servicing between slices and, at the
// count `then_at`, runs `then` (the test ends a wait from there).
class CountingSystem : public plat::detail::WindowSystem {
 public:
  explicit CountingSystem(std::shared_ptr<int> count, int then_at = 0,
                          std::function<void()> then = {})
      : count_(std::move(count)), then_at_(then_at), then_(std::move(then)) {}
  void created(const plat::detail::WindowState&) override {}
  void destroyed(plat::Hwnd) override {}
  void changed(const plat::detail::WindowState&) override {}
  void present(plat::Hwnd, const std::vector<plat::Rect>&, const plat::PixelView&) override {}
  std::optional<plat::WindowPicture> capture(plat::Hwnd) override { return std::nullopt; }
  void poll_events() override {}
  void service_wait() override {
    if (++*count_ == then_at_ && then_) then_();
  }
  int screen_depth() override { return 32; }
  plat::Size screen_size() override { return {640, 480}; }
  plat::Rect work_area() override { return {0, 0, 640, 480}; }

 private:
  std::shared_ptr<int> count_;
  int then_at_;
  std::function<void()> then_;
};

struct Recorder : plat::WindowProc {
  int posted = 0;
  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t, uintptr_t) override {
    if (id == 0x8123) ++posted;
    return 0;
  }
};

TEST(ServicedWaitTest, UiThreadWaitsServiceTheWindowSystemAndRunNoMessage) {
  test::HeadlessPlatform platform;
  // The wait is ended by the third servicing, so it returns only if the UI
  // thread's wait is cut into slices with the window system serviced
  // between them, however slowly the machine runs; no message runs meanwhile.
  plat::Event event(plat::Reset::manual, false);
  auto count = std::make_shared<int>(0);
  plat::detail::install_window_system(
      std::make_unique<CountingSystem>(count, 3, [&event] { event.set(); }));
  Recorder recorder;
  plat::WindowParams p;
  p.kind = plat::WindowKind::message_only;
  const plat::Hwnd w = plat::create_window(plat::WindowClass{"r"}, p, &recorder);
  ASSERT_TRUE(plat::post_message(w, 0x8123, 0, 0));

  EXPECT_TRUE(event.wait_for(60000));
  EXPECT_EQ(*count, 3);
  EXPECT_EQ(recorder.posted, 0);

  // A set event ends the wait at once.
  const int before = *count;
  EXPECT_TRUE(event.wait_for(1000));
  EXPECT_EQ(*count, before);

  plat::pump();
  EXPECT_EQ(recorder.posted, 1);
  plat::destroy_window(w);
  plat::detail::install_window_system(nullptr);
}

}  // namespace canvas_test
