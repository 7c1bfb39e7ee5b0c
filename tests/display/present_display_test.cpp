// Presents in quick succession on the X server: a window repaints one band
// of rows after another, each present following the last before the server
// need have taken it, then changes size and is painted whole.  What the
// server shows must be every band's last picture, and after the resize the
// new size's picture, pixel for pixel.  A child window with pixels of its
// own shown over the window, moved and hidden while the window paints under
// it: the screen shows the child over the window's last pictures, and the
// window's last pictures where the child was, as does a capture.  A window
// whose pixels move within an area (a scrolled pane) shows what its frame
// holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/canvas.h"
#include "platform/init.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/presenter.h"
#include "platform/screen_capture.h"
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

// Paints its whole client area at every paint, pixel (x, y) in
// `colour_at(x, y)` (0xRRGGBB).
class ColourWindow : public plat::WindowProc {
 public:
  explicit ColourWindow(std::function<uint32_t(int, int)> colour)
      : colour_at(std::move(colour)) {}
  intptr_t on_message(plat::Hwnd self, uint32_t id, uintptr_t, uintptr_t) override {
    if (id != plat::msg::paint) return 0;
    plat::PaintScope scope = plat::begin_paint(self);
    const plat::Rect client = plat::client_rect(self);
    plat::Surface s(client.width(), client.height());
    auto* p = reinterpret_cast<uint32_t*>(s.bits.data());
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) p[size_t(y) * s.width + x] = 0xFF000000u | colour_at(x, y);
    scope.present(s.view());
    ++paints;
    return 0;
  }
  std::function<uint32_t(int, int)> colour_at;
  int paints = 0;
};

// Pumps until the window has painted once more.
template <typename Proc>
void PumpUntilPainted(Proc& proc) {
  const int before = proc.paints;
  for (int i = 0; i < 1000 && proc.paints == before; ++i) plat::pump();
  ASSERT_GT(proc.paints, before);
}

// The SDL backend on the test's X server, the pointer parked off the
// windows; false without a display.
bool StartOnXServer() {
  test::KeepDisplayLibrariesLoaded();
  plat::InitOptions options;
  options.backend = plat::Backend::sdl;
  if (!plat::init(options)) return false;
  test::ParkXPointer();
  return true;
}

// A shown top-level window of w x h at the screen's corner.
plat::Hwnd OpenWindow(plat::WindowProc* proc, int w, int h, const char* title) {
  plat::WindowParams params;
  params.rect = {0, 0, w, h};
  params.visible = true;
  params.title = title;
  return plat::create_window(plat::WindowClass{"present"}, params, proc);
}

