// The input mapping in a real SDL window on the X server that xvfb-run
// starts: xdotool moves the pointer, clicks, turns the wheel and types, and
// the window's procedure sees the messages, codes and flags the program
// expects; file cursors become SDL cursors.
#include <SDL.h>
#include <gtest/gtest.h>
#include <time.h>

#include <string>
#include <vector>

#include "platform/cursor.h"
#include "platform/init.h"
#include "platform/input.h"
#include "platform/key_map.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "tests/display/display_check.h"
#include "tests/display/x_screen.h"
#include "tests/support/child_process.h"
#include "tests/support/cursor_writer.h"
#include "tests/support/image_writers.h"
#include "tests/support/temp_folder.h"

namespace input_display_test {

using test::SleepMs;
using test::Xdotool;

namespace msg = plat::msg;

struct Seen {
  uint32_t id;
  uintptr_t w, l;
};

struct Proc : plat::WindowProc {
  std::vector<Seen> seen;
  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t w, uintptr_t l) override {
    if ((id >= msg::key_down && id <= msg::sys_key_up) ||
        (id > msg::mouse_move && id <= msg::mouse_wheel) ||
        (id == msg::mouse_move && (seen.empty() || seen.back().id != id || seen.back().l != l)))
      seen.push_back({id, w, l});
    return 0;
  }
  std::vector<uint32_t> ids(uint32_t from, uint32_t to) const {
    std::vector<uint32_t> out;
    for (const Seen& s : seen)
      if (s.id >= from && s.id <= to) out.push_back(s.id);
    return out;
  }
};

class SdlInput : public ::testing::Test {
 protected:
  static constexpr plat::Rect kRect{100, 100, 500, 400};

  void SetUp() override {
    ASSERT_TRUE(plat::init({plat::Backend::sdl, 1}));
    plat::WindowParams p;
    p.rect = kRect;
    p.title = "tavrel input test";
    p.visible = true;
    window = plat::create_window({"frame", true, 0}, p, &proc);
    ASSERT_NE(window, 0u);
    Pump(200);
    Xdotool({"search", "--sync", "--name", "tavrel input test", "windowfocus", "--sync"});
    Pump(200);
    proc.seen.clear();
  }
  void TearDown() override {
    plat::destroy_window(window);
    plat::shutdown();
  }
  // Runs the loop for about `ms` of real time.
  void Pump(int ms) {
    for (int t = 0; t < ms; t += 5) {
      plat::pump();
      SleepMs(5);
    }
  }
  // Runs the loop until `done` (a loaded machine may be slow), at most 10 s.
  template <typename Done>
  bool PumpUntil(Done done) {
    for (int t = 0; t < 10000; t += 5) {
      plat::pump();
      if (done()) return true;
      SleepMs(5);
    }
    return false;
  }
  size_t Count(uint32_t from, uint32_t to) const { return proc.ids(from, to).size(); }

  Proc proc;
  plat::Hwnd window = 0;
};

TEST_F(SdlInput, PointerMovesClicksDoubleClicksAndTheWheel) {
  Xdotool({"mousemove", "150", "160"});
  ASSERT_TRUE(PumpUntil([&] {
    return !proc.seen.empty() && msg::lparam_x(proc.seen.back().l) == 50;
  }));
  EXPECT_EQ(proc.seen.back().id, msg::mouse_move);
  EXPECT_EQ(msg::lparam_x(proc.seen.back().l), 50);
  EXPECT_EQ(msg::lparam_y(proc.seen.back().l), 60);

  proc.seen.clear();
  Xdotool({"click", "1"});
  ASSERT_TRUE(PumpUntil([&] { return Count(msg::lbutton_down, msg::lbutton_dblclk) == 2; }));
  Pump(600);  // past the double-click time
  Xdotool({"mousemove", "200", "160"});
  Xdotool({"click", "--repeat", "2", "--delay", "100", "1"});
  PumpUntil([&] { return Count(msg::lbutton_down, msg::lbutton_dblclk) >= 6; });
  EXPECT_EQ(proc.ids(msg::lbutton_down, msg::lbutton_dblclk),
            (std::vector<uint32_t>{msg::lbutton_down, msg::lbutton_up, msg::lbutton_down,
                                   msg::lbutton_up, msg::lbutton_dblclk, msg::lbutton_up}));
  for (const Seen& s : proc.seen) {
    if (s.id == msg::lbutton_down) {
      EXPECT_EQ(s.w & msg::mk_lbutton, msg::mk_lbutton);
    }
  }

  proc.seen.clear();
  Xdotool({"click", "4"});
  Xdotool({"click", "5"});
  PumpUntil([&] { return Count(msg::mouse_wheel, msg::mouse_wheel) >= 2; });
  std::vector<int32_t> deltas;
  for (const Seen& s : proc.seen) {
    if (s.id != msg::mouse_wheel) continue;
    deltas.push_back(msg::wheel_delta_of(s.w));
    EXPECT_EQ(msg::lparam_x(s.l), 200);  // the screen point
    EXPECT_EQ(msg::lparam_y(s.l), 160);
  }
  EXPECT_EQ(deltas, (std::vector<int32_t>{120, -120}));
}

