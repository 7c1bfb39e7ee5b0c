/*
 * Puts known pixels on the headless platform's screen and checks the picture plat::capture_window
 * returns: size, depth, row stride and bytes. The fixture's Show sets the screen depth, creates a
 * window on the shared procedure and pumps, so the paint has presented the frame before a test
 * captures it. The last test covers handles that give no picture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/presenter.h"
#include "platform/screen.h"
#include "platform/screen_capture.h"
#include "platform/window.h"
#include "tests/support/headless_platform.h"

namespace screen_capture_test {

struct PresentingProc : plat::WindowProc {
  plat::PixelView frame;
  intptr_t on_message(plat::Hwnd self, uint32_t id, uintptr_t, uintptr_t) override {
    if (id == plat::msg::paint) plat::begin_paint(self).present(frame);
    return 0;
  }
};

class ScreenCaptureTest : public ::testing::Test {
 protected:
  // A window of `width` x `height` showing `bytes` at `depth` bits.
  plat::Hwnd Show(int width, int height, int depth, const std::vector<uint8_t>& bytes,
                  plat::WindowKind kind = plat::WindowKind::top_level) {
    // The depth is set before the window exists, and the same number gives the view's stride
    // below, so screen and pixels agree.
    EXPECT_TRUE(plat::set_screen_depth(depth));
    plat::WindowParams p;
    p.kind = kind;
    p.rect = {0, 0, width, height};
    p.visible = true;
    // Presented rows are packed: 1365 pixels at 16 bits make a stride of 2730, with no padding.
    proc.frame = plat::PixelView{bytes.data(), width, height, width * depth / 8, depth};
    plat::Hwnd w = plat::create_window(plat::WindowClass{"frame"}, p, &proc);
    plat::pump();
    return w;
  }
  test::HeadlessPlatform platform;
  PresentingProc proc;
};

TEST_F(ScreenCaptureTest, SixteenBitPicturesComeBackAsFiveFiveFiveWordsInPaddedRows) {
  // 5-6-5 as presented -> 5-5-5 as read back: green loses its low bit.
  struct Case { uint16_t shown, captured; };
  // Red moves down one bit, 0xF800 to 0x7C00. Green 0x0040 becomes 0x0020, while 0x0020 is the
  // lost bit alone and becomes 0.
  const Case cases[] = {{0xFFFF, 0x7FFF}, {0xF800, 0x7C00}, {0x07E0, 0x03E0},
                        {0x0020, 0x0000}, {0x0040, 0x0020}, {0x001F, 0x001F}};
  constexpr int kWidth = 1365, kHeight = 2;  // 2730 bytes of pixels a row
  std::vector<uint8_t> bytes(size_t(kWidth) * kHeight * 2, 0);
  // The samples go in the second row, so finding them at offset 2732 also proves where the padded
  // first row ends.
  for (size_t i = 0; i < std::size(cases); ++i)
    std::memcpy(&bytes[(kWidth + i) * 2], &cases[i].shown, 2);  // the second row
  plat::Hwnd w = Show(kWidth, kHeight, 16, bytes);

  std::optional<plat::WindowPicture> p = plat::capture_window(w);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, kWidth);
  EXPECT_EQ(p->height, kHeight);
  EXPECT_EQ(p->depth, 16);
  EXPECT_EQ(p->stride, 2732);
  ASSERT_EQ(p->rows.size(), 2732u * 2);
  for (size_t i = 0; i < std::size(cases); ++i) {
    uint16_t v;
    std::memcpy(&v, &p->rows[2732 + i * 2], 2);
    EXPECT_EQ(v, cases[i].captured) << "shown " << std::hex << cases[i].shown;
  }
  EXPECT_EQ(p->rows[2730], 0);  // padding
  EXPECT_EQ(p->rows[2731], 0);
}

TEST_F(ScreenCaptureTest, OtherDepthsKeepTheirBytesAndPadRowsToFour) {
  struct Case { int depth, width, stride; };
  // Packed rows take 12, 9 and 5 bytes; rounding up to a multiple of four gives 12, 12 and 8.
  for (const Case c : {Case{32, 3, 12}, Case{24, 3, 12}, Case{8, 5, 8}}) {
    SCOPED_TRACE(c.depth);
    std::vector<uint8_t> bytes(size_t(c.width) * 2 * (c.depth / 8));
    // Values start at 1 and reach at most 24, so a blank captured byte never matches.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i + 1);
    plat::Hwnd w = Show(c.width, 2, c.depth, bytes);
    std::optional<plat::WindowPicture> p = plat::capture_window(w);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->depth, c.depth);
    EXPECT_EQ(p->stride, c.stride);
    const size_t row = size_t(c.width) * (c.depth / 8);
    // Only the pixel bytes are compared: captured rows are a stride apart, source rows follow one
    // another directly.
    for (int y = 0; y < 2; ++y)
      EXPECT_EQ(0, std::memcmp(&p->rows[size_t(y) * c.stride], &bytes[y * row], row));
    plat::destroy_window(w);
  }
}

TEST_F(ScreenCaptureTest, WindowsWithoutAPictureGiveNone) {
  EXPECT_FALSE(plat::capture_window(0));
  EXPECT_FALSE(plat::capture_window(12345));
  plat::Hwnd top = Show(4, 4, 32, std::vector<uint8_t>(64));
  plat::WindowParams p;
  p.kind = plat::WindowKind::child;
  p.parent = top;
  p.rect = {0, 0, 2, 2};
  PresentingProc child_proc;
  plat::Hwnd child = plat::create_window(plat::WindowClass{"child"}, p, &child_proc);
  // The child must exist, or the empty capture would only repeat the unknown-handle case above.
  ASSERT_NE(child, 0u);
  EXPECT_FALSE(plat::capture_window(child));
  EXPECT_TRUE(plat::capture_window(top));
}

}  // namespace screen_capture_test