TEST(PresentDisplay, BackToBackPresentsAndAResizeShowTheLastPictures) {
  test::TestFolders folders;
  ASSERT_TRUE(StartOnXServer()) << "no X display (the test runs under xvfb-run)";
  {
    int w = 160, h = 120;
    int step_shown = 0;
    ColourWindow proc([&](int x, int y) { return Colour(x, y, step_shown); });
    const plat::Hwnd window = OpenWindow(&proc, w, h, "present");
    ASSERT_NE(window, 0u);
    PumpUntilPainted(proc);

    // Forty bands, one present each, with no wait for the server between them.
    std::vector<int> last(size_t(h / kBand), 0);
    for (int step = 1; step <= 40; ++step) {
      const int band = (step * 7) % (h / kBand);
      step_shown = step;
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
    step_shown = 41;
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

// Paints its update region with the picture of the current step and keeps,
// for every pixel, the step it was last painted at.
class KeptStepWindow : public plat::WindowProc {
 public:
  KeptStepWindow(int w, int h) : width(w), height(h), steps(size_t(w) * size_t(h), 0) {}
  intptr_t on_message(plat::Hwnd self, uint32_t id, uintptr_t, uintptr_t) override {
    if (id != plat::msg::paint) return 0;
    plat::PaintScope scope = plat::begin_paint(self);
    plat::Surface s(width, height);
    auto* p = reinterpret_cast<uint32_t*>(s.bits.data());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) p[size_t(y) * width + x] = 0xFF000000u | Colour(x, y, step);
    for (const plat::Rect& r : scope.region())
      for (int y = std::max(0, r.top); y < std::min(height, r.bottom); ++y)
        for (int x = std::max(0, r.left); x < std::min(width, r.right); ++x)
          steps[size_t(y) * width + x] = step;
    scope.present(s.view());
    ++paints;
    return 0;
  }
  // The window's last pictures, with `child` (window coordinates) in `colour`.
  test::Rgb Expected(const plat::Rect& child, uint32_t colour) const {
    test::Rgb out(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        out[size_t(y) * width + x] = x >= child.left && x < child.right && y >= child.top &&
                                             y < child.bottom
                                         ? colour
                                         : Colour(x, y, steps[size_t(y) * width + x]);
    return out;
  }
  int width, height;
  std::vector<int> steps;
  int step = 0;
  int paints = 0;
};

void PumpAWhile() {
  for (int i = 0; i < 20; ++i) plat::pump();
}

TEST(PresentDisplay, AChildShownMovedAndHiddenLeavesTheWindowsLastPicturesUnderIt) {
  test::TestFolders folders;
  ASSERT_TRUE(StartOnXServer()) << "no X display (the test runs under xvfb-run)";
  {
    const int w = 160, h = 120;
    KeptStepWindow proc(w, h);
    const plat::Hwnd window = OpenWindow(&proc, w, h, "present child");
    ASSERT_NE(window, 0u);
    PumpUntilPainted(proc);
    auto band = [&](int step, int top) {
      proc.step = step;
      const plat::Rect r{0, top, w, top + kBand};
      plat::invalidate(window, &r);
      PumpUntilPainted(proc);
    };
    for (int step = 1; step <= 6; ++step) band(step, (step * 3) % (h / kBand) * kBand);

    uint32_t child_colour = 0x30C050;
    ColourWindow child_proc([&](int, int) { return child_colour; });
    plat::WindowParams child_params;
    child_params.kind = plat::WindowKind::child;
    child_params.parent = window;
    plat::Rect child{40, 30, 100, 80};
    child_params.rect = child;
    child_params.visible = true;
    const plat::Hwnd child_window =
        plat::create_window(plat::WindowClass{"present child"}, child_params, &child_proc);
    ASSERT_NE(child_window, 0u);
    PumpUntilPainted(child_proc);
    auto check = [&](const char* name, const plat::Rect& over, uint32_t colour) {
      PumpAWhile();
      const test::Rgb expected = proc.Expected(over, colour);
      const test::Rgb shown = test::WaitForXScreen(w, h, expected);
      EXPECT_EQ(test::CountMismatches(name, shown, expected, w, h), 0)
          << "see render-failures/" << name << "_{shown,expected}.png";
    };
    check("present_child_shown", child, child_colour);

    // Bands painted across the child, the child painted again, then moved
    // and hidden.
    band(7, 40);
    band(8, 64);
    check("present_under_child", child, child_colour);
    child_colour = 0xC03070;
    plat::invalidate(child_window, nullptr);
    PumpUntilPainted(child_proc);
    check("present_child_again", child, child_colour);
    child = plat::Rect{90, 50, 150, 100};
    plat::set_window_rect(child_window, child);
    band(9, 88);
    check("present_child_moved", child, child_colour);
    plat::show_window(child_window, plat::Show::hide);
    check("present_child_hidden", plat::Rect{}, 0);

    // A capture holds what the screen does.
    std::optional<plat::WindowPicture> captured = plat::capture_window(window);
    ASSERT_TRUE(captured);
    ASSERT_EQ(captured->width, w);
    ASSERT_EQ(captured->height, h);
    const test::Rgb expected = proc.Expected(plat::Rect{}, 0);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t p;
        std::memcpy(&p, captured->rows.data() + size_t(y) * captured->stride + size_t(x) * 4, 4);
        wrong += (p & 0xFFFFFF) != expected[size_t(y) * w + x];
      }
    EXPECT_EQ(wrong, 0);
    plat::destroy_window(window);
  }
  plat::shutdown();
}

// Keeps its picture as the engine's paint module does, moving the pixels of
// a scrolled area itself (and telling the window so), and presents it for
// every update region.
class ScrollingWindow : public plat::WindowProc {
 public:
  ScrollingWindow(int w, int h) : width(w), height(h), frame(size_t(w) * size_t(h)) {
    Paint(plat::Rect{0, 0, w, h}, 0);
  }
  intptr_t on_message(plat::Hwnd self, uint32_t id, uintptr_t, uintptr_t) override {
    if (id != plat::msg::paint) return 0;
    plat::PaintScope scope = plat::begin_paint(self);
    scope.present(plat::PixelView{reinterpret_cast<const uint8_t*>(frame.data()), width, height,
                                  width * 4, 32});
    ++paints;
    return 0;
  }
  // Draws `r` of the frame in the picture of `step` and waits to show it.
  void Draw(plat::Hwnd self, const plat::Rect& r, int step) {
    Paint(r, step);
    plat::invalidate(self, &r);
  }
  // Moves `area` up by `dy` rows and draws the rows brought in at `step`.
  void Scroll(plat::Hwnd self, const plat::Rect& area, int dy, int step) {
    const size_t row = size_t(area.width()) * 4;
    if (dy > 0)
      for (int y = area.top; y < area.bottom - dy; ++y)
        std::memmove(&frame[size_t(y) * width + area.left], &frame[size_t(y + dy) * width + area.left], row);
    else
      for (int y = area.bottom - 1; y >= area.top - dy; --y)
        std::memmove(&frame[size_t(y) * width + area.left], &frame[size_t(y + dy) * width + area.left], row);
    Paint(dy > 0 ? plat::Rect{area.left, area.bottom - dy, area.right, area.bottom}
                 : plat::Rect{area.left, area.top, area.right, area.top - dy},
          step);
    plat::scroll_window(self, area, dy);
  }
  test::Rgb Expected() const {
    test::Rgb out(frame.size());
    for (size_t i = 0; i < frame.size(); ++i) out[i] = frame[i] & 0xFFFFFF;
    return out;
  }
  int width, height;
  std::vector<uint32_t> frame;
  int paints = 0;

 private:
  void Paint(const plat::Rect& r, int step) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        frame[size_t(y) * width + x] = 0xFF000000u | Colour(x, y + step * 5, step);
  }
};

// A pane scrolled line after line, both ways, with rows drawn over it and
// left to wait: the screen and a capture show the frame, also after the
// window is covered and shown again.
TEST(PresentDisplay, ScrolledAreasShowWhatTheFrameHolds) {
  test::TestFolders folders;
  ASSERT_TRUE(StartOnXServer()) << "no X display (the test runs under xvfb-run)";
  {
    const int w = 160, h = 120;
    ScrollingWindow proc(w, h);
    const plat::Hwnd window = OpenWindow(&proc, w, h, "present scrolled");
    ASSERT_NE(window, 0u);
    PumpUntilPainted(proc);
    auto check = [&](const char* name) {
      PumpAWhile();
      const test::Rgb expected = proc.Expected();
      const test::Rgb shown = test::WaitForXScreen(w, h, expected);
      EXPECT_EQ(test::CountMismatches(name, shown, expected, w, h), 0)
          << "see render-failures/" << name << "_{shown,expected}.png";
    };
    const plat::Rect pane{20, 10, 140, 110};
    int step = 1;
    // A line at a time, each shown before the next; a line drawn over the
    // pane's bottom after the move, as a chat view's text.
    for (int i = 0; i < 6; ++i, ++step) {
      proc.Scroll(window, pane, 9, step);
      proc.Draw(window, plat::Rect{30, 95, 90, 104}, step);
      PumpUntilPainted(proc);
    }
    check("present_scrolled_up");
    // Two moves before a present, the second down across the pane's top.
    proc.Scroll(window, pane, 7, step++);
    proc.Scroll(window, plat::Rect{0, 0, w, 40}, -3, step++);
    PumpUntilPainted(proc);
    check("present_scrolled_twice");
    // Moves over rows drawn in the pane and left waiting.
    proc.Draw(window, plat::Rect{20, 50, 140, 56}, step++);
    proc.Scroll(window, pane, -12, step++);
    proc.Scroll(window, pane, 5, step++);
    PumpUntilPainted(proc);
    check("present_scrolled_over_waiting_rows");
    // Covered and shown again.
    ASSERT_TRUE(test::CoverBriefly(0, 0, w, h));
    check("present_scrolled_exposed");
    for (int i = 0; i < 3; ++i, ++step) {
      proc.Scroll(window, pane, 11, step);
      PumpUntilPainted(proc);
    }
    check("present_scrolled_after_exposure");
    std::optional<plat::WindowPicture> captured = plat::capture_window(window);
    ASSERT_TRUE(captured);
    const test::Rgb expected = proc.Expected();
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t p;
        std::memcpy(&p, captured->rows.data() + size_t(y) * captured->stride + size_t(x) * 4, 4);
        wrong += (p & 0xFFFFFF) != expected[size_t(y) * w + x];
      }
    EXPECT_EQ(wrong, 0);
    plat::destroy_window(window);
  }
  plat::shutdown();
}

}  // namespace present_display_test
