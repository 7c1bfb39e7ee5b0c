// The input mapping through the headless backend: injected mouse, keys and
// text reach a window's procedure in the next loop pass with the codes, flags
// and order the program expects.
#include "platform/input.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/cursor.h"
#include "platform/key_map.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "tests/support/headless_platform.h"

namespace input_test {

namespace msg = plat::msg;
namespace u = plat::usage;

// One message as the window procedure got it. The defaulted equality compares all three fields, so
// comparing two vectors of these checks content, count and order at once.
struct Seen {
  uint32_t id;
  uintptr_t w, l;
  friend bool operator==(const Seen&, const Seen&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Seen.
// Hex keeps the flag bits and scan codes of a failed comparison readable.
void PrintTo(const Seen& s, std::ostream* os) {
  *os << std::hex << "{0x" << s.id << ", 0x" << s.w << ", 0x" << s.l << "}";
}

// Records what the window procedure receives and drops other messages silently, so creation or
// paint traffic can't upset the exact comparisons.
struct InputProc : plat::WindowProc {
  std::vector<Seen> seen;
  // Zero leaves the choice to the window class's cursor; nonzero says the procedure has set the
  // cursor itself.
  intptr_t set_cursor_answer = 0;
  // Latches: once a recorded message arrives with Shift held it stays true, even after the key is
  // released.
  bool shift_during_messages = false;
  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t w, uintptr_t l) override {
    if (id == msg::set_cursor) {
      seen.push_back({id, w, l});
      return set_cursor_answer;
    }
    // Both ranges rely on the numeric order of the message ids. The first also has to take in
    // msg::character, which the key and text tests expect to see.
    if ((id >= msg::key_down && id <= msg::sys_key_up) ||
        (id >= msg::mouse_move && id <= msg::mouse_wheel) || id == msg::kill_focus ||
        id == msg::set_focus) {
      seen.push_back({id, w, l});
      if (plat::key_down(plat::vk::shift)) shift_during_messages = true;
    }
    return 0;
  }
  // Leaves the record empty, so the next check sees only messages that arrived after this call.
  std::vector<Seen> Take() { return std::exchange(seen, {}); }
};

class InputMapping : public ::testing::Test {
 protected:
  // The left and top edges, 100 and 50, matter: the mouse tests expect screen points to be client
  // points plus this offset.
  plat::Hwnd Make(bool double_clicks, plat::Cursor cursor = 0) {
    plat::WindowParams p;
    p.rect = {100, 50, 740, 530};
    p.visible = true;
    return plat::create_window({"frame", double_clicks, cursor}, p, &proc);
  }
  void SetUp() override {
    window = Make(true, plat::system_cursor(plat::SystemCursor::hand));
    plat::pump();
    // Throws away what creation and the first pass produced, so a test starts from an empty
    // record.
    proc.Take();
  }
  std::vector<Seen> Pump() {
    plat::pump();
    return proc.Take();
  }
  // Mouse messages only.
  std::vector<Seen> PumpMouse() {
    // Only cursor requests are filtered out. Key messages stay in, and the mouse test relies on
    // that for the Shift release it expects between two moves.
    std::vector<Seen> out;
    for (const Seen& s : Pump())
      if (s.id != msg::set_cursor) out.push_back(s);
    return out;
  }