TEST_F(SdlInput, TypedTextGivesKeysAndCharactersInOrder) {
  // A key's release that a busy machine delays must not repeat the key.
  ASSERT_TRUE(test::KeyRepeatOff());
  Xdotool({"type", "--delay", "60", "aB1"});
  PumpUntil([&] { return Count(msg::character, msg::character) >= 3; });
  Pump(100);  // the last key's release
  std::string chars;
  for (const Seen& s : proc.seen)
    if (s.id == msg::character) chars += char(s.w);
  EXPECT_EQ(chars, "aB1");
  // The first key: down, its character, up.
  std::vector<Seen> first;
  for (const Seen& s : proc.seen)
    if (s.id >= msg::key_down && s.id <= msg::character && first.size() < 3) first.push_back(s);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].id, msg::key_down);
  EXPECT_EQ(first[0].w, uintptr_t('A'));
  EXPECT_EQ((first[0].l >> 16) & 0xFF, 0x1Eu);  // its scan code
  EXPECT_EQ(first[1].id, msg::character);
  EXPECT_EQ(first[2].id, msg::key_up);
  EXPECT_EQ(first[2].l >> 30, 3u);  // released, previously down
  // Shift came for the capital.
  bool shift = false;
  for (const Seen& s : proc.seen) shift |= s.id == msg::key_down && s.w == plat::vk::shift;
  EXPECT_TRUE(shift);
}

TEST_F(SdlInput, ChineseTextArrivesAsGbkBytes) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_Window* focus = SDL_GetKeyboardFocus();
  ASSERT_NE(focus, nullptr);
  e.text.windowID = SDL_GetWindowID(focus);
  std::snprintf(e.text.text, sizeof e.text.text, "%s", "\xE4\xB8\xAD\xE6\x96\x87");  // two characters
  SDL_PushEvent(&e);
  PumpUntil([&] { return Count(msg::character, msg::character) >= 4; });
  std::vector<uintptr_t> bytes;
  for (const Seen& s : proc.seen)
    if (s.id == msg::character) bytes.push_back(s.w);
  EXPECT_EQ(bytes, (std::vector<uintptr_t>{0xD6, 0xD0, 0xCE, 0xC4}));
}

// Text the player typed while the program was busy waits in the queue
// behind the focus changes that came meanwhile (a window manager's focus
// going and coming back): once the program reads its queue, the focus
// changes and then every character of the text arrive, in order.
TEST_F(SdlInput, TextQueuedBehindAFocusChangeStillArrives) {
  SDL_Window* focus = SDL_GetKeyboardFocus();
  ASSERT_NE(focus, nullptr);
  const Uint32 id = SDL_GetWindowID(focus);
  const auto window_event = [&](Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = event;
    SDL_PushEvent(&e);
  };
  const auto text = [&](const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = id;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
    SDL_PushEvent(&e);
  };
  text("a");
  window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
  text("b");
  text("\xE4\xB8\xAD");  // one Chinese character
  window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  text("c");  // SDL's focus in comes late: keys typed meanwhile come first
  window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
  PumpUntil([&] { return Count(msg::character, msg::character) >= 5; });
  Pump(100);
  std::vector<uintptr_t> chars;
  for (const Seen& s : proc.seen)
    if (s.id == msg::character) chars.push_back(s.w);
  EXPECT_EQ(chars, (std::vector<uintptr_t>{'a', 'b', 0xD6, 0xD0, 'c'}));
  EXPECT_EQ(plat::focus_window(), window);
}

TEST_F(SdlInput, FileAndSystemCursorsBecomeSdlCursors) {
  test::Picture p;
  p.width = p.height = 8;
  p.bgra.assign(8 * 8 * 4, 0xFF);
  test::TempFolder folder;
  const test::Bytes cur = test::write_ico(p, test::BmpOptions{}, {}, true, 2, 3);
  test::write_text(folder / "a.ani", [&] {
    const test::Bytes ani = test::write_ani({cur, cur});
    return std::string(ani.begin(), ani.end());
  }());
  const plat::Cursor animated = plat::load_cursor_file(folder / "a.ani");
  ASSERT_NE(animated, 0u);
  SDL_Cursor* before = SDL_GetCursor();
  plat::set_cursor(animated);
  SDL_Cursor* file = SDL_GetCursor();
  EXPECT_NE(file, before);
  // Steps at 6 jiffies: the next frame is an SDL cursor of its own.
  EXPECT_TRUE(PumpUntil([&] { return SDL_GetCursor() != file; }));
  plat::set_cursor(plat::system_cursor(plat::SystemCursor::hand));
  EXPECT_NE(SDL_GetCursor(), file);
  EXPECT_EQ(plat::show_cursor(false), -1);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_EQ(plat::show_cursor(true), 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

}  // namespace input_display_test
