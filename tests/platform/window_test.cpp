/*
 * Drives the window layer on a headless platform and checks what a window procedure is told, what
 * the screen buffer holds and what the journal records. A test creates windows on a recording
 * procedure, injects input, posts messages or invalidates areas, then runs a message pass and
 * compares the recorded messages with an exact list. The recorded list and the journal both
 * accumulate, so a test empties them before the step it wants to observe. Creation, resizing and
 * destruction reach the procedure during the call itself, while posted messages, injected input
 * and paints wait for the pump.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/journal.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/presenter.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "tests/support/headless_platform.h"

namespace window_test {

// One message as the procedure received it. The defaulted comparison covers the id and both
// parameters, so comparing two vectors checks order, count and contents at once.
struct Seen {
  uint32_t id;
  uintptr_t w, l;
  friend bool operator==(const Seen&, const Seen&) = default;
};

// Records a message before running the callbacks, so a callback that posts, paints or fails still
// leaves its trigger in the list. The answer is 0, which lets creation go on; a procedure that
// wants to refuse has to override this.
struct RecordingProc : plat::WindowProc {
  std::vector<Seen> seen;
  // Left empty, a paint is recorded but never answered with begin_paint.
  std::function<void(plat::Hwnd)> on_paint;
  std::function<void(plat::Hwnd, uint32_t)> on_any;
  intptr_t on_message(plat::Hwnd self, uint32_t id, uintptr_t w, uintptr_t l) override {
    seen.push_back({id, w, l});
    if (id == plat::msg::paint && on_paint) on_paint(self);
    if (on_any) on_any(self, id);
    return 0;
  }
  // Hands over the list and leaves an empty one, so the next comparison sees just the messages
  // that came after this call.
  std::vector<Seen> take() { return std::exchange(seen, {}); }
};

// Packs a client size the way the size message carries it: width in the low 16 bits, height above.
// 40 x 30 gives 30 * 65536 + 40 = 1966120. Both values must be non-negative and the width below
// 65536, or the halves overlap.
uintptr_t size_l(int w, int h) { return uintptr_t(w) | uintptr_t(h) << 16; }

class WindowTest : public ::testing::Test {
 protected:
  // The default rectangle is given by its edges, so the client is 40 wide and 30 high with its
  // origin at screen point (100, 50); the expected sizes and coordinates in the tests follow from
  // that.
  plat::Hwnd make(plat::Rect r = {100, 50, 140, 80}, bool visible = true) {
    plat::WindowParams p;
    p.rect = r;
    p.visible = visible;
    p.title = "table";
    plat::Hwnd w = plat::create_window(plat::WindowClass{"frame"}, p, &proc);
    EXPECT_NE(w, 0u);
    return w;
  }
  // gtest builds a new fixture for each test, so the platform is set up anew before a test body
  // makes its first window.
  test::HeadlessPlatform platform;
  RecordingProc proc;
};

// A procedure that answers -1 to its creation gets no window.
TEST_F(WindowTest, CreationRefusedByTheProcedure) {
  struct Refusing : RecordingProc {
    intptr_t on_message(plat::Hwnd self, uint32_t id, uintptr_t w, uintptr_t l) override {
      RecordingProc::on_message(self, id, w, l);
      // The base has already recorded the message here, so the refused create still shows in the
      // list.
      return id == plat::msg::create ? -1 : 0;
    }
  } refusing;
  plat::WindowParams p;
  p.rect = {0, 0, 40, 30};
  EXPECT_EQ(plat::create_window(plat::WindowClass{"frame"}, p, &refusing), 0u);
  // No size message comes between the two: the refusal ends the creation before the client size is
  // announced, yet the procedure still gets its destroy.
  EXPECT_EQ(refusing.take(), (std::vector<Seen>{{plat::msg::create, 0, 0},
                                                {plat::msg::destroy, 0, 0}}));
}

TEST_F(WindowTest, CreationSendsCreateAndSizeAndPostsReachTheOwner) {
  plat::Hwnd w = make();
  EXPECT_EQ(proc.take(), (std::vector<Seen>{{plat::msg::create, 0, 0},
                                            {plat::msg::size, 0, size_l(40, 30)}}));
  EXPECT_EQ(plat::client_rect(w), (plat::Rect{0, 0, 40, 30}));
  // The client origin (100, 50) plus (5, 6); the next line takes the same step back.
  EXPECT_EQ(plat::client_to_screen(w, {5, 6}), (plat::Point{105, 56}));
  EXPECT_EQ(plat::screen_to_client(w, {105, 56}), (plat::Point{5, 6}));

  ASSERT_TRUE(plat::post_message(w, plat::msg::user + 1, 7, 8));
  // The handler posts again: that one waits for the next pass.
  proc.on_any = [&](plat::Hwnd self, uint32_t id) {
    if (id == plat::msg::user + 1) plat::post_message(self, plat::msg::user + 2, 0, 0);
  };
  ASSERT_TRUE(plat::pump());
  std::vector<Seen> first = proc.take();
  ASSERT_FALSE(first.empty());
  // Just the first entry is compared exactly, because the same pass can also carry the paint that
  // a newly shown window is owed.
  EXPECT_EQ(first[0], (Seen{plat::msg::user + 1, 7, 8}));
  for (const Seen& s : first) EXPECT_NE(s.id, plat::msg::user + 2);
  proc.on_any = nullptr;
  ASSERT_TRUE(plat::pump());
  // An exact list is possible now: the creation's paint went out in the first pass, so the second
  // has nothing but the message posted from the handler.
  EXPECT_EQ(proc.take(), (std::vector<Seen>{{plat::msg::user + 2, 0, 0}}));
}

TEST_F(WindowTest, ChildCoordinatesGoThroughTheParent) {
  plat::Hwnd parent = make();
  plat::WindowParams p;
  p.kind = plat::WindowKind::child;
  p.parent = parent;
  p.rect = {10, 20, 30, 40};
  RecordingProc child_proc;
  plat::Hwnd child = plat::create_window(plat::WindowClass{"child"}, p, &child_proc);
  ASSERT_NE(child, 0u);
  // Offsets add up through the parent: 100 + 10 + 1 = 111 across and 50 + 20 + 2 = 72 down.
  EXPECT_EQ(plat::client_to_screen(child, {1, 2}), (plat::Point{111, 72}));

  // A handle that names no window: the creation must fail and not fall back to a window without a
  // parent.
  p.parent = 0xDEAD;
  EXPECT_EQ(plat::create_window(plat::WindowClass{"child"}, p, &child_proc), 0u);

  // Destroying the parent destroys the child first.
  std::vector<plat::Hwnd> order;
  child_proc.on_any = [&](plat::Hwnd self, uint32_t id) {
    if (id == plat::msg::destroy) order.push_back(self);
  };
  // The copied function still refers to the same vector, so both procedures append to one list and
  // the order between parent and child can be seen.
  proc.on_any = child_proc.on_any;
  plat::destroy_window(parent);
  EXPECT_EQ(order, (std::vector<plat::Hwnd>{child, parent}));
  EXPECT_FALSE(plat::is_window(child));
}

TEST_F(WindowTest, InvalidatedRectanglesArePaintedByTheNextPump) {
  plat::Hwnd w = make();
  plat::pump();  // the creation's whole-client paint, unanswered: validated
  EXPECT_TRUE(plat::update_region(w).empty());
  proc.take();

  plat::Rect a{2, 3, 6, 5}, outside{-5, 28, 3, 40};
  plat::invalidate(w, &a);
  plat::invalidate(w, &outside);  // clipped to the client
  // The two areas stay separate and in the order they were invalidated. The second, from -5 to 3
  // across and 28 to 40 down, loses what lies outside 0..40 and 0..30.
  EXPECT_EQ(plat::update_region(w), (std::vector<plat::Rect>{a, {0, 28, 3, 30}}));

  // A 40 x 30 frame whose every byte is its own offset's low byte.
  std::vector<uint8_t> frame(40 * 30 * 4);
  // The first byte of a pixel sits at an offset divisible by 4, so its value here is odd and never
  // 0. That is what lets the loop below tell a copied pixel from one left at 0.
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 7 + 1);
  std::vector<plat::Rect> painted;
  proc.on_paint = [&](plat::Hwnd self) {
    plat::PaintScope scope = plat::begin_paint(self);
    painted = scope.region();
    // 160 is the length of a row in bytes, 40 pixels of 4 bytes.
    scope.present(plat::PixelView{frame.data(), 40, 30, 160, 32});
  };
  // Empties the journal so that the single present counted below can only come from the next pass.
  platform.take_journal();
  plat::pump();
  EXPECT_EQ(painted, (std::vector<plat::Rect>{a, {0, 28, 3, 30}}));
  EXPECT_TRUE(plat::update_region(w).empty());
  auto presents = plat::Journal::entries(plat::JournalKind::present);
  ASSERT_EQ(presents.size(), 1u);
  // One entry covers the whole paint: the depth, then the four edges of the two rectangles in
  // region order.
  EXPECT_EQ(presents[0].values, (std::vector<int64_t>{32, 2, 3, 6, 5, 0, 28, 3, 30}));

  std::optional<plat::ScreenBuffer> screen = plat::screen_buffer(w);
  ASSERT_TRUE(screen);
  ASSERT_EQ(screen->bytes.size(), frame.size());
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      // Right and bottom edges are exclusive: the first rectangle covers columns 2 to 5 and rows 3
      // to 4. Although the whole frame was handed over, pixels outside the region must stay 0.
      bool inside = (x >= 2 && x < 6 && y >= 3 && y < 5) || (x < 3 && y >= 28);
      size_t i = (size_t(y) * 40 + x) * 4;
      ASSERT_EQ(screen->bytes[i], inside ? frame[i] : 0) << x << "," << y;
    }
  // Read in place, the same bytes.
  bool same = false;
  // The flag starts out false, so it also proves that the callback ran.
  EXPECT_TRUE(plat::read_screen_buffer(
      w, [&](const plat::ScreenBuffer& held) { same = held.bytes == screen->bytes; }));
  EXPECT_TRUE(same);

  // Nothing waits: the next pass paints nothing.
  painted.clear();
  plat::pump();
  EXPECT_TRUE(painted.empty());
}

// Without a window system that moves shown pixels (headless), a scrolled
// area waits to be painted whole, clipped to the client, as an invalidated
// one; a move of nothing or of the whole area adds nothing else.
TEST_F(WindowTest, AScrolledAreaWaitsWholeWhereTheWindowSystemCannotMoveIt) {
  plat::Hwnd w = make();
  plat::pump();
  // The area is expected back clipped but not moved, whatever the sign of dy. A dy of 17 equals
  // the height of the area, 20 - 3, so nothing of it would remain to be moved. An area wholly
  // outside the 40 x 30 client leaves the region empty.
  struct Case {
    plat::Rect area;
    int dy;
    std::vector<plat::Rect> region;
  } cases[] = {
      {{2, 3, 30, 20}, 4, {{2, 3, 30, 20}}},
      {{2, 3, 30, 20}, -4, {{2, 3, 30, 20}}},
      {{-5, 20, 50, 40}, 2, {{0, 20, 40, 30}}},
      {{2, 3, 30, 20}, 0, {{2, 3, 30, 20}}},
      {{2, 3, 30, 20}, 17, {{2, 3, 30, 20}}},
      {{50, 50, 60, 60}, 3, {}},
  };
  for (const Case& c : cases) {
    plat::scroll_window(w, c.area, c.dy);
    EXPECT_EQ(plat::update_region(w), c.region) << c.area.left << "," << c.area.top << " " << c.dy;
    // Validates the region so that the next case starts from an empty one.
    plat::pump();
  }
}

TEST_F(WindowTest, PastThirtyTwoRectanglesTheRegionIsOneBox) {
  plat::Hwnd w = make({0, 0, 200, 100});
  plat::pump();
  for (int i = 0; i < 32; ++i) {
    // Neighbours are 2 wide and start 5 apart, which leaves a gap of 3, so no two of them touch or
    // overlap and the count stays at 32.
    plat::Rect r{i * 5, i, i * 5 + 2, i + 2};
    plat::invalidate(w, &r);
  }
  EXPECT_EQ(plat::update_region(w).size(), 32u);
  plat::Rect last{190, 90, 195, 99};
  plat::invalidate(w, &last);
  // The 33rd rectangle turns the list into its bounding box: left and top come from the first
  // rectangle, right 195 and bottom 99 from the last, since the others end at 157 and 33.
  EXPECT_EQ(plat::update_region(w), (std::vector<plat::Rect>{{0, 0, 195, 99}}));
}

TEST_F(WindowTest, MinimiseSendsZeroSizeAndRestoreTheRealOne) {
  plat::Hwnd w = make();
  plat::pump();
  proc.take();
  plat::show_window(w, plat::Show::minimise);
  EXPECT_TRUE(plat::is_iconic(w));
  EXPECT_EQ(proc.take(), (std::vector<Seen>{{plat::msg::size, plat::msg::size_minimised, 0}}));
  // Asks for a whole-client paint while minimised; the pass must hold it back, and a paint arrives
  // once the window is restored.
  plat::invalidate(w, nullptr);
  plat::pump();
  EXPECT_TRUE(proc.take().empty());  // no paint while minimised

  plat::show_window(w, plat::Show::restore);
  EXPECT_FALSE(plat::is_iconic(w));
  EXPECT_EQ(proc.take(), (std::vector<Seen>{{plat::msg::size, plat::msg::size_restored,
                                             size_l(40, 30)}}));
  plat::pump();
  EXPECT_EQ(proc.take(), (std::vector<Seen>{{plat::msg::paint, 0, 0}}));

  plat::set_window_rect(w, {0, 0, 64, 48});
  EXPECT_EQ(proc.take(), (std::vector<Seen>{{plat::msg::size, 0, size_l(64, 48)}}));
  // The buffer has the new width straight after the resize, without a pass in between.
  EXPECT_EQ(plat::screen_buffer(w)->width, 64);
}

TEST_F(WindowTest, DestroyDropsQueuedPayloadsAndCloseArrivesInThePass) {
  plat::Hwnd w = make();
  plat::set_main_window(w);
  EXPECT_EQ(plat::main_window(), w);
  proc.take();
  plat::inject_close(w);
  plat::pump();
  std::vector<Seen> seen = proc.take();
  ASSERT_FALSE(seen.empty());
  // The recording procedure does nothing on a close, and the window stays until it is destroyed
  // explicitly below.
  EXPECT_EQ(seen[0].id, plat::msg::close);

  int dropped = 0;
  // The last argument runs when the message is discarded undelivered. It must have run by the time
  // destroy_window returns, so a payload tied to a queued message can be released there.
  plat::post_message(w, plat::msg::user, 0, 0, [&](const plat::Msg&) { ++dropped; });
  plat::destroy_window(w);
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(proc.take(), (std::vector<Seen>{{plat::msg::destroy, 0, 0}}));
  EXPECT_FALSE(plat::is_window(w));
  EXPECT_EQ(plat::main_window(), 0u);
  EXPECT_FALSE(plat::post_message(w, plat::msg::user, 0, 0));
  EXPECT_FALSE(plat::screen_buffer(w));
  // The callback fails the test if it is called at all: for a window that is gone there is no
  // buffer to show.
  EXPECT_FALSE(plat::read_screen_buffer(w, [](const plat::ScreenBuffer&) { ADD_FAILURE(); }));
}

// The window system's keyboard focus: a press in a window of the program
// that lacks it takes it, and a window that goes while it holds it hands it
// to its owner (its parent when that is a shown top-level window, else the
// main window).  Without that the focus falls to no window and no key
// reaches the program.
TEST_F(WindowTest, APressTakesTheFocusAndAWindowThatGoesHandsItToItsOwner) {
  // Takes the entire journal and keeps just the focus entries, so a call also clears the way for
  // the next check. The result lists the windows that received the focus, in order.
  const auto focus_changes = [] {
    std::vector<plat::Hwnd> to;
    for (const plat::JournalEntry& e : plat::Journal::take())
      if (e.kind == plat::JournalKind::window && e.text == "focus")
        to.push_back(plat::Hwnd(e.owner));
    return to;
  };
  const auto press = [](plat::Hwnd w) {
    plat::inject_mouse(w, plat::MouseAction::press, {5, 5}, plat::MouseButton::left);
    plat::inject_mouse(w, plat::MouseAction::release, {5, 5}, plat::MouseButton::left);
    plat::pump();
  };
  const auto make_owned = [&](plat::Hwnd owner, bool visible) {
    plat::WindowParams p;
    p.parent = owner;
    p.rect = {20, 20, 120, 80};
    p.visible = visible;
    return plat::create_window(plat::WindowClass{"box"}, p, &proc);
  };
  const plat::Hwnd main = make({0, 0, 400, 300});
  plat::set_main_window(main);
  // Drops whatever the setup above journaled.
  focus_changes();
  press(main);
  EXPECT_EQ(focus_changes(), std::vector<plat::Hwnd>{main});
  press(main);
  EXPECT_TRUE(focus_changes().empty()) << "held already";

  // A press in a child takes the focus for its top-level window.
  const plat::Hwnd other = make_owned(0, true);
  plat::WindowParams child;
  child.kind = plat::WindowKind::child;
  child.parent = other;
  child.rect = {0, 0, 10, 10};
  const plat::Hwnd inside = plat::create_window(plat::WindowClass{"child"}, child, &proc);
  ASSERT_NE(inside, 0u);
  press(inside);
  // The entry names the top-level window and not the child that was pressed.
  EXPECT_EQ(focus_changes(), std::vector<plat::Hwnd>{other});

  const plat::Hwnd hidden = make_owned(0, false);
  const struct {
    const char* how;
    void (*go)(plat::Hwnd);
  } ways[] = {
      {"hidden", [](plat::Hwnd w) { plat::show_window(w, plat::Show::hide); }},
      {"minimised", [](plat::Hwnd w) { plat::show_window(w, plat::Show::minimise); }},
      {"destroyed", [](plat::Hwnd w) { plat::destroy_window(w); }},
  };
  const struct {
    const char* owner_is;
    // The window that owns the box, and the one expected to hold the focus once the box is gone.
    plat::Hwnd owner, takes_it;
  } owners[] = {
      {"a shown window", other, other},
      {"a hidden window", hidden, main},
      {"none", 0, main},
  };
  // Three ways to go times three kinds of owner, with a fresh box for each of the nine pairs.
  for (const auto& way : ways)
    for (const auto& owner : owners) {
      SCOPED_TRACE(std::string(way.how) + ", owned by " + owner.owner_is);
      const plat::Hwnd box = make_owned(owner.owner, true);
      ASSERT_NE(box, 0u);
      // The box must hold the focus first, otherwise its going would hand nothing on.
      press(box);
      EXPECT_EQ(focus_changes(), std::vector<plat::Hwnd>{box});
      way.go(box);
      EXPECT_EQ(focus_changes(), std::vector<plat::Hwnd>{owner.takes_it});
      // Gone without the focus, it hands nothing on.
      plat::destroy_window(box);
      // For the way "destroyed" the handle is already dead by the second destroy, which must pass
      // without a focus entry too.
      EXPECT_TRUE(focus_changes().empty());
    }

  // The main window itself has no owner: the focus goes to no window, and
  // the next press takes it again.
  press(main);
  focus_changes();
  plat::show_window(main, plat::Show::hide);
  EXPECT_TRUE(focus_changes().empty());
  plat::show_window(main, plat::Show::show);
  press(main);
  EXPECT_EQ(focus_changes(), std::vector<plat::Hwnd>{main});
}

TEST_F(WindowTest, QuitEndsThePassAndRunUntilStops) {
  plat::Hwnd w = make();
  int count = 0;
  proc.on_any = [&](plat::Hwnd, uint32_t id) { count += id == plat::msg::user; };
  plat::post_message(w, plat::msg::user, 0, 0);
  EXPECT_TRUE(plat::run_until([&] { return count == 1; }, 5));
  plat::post_quit_message(3);
  // Queued behind the quit, so the pass ends before reaching it and the count stays at 1.
  plat::post_message(w, plat::msg::user, 0, 0);
  EXPECT_FALSE(plat::run_until([&] { return count == 2; }, 5));
  EXPECT_EQ(plat::last_quit_code(), 3);
  EXPECT_TRUE(plat::run_until([&] { return count == 2; }, 5));  // the later post stayed
}

TEST_F(WindowTest, ScreenDepthIsSettableAndPresentsKeepTheBytesAsGiven) {
  EXPECT_EQ(plat::screen_depth(), 32);
  for (int bad : {0, 15, 48}) EXPECT_FALSE(plat::set_screen_depth(bad));
  ASSERT_TRUE(plat::set_screen_depth(16));
  EXPECT_EQ(plat::screen_depth(), 16);
  // Made after the depth was set, so its buffer is laid out for 16 bits.
  plat::Hwnd w = make({0, 0, 4, 2});
  const uint16_t words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  proc.on_paint = [&](plat::Hwnd self) {
    // The temporary paint scope lives until the end of the full statement, so it is still open
    // while present runs. A row is 4 pixels of 2 bytes, hence 8.
    plat::begin_paint(self).present(
        plat::PixelView{reinterpret_cast<const uint8_t*>(words), 4, 2, 8, 16});
  };
  plat::pump();
  std::optional<plat::ScreenBuffer> screen = plat::screen_buffer(w);
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->depth, 16);
  ASSERT_EQ(screen->bytes.size(), 16u);
  EXPECT_EQ(0, std::memcmp(screen->bytes.data(), words, 16));
  EXPECT_EQ(plat::work_area().right, plat::screen_size().width);
}

}  // namespace window_test