  test::HeadlessPlatform platform;
  InputProc proc;
  plat::Hwnd window = 0;
};

// The steps share one keyboard state, so their order matters: the second press of A is a repeat
// only because no release came between, and keypad 1 changes its code once Num Lock has been
// pressed.
TEST_F(InputMapping, KeysBecomeVirtualKeysWithTheirFlagsWord) {
  struct Step {
    const char* name;
    uint16_t usage;
    uint32_t symbol;
    bool down;
    std::vector<Seen> expected;
  };
  // The flags word holds a repeat count in the low 16 bits, the scan code in bits 16 to 23, then
  // bit 24 extended, 29 Alt held, 30 was down before, 31 release. So 0xC01E0001 is count 1, scan
  // code 0x1E, bits 30 and 31. Alt's own release lacks bit 29, as Alt is up by then.
  const Step steps[] = {
      {"a letter", u::a, 'a', true, {{msg::key_down, 'A', 0x001E0001}}},
      {"auto-repeat sets bit 30", u::a, 'a', true, {{msg::key_down, 'A', 0x401E0001}}},
      {"its release", u::a, 'a', false, {{msg::key_up, 'A', 0xC01E0001}}},
      {"a letter by the layout", u::letter('q'), 'a', true, {{msg::key_down, 'A', 0x00100001}}},
      {"", u::letter('q'), 'a', false, {{msg::key_up, 'A', 0xC0100001}}},
      {"a digit", u::digit1, '1', true, {{msg::key_down, '1', 0x00020001}}},
      {"a digit key with a symbol", u::digit1 + 1, 0xE9, true, {{msg::key_down, '2', 0x00030001}}},
      {"F1", u::f1, 0, true, {{msg::key_down, 0x70, 0x003B0001}}},
      {"F12", u::f12, 0, true, {{msg::key_down, 0x7B, 0x00580001}}},
      {"an arrow is extended", u::left, 0, true, {{msg::key_down, 0x25, 0x014B0001}}},
      {"keypad 1, Num Lock off", u::kp_1, 0, true, {{msg::key_down, 0x23, 0x004F0001}}},
      {"", u::kp_1, 0, false, {{msg::key_up, 0x23, 0xC04F0001}}},
      {"Num Lock", u::num_lock, 0, true, {{msg::key_down, 0x90, 0x01450001}}},
      {"", u::num_lock, 0, false, {{msg::key_up, 0x90, 0xC1450001}}},
      {"keypad 1, Num Lock on", u::kp_1 , 0, true, {{msg::key_down, 0x61, 0x004F0001}}},
      {"keypad Enter", u::kp_enter, 0, true,
       {{msg::key_down, 0x0D, 0x011C0001}, {msg::character, 13, 0x011C0001}}},
      {"right Ctrl", u::right_ctrl, 0, true, {{msg::key_down, 0x11, 0x011D0001}}},
      {"Ctrl+C is character 3", u::letter('c'), 'c', true,
       {{msg::key_down, 'C', 0x002E0001}, {msg::character, 3, 0x002E0001}}},
      {"", u::right_ctrl, 0, false, {{msg::key_up, 0x11, 0xC11D0001}}},
      {"Alt is a system key", u::left_alt, 0, true, {{msg::sys_key_down, 0x12, 0x20380001}}},
      {"so is a key under it", u::letter('f'), 'f', true, {{msg::sys_key_down, 'F', 0x20210001}}},
      {"", u::letter('f'), 'f', false, {{msg::sys_key_up, 'F', 0xE0210001}}},
      {"Alt's own release", u::left_alt, 0, false, {{msg::sys_key_up, 0x12, 0xC0380001}}},
      {"Escape", u::escape, 0, true,
       {{msg::key_down, 0x1B, 0x00010001}, {msg::character, 27, 0x00010001}}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    plat::inject_key(window, s.usage, s.down, s.symbol);
    EXPECT_EQ(Pump(), s.expected);
  }
  // The toggle outlives the release of Num Lock. 0x61 is still down because the last keypad press
  // has no release among the steps, while A was released.
  EXPECT_TRUE(plat::key_toggled(plat::vk::numlock));
  EXPECT_TRUE(plat::key_down('A') == false && plat::key_down(0x61));
}

TEST_F(InputMapping, TextArrivesAsGbkBytesBetweenKeyDownAndUp) {
  // The literal is split because a hex escape takes in every hex digit that follows, and 'a' is
  // one.
  plat::inject_text_utf8(window, "\xE4\xB8\xAD" "a");  // U+4E2D and 'a', as UTF-8
  // U+4E2D is D6 D0 in GBK, so one character arrives as two messages, lead byte first.
  EXPECT_EQ(Pump(), (std::vector<Seen>{{msg::character, 0xD6, 1},
                                      {msg::character, 0xD0, 1},
                                      {msg::character, 0x61, 1}}));
  plat::inject_key(window, u::enter, true);
  plat::inject_key(window, u::enter, false);
  plat::inject_key(window, u::backspace, true);
  EXPECT_EQ(Pump(), (std::vector<Seen>{{msg::key_down, 0x0D, 0x001C0001},
                                      {msg::character, 13, 0x001C0001},
                                      {msg::key_up, 0x0D, 0xC01C0001},
                                      {msg::key_down, 0x08, 0x000E0001},
                                      {msg::character, 8, 0x000E0001}}));
}

TEST_F(InputMapping, DoubleClicksOnlyForClassesThatAskForThem) {
  struct Case {
    const char* name;
    bool double_clicks;
    uint32_t gap_ms;
    plat::Point second;  // the second and third press
    plat::MouseButton button;
    // Added to the id of the button's press message. After a double the count starts afresh, so a
    // third press is plain; a second press that came too late or too far counts as a first, so the
    // third, 10 ms on, is the double.
    int second_kind, third_kind;  // 0 press, 2 double
  };
  const Case cases[] = {
      {"in time and near; a third is plain", true, 200, {12, 8}, plat::MouseButton::left, 2, 0},
      {"right button", true, 200, {10, 10}, plat::MouseButton::right, 2, 0},
      {"too late", true, 500, {10, 10}, plat::MouseButton::left, 0, 2},
      {"too far", true, 100, {13, 10}, plat::MouseButton::left, 0, 2},
      {"a class without them", false, 100, {10, 10}, plat::MouseButton::left, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputProc own;
    plat::WindowParams p;
    p.rect = {0, 0, 100, 100};
    const plat::Hwnd w = plat::create_window({"w", c.double_clicks, 0}, p, &own);
    const uint32_t down = c.button == plat::MouseButton::left ? msg::lbutton_down : msg::rbutton_down;
    auto click = [&](plat::Point at) {
      plat::inject_mouse(w, plat::MouseAction::press, at, c.button);
      plat::inject_mouse(w, plat::MouseAction::release, at, c.button);
      plat::pump();
    };
    click({10, 10});
    // Moves the headless platform's clock, so the gap is exact and the test doesn't wait.
    platform.clock().advance(c.gap_ms);
    click(c.second);
    platform.clock().advance(10);
    click(c.second);
    std::vector<uint32_t> ids;
    for (const Seen& s : own.seen)
      if (s.id != msg::mouse_move && s.id != msg::set_cursor) ids.push_back(s.id);
    // For either button the ids run press, release, double, which is why 1 and 2 can be added to
    // the press id.
    const uint32_t up = down + 1;
    EXPECT_EQ(ids, (std::vector<uint32_t>{down, up, down + c.second_kind, up,
                                          down + c.third_kind, up}));
    // The window refers to own, which goes out of scope at the end of this pass, so the window has
    // to go first.
    plat::destroy_window(w);
  }
}

TEST_F(InputMapping, MouseMessagesCarryClientPointsAndKeyFlags) {
  plat::inject_key(window, u::left_shift, true);
  plat::inject_mouse(window, plat::MouseAction::move, {30, 40});
  Pump();
  // Client (30, 40) plus the window's corner (100, 50).
  EXPECT_EQ(plat::cursor_pos(), (plat::Point{130, 90}));
  // No procedure answered the cursor request: the class's cursor is set.
  EXPECT_EQ(plat::current_cursor(), plat::system_cursor(plat::SystemCursor::hand));

  // These seven events are queued before a single pass. Each message must carry the buttons and
  // modifiers of its own place in the queue, so the move to 31 still has Shift and the move to 32
  // doesn't.
  plat::inject_mouse(window, plat::MouseAction::press, {30, 40});
  plat::inject_mouse(window, plat::MouseAction::move, {31, 40});
  plat::inject_key(window, u::left_shift, false);
  plat::inject_mouse(window, plat::MouseAction::move, {32, 40});
  plat::inject_mouse(window, plat::MouseAction::wheel, {32, 40}, plat::MouseButton::left, -1);
  plat::inject_mouse(window, plat::MouseAction::release, {32, 40});
  plat::inject_mouse(window, plat::MouseAction::wheel, {32, 40}, plat::MouseButton::left, 2);
  const auto point = msg::point_lparam;
  // A wheel notch is 120, held in the high word: -1 gives -120, or 0xFF88, and 2 gives 240. Wheel
  // points are in screen coordinates, 32 + 100 and 40 + 50, unlike the client points of the other
  // mouse messages.
  EXPECT_EQ(PumpMouse(),
            (std::vector<Seen>{
                {msg::lbutton_down, msg::mk_lbutton | msg::mk_shift, point(30, 40)},
                {msg::mouse_move, msg::mk_lbutton | msg::mk_shift, point(31, 40)},
                {msg::key_up, 0x10, 0xC02A0001},
                {msg::mouse_move, msg::mk_lbutton, point(32, 40)},
                {msg::mouse_wheel, msg::mk_lbutton | 0xFF88u << 16, point(132, 90)},
                {msg::lbutton_up, 0, point(32, 40)},
                {msg::mouse_wheel, 240u << 16, point(132, 90)},
            }));
  EXPECT_TRUE(proc.shift_during_messages);

  // Captured, the window hears moves beyond its client, with no cursor
  // request; released, the request comes before the move.
  plat::set_capture(window);
  plat::inject_mouse(window, plat::MouseAction::move, {-5, -7});
  std::vector<Seen> seen = Pump();
  ASSERT_EQ(seen.size(), 1u);
  // Coordinates are packed as 16-bit halves, so reading them back has to extend the sign or -5
  // would come out as 65531.
  EXPECT_EQ(msg::lparam_x(seen[0].l), -5);
  EXPECT_EQ(msg::lparam_y(seen[0].l), -7);
  plat::release_capture();
  plat::inject_mouse(window, plat::MouseAction::move, {5, 7});
  seen = Pump();
  ASSERT_EQ(seen.size(), 2u);
  // The low word 1 is the hit-test code for the client area; the high word names the mouse message
  // that caused the request.
  EXPECT_EQ(seen[0], (Seen{msg::set_cursor, window, 1 | msg::mouse_move << 16}));
}

TEST_F(InputMapping, ProcedureThatSetsTheCursorKeepsIt) {
  proc.set_cursor_answer = 1;
  // Differs from the hand cursor of the window's class, so a fallback to the class cursor would
  // show.
  plat::set_cursor(plat::system_cursor(plat::SystemCursor::wait));
  plat::inject_mouse(window, plat::MouseAction::move, {1, 1});
  Pump();
  EXPECT_EQ(plat::current_cursor(), plat::system_cursor(plat::SystemCursor::wait));
}

TEST_F(InputMapping, FocusLossReleasesEverythingWithoutKeyUps) {
  plat::set_focus(window);
  // No pass is run here: the focus message has to reach the procedure within set_focus itself.
  EXPECT_EQ(proc.Take(), (std::vector<Seen>{{msg::set_focus, 0, 0}}));
  plat::inject_key(window, u::caps_lock, true);
  plat::inject_key(window, u::a, true, 'a');
  plat::inject_mouse(window, plat::MouseAction::press, {5, 5});
  Pump();
  plat::set_capture(window);
  const plat::Rect clip{0, 0, 10, 10};
  plat::clip_cursor(&clip);

  plat::inject_focus_lost(window);
  // A, Caps Lock and the left button are all still held, yet the loss of focus is the only
  // message.
  EXPECT_EQ(Pump(), (std::vector<Seen>{{msg::kill_focus, 0, 0}}));
  EXPECT_FALSE(plat::key_down('A'));
  // Only the held state is cleared; the Caps Lock toggle survives.
  EXPECT_TRUE(plat::key_toggled(plat::vk::capital));
  EXPECT_EQ(plat::capture_window(), 0u);
  EXPECT_EQ(plat::focus_window(), 0u);
  EXPECT_FALSE(plat::cursor_clip().has_value());
  // The next press is plain and carries no stale button.
  plat::inject_mouse(window, plat::MouseAction::press, {5, 5});
  EXPECT_EQ(PumpMouse(), (std::vector<Seen>{{msg::lbutton_down, msg::mk_lbutton,
                                             msg::point_lparam(5, 5)}}));
}

}  // namespace input_test
