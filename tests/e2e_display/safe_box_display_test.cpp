// The safe box of a silver room as a player reaches it: the local game in
// three processes on Xvfb, the server and the hall stand-in reading one table
// file with the safe-box room option.  The 箱 button shows on the input bar
// once the room's record has come; silver is saved into the box, a take is
// refused for a wrong password, and taken with the right one, each through
// the real dialogs with the mouse and the keyboard.  The key pad's shuffled
// digits are read off the screen against the text renderer's own glyphs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/text_renderer.h"
#include "tests/display/x_screen.h"
#include "tests/e2e_display/local_game_processes.h"
#include "tests/e2e_display/table_picture.h"
#include "tests/support/child_process.h"
#include "tests/support/headless_platform.h"
#include "tests/support/png_writer.h"
#include "tests/support/temp_folder.h"
#include "tools/hall_stub/session_pages.h"
#include "tools/table_skin/skin_manifest.h"
#include "tools/table_skin/skin_painter.h"

namespace safe_box_display_test {

struct ScreenSize {
  int w = 1280, h = 1024;
  ScreenSize() {
    if (const char* s = std::getenv("TAVREL_E2E_SCREEN")) std::sscanf(s, "%dx%d", &w, &h);
  }
};
const ScreenSize kScreen;
// How long a state is waited for: a bound that only ends a failing run (a
// loaded machine draws a dialog in seconds, not milliseconds).
constexpr int kBound = 90000;

test::Screen ReadScreen() {
  return test::Screen{kScreen.w, kScreen.h, test::ReadXScreen(kScreen.w, kScreen.h)};
}

// Runs xdotool to its end (a loaded machine starts a program slowly).
// The window manager on the test's own server, ended at once with the test.
struct WindowManager {
  std::unique_ptr<test::ChildProcess> process;
  ~WindowManager() {
    if (process) process->stop(0);
  }
  // Starts openbox and waits until it manages the screen.
  void StartOpenbox() {
    ASSERT_FALSE(test::WindowManagerRuns()) << "a window manager runs already";
    process =
        std::make_unique<test::ChildProcess>(std::vector<std::string>{"openbox", "--sm-disable"}, 300);
    bool runs = false;
    for (const int64_t end = test::NowMs() + kBound; !runs && test::NowMs() < end;)
      runs = test::WindowManagerRuns();
    ASSERT_TRUE(runs) << "openbox did not start";
  }
};

void Xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  test::ChildProcess xdotool(args, 120);
  xdotool.stop(kBound);
}
// Away again in the same call, so no picture stays in its hover frame.
void Click(int x, int y) {
  Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1", "mousemove", "5",
           std::to_string(kScreen.h - 5)});
}
// The pointer left where it clicked, as a player's hand leaves it.
void ClickAndStay(int x, int y) {
  Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}
// Waits until the X server's input focus is in a window of process `pid`;
// false (with where it is) when it is not within `ms`.
bool WaitForFocusOf(int pid, int ms, std::string* where = nullptr) {
  test::XFocus focus;
  for (const int64_t end = test::NowMs() + ms;;) {
    focus = test::ReadXFocus();
    if (focus.kind == test::XFocus::window && focus.pid == pid && focus.viewable) return true;
    if (test::NowMs() >= end) break;
  }
  if (where) *where = focus.Describe();
  return false;
}

// Typed into the entry that has the focus: a dialog found on the screen has
// been opened and its entry focused by the click that opened it, and the
// keys follow that click through the X server in order; only the X input
// focus must be in the program's window.
void Type(int pid, const std::string& text) {
  std::string where;
  if (!WaitForFocusOf(pid, kBound, &where))
    ADD_FAILURE() << "the keyboard is not the program's: the input focus is in " << where;
  // A key's release that a busy machine delays must not repeat the key.
  if (!test::KeyRepeatOff()) ADD_FAILURE() << "the X server's key repeat could not be turned off";
  Xdotool({"type", "--delay", "80", text});
}

// ---- the skin's pictures on the screen ---------------------------------------------------

// Frame 0 of a picture of the default skin, as the skin tool paints it.
test::SkinFrame Painted(std::string_view name) {
  test::HeadlessPlatform platform;  // the painter's captions need the fonts
  SkinPainter painter;
  for (const SkinRow& row : SkinPictures()) {
    if (name != row.name) continue;
    const SkinBitmap bitmap = painter.Paint(row);
    test::SkinFrame frame{bitmap.width, bitmap.height, {}};
    frame.bgra.assign(bitmap.pixels.begin(),
                      bitmap.pixels.begin() + ptrdiff_t(bitmap.width) * bitmap.height);
    return frame;
  }
  return {};
}

// The engine may put an opaque pixel down a little darker (its alpha).
bool Shows(uint32_t screen, uint32_t painted) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int s = int((screen >> shift) & 0xFF), p = int((painted >> shift) & 0xFF);
    if (s > p || s + 3 < p) return false;
  }
  return true;
}

// Every place inside `region` where at least `share` of the frame's opaque
// pixels show (a caption drawn over a button hides the rest): of places that
// overlap, the one where most show; top to bottom and left to right.
std::vector<test::Box> FindFrames(const test::Screen& screen, const test::SkinFrame& frame,
                                  test::Box region, double share) {
  std::vector<std::pair<int, uint32_t>> opaque;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const uint32_t p = frame.bgra[size_t(y) * size_t(frame.width) + size_t(x)];
      if ((p >> 24) == 0xFF) opaque.push_back({y * screen.width + x, p & 0xFFFFFF});
    }
  std::vector<test::Box> found;
  if (opaque.empty()) return found;
  std::vector<std::pair<size_t, test::Box>> candidates;  // pixels missed, place
  const size_t allowed = opaque.size() - size_t(double(opaque.size()) * share);
  region.left = std::max(region.left, 0);
  region.top = std::max(region.top, 0);
  region.right = std::min(region.right, screen.width);
  region.bottom = std::min(region.bottom, screen.height);
  for (int y = region.top; y + frame.height <= region.bottom; ++y)
    for (int x = region.left; x + frame.width <= region.right; ++x) {
      const uint32_t* at = &screen.rgb[size_t(y) * size_t(screen.width) + size_t(x)];
      size_t missed = 0;
      for (const auto& [offset, colour] : opaque)
        if (!Shows(at[offset], colour) && ++missed > allowed) break;
      if (missed <= allowed)
        candidates.push_back({missed, {x, y, x + frame.width, y + frame.height}});
    }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [missed, box] : candidates)
    if (std::none_of(found.begin(), found.end(), [&](const test::Box& b) {
          return box.left < b.right && box.right > b.left && box.top < b.bottom &&
                 box.bottom > b.top;
        }))
      found.push_back(box);
  std::sort(found.begin(), found.end(), [](const test::Box& a, const test::Box& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  return found;
}

// Reads the screen until `find` gives something, up to `ms`.
template <class T>
std::optional<T> WaitFor(const std::function<std::optional<T>(const test::Screen&)>& find,
                         test::Screen& screen, int ms) {
  for (const int64_t end = test::NowMs() + ms; test::NowMs() < end;) {
    screen = ReadScreen();
    if (std::optional<T> r = find(screen)) return r;
  }
  return std::nullopt;
}

// A search of the screen for at least `count` places of `frame` in `region`
// (FindFrames), for WaitFor.
std::function<std::optional<std::vector<test::Box>>(const test::Screen&)> FindAtLeast(
    const test::SkinFrame& frame, test::Box region, double share, size_t count) {
  return [&frame, region, share, count](const test::Screen& s)
             -> std::optional<std::vector<test::Box>> {
    std::vector<test::Box> f = FindFrames(s, frame, region, share);
    if (f.size() < count) return std::nullopt;
    return f;
  };
}

// A dialog's OK and Cancel in `region`: two places of `frame` side by side
// on one row, left first.  A button of the box behind, or of a dialog still
// being drawn, is no pair.
// A dialog's two buttons, new on the screen: a pair standing where one was
// found in `before` (the screen before the click that opens the dialog) is
// the window under it, read before the dialog was drawn over it.
std::function<std::optional<std::vector<test::Box>>(const test::Screen&)> FindButtonPair(
    const test::SkinFrame& frame, test::Box region, double share,
    std::vector<test::Box> before = {}) {
  return [&frame, region, share,
          before = std::move(before)](const test::Screen& s) -> std::optional<std::vector<test::Box>> {
    const auto was_there = [&](const test::Box& b) {
      return std::any_of(before.begin(), before.end(), [&](const test::Box& o) {
        return o.left == b.left && o.top == b.top;
      });
    };
    const std::vector<test::Box> found = FindFrames(s, frame, region, share);
    for (size_t i = 0; i + 1 < found.size(); ++i)
      if (std::abs(found[i].top - found[i + 1].top) <= 1 && found[i + 1].left > found[i].right &&
          !was_there(found[i]) && !was_there(found[i + 1]))
        return std::vector<test::Box>{found[i], found[i + 1]};
    return std::nullopt;
  };
}

// A message box's OK in `region` (the box stands at its middle): a lone
// OK's in the middle, or a question's, left of its Cancel.  A box of the
// other kind still on the screen while the program is busy gives nothing.
std::function<std::optional<std::vector<test::Box>>(const test::Screen&)> FindOk(
    const test::SkinFrame& ok, test::Box region, bool lone) {
  return [&ok, region, lone](const test::Screen& s) -> std::optional<std::vector<test::Box>> {
    const int middle = (region.left + region.right) / 2;
    for (const test::Box& b : FindFrames(s, ok, region, 0.8))
      if (lone ? std::abs(b.cx() - middle) <= 8 : b.cx() < middle - 8)
        return std::vector<test::Box>{b};
    return std::nullopt;
  };
}

// ---- the key pad's digits ----------------------------------------------------------------

// Dark pixels on a light ground, cut to where they are.
struct Ink {
  int width = 0, height = 0;
  std::vector<uint8_t> on;
};

Ink InkOf(const std::vector<uint32_t>& rgb, int width, int height) {
  const auto dark = [](uint32_t p) {
    return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF) < 3 * 110;
  };
  int l = width, t = height, r = -1, b = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (dark(rgb[size_t(y) * size_t(width) + size_t(x)])) {
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
      }
  Ink ink;
  if (r < 0) return ink;
  ink.width = r - l + 1;
  ink.height = b - t + 1;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) ink.on.push_back(dark(rgb[size_t(y) * size_t(width) + size_t(x)]));
  return ink;
}

// Shared pixels over all pixels of the two, laid over each other by their
// top-left corners.
double Likeness(const Ink& a, const Ink& b) {
  const int w = std::max(a.width, b.width), h = std::max(a.height, b.height);
  int both = 0, either = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool in_a = x < a.width && y < a.height && a.on[size_t(y * a.width + x)];
      const bool in_b = x < b.width && y < b.height && b.on[size_t(y * b.width + x)];
      both += in_a && in_b;
      either += in_a || in_b;
    }
  return either ? double(both) / either : 0;
}

// The digits 0 to 9 as the key pad draws them: 宋体 18 in its caption colour.
std::vector<Ink> DigitInks() {
  test::HeadlessPlatform platform;
  CTextRenderer renderer;
  renderer.CreateGlyphBitmap();
  TextStyle style{};
  std::snprintf(style.face, sizeof style.face, "%s", "宋体");
  style.colour = 0x2D22;
  style.size = 18;
  style.full_advance = 18;
  style.weight = 400;
  style.alpha = 255;
  renderer.RecreateFont(&style);
  std::vector<Ink> inks;
  for (int d = 0; d < 10; ++d) {
    constexpr int kSide = 40;
    std::vector<uint32_t> bgra(kSide * kSide, 0xFFF0ECD8u);  // the key's face
    const std::string text = std::to_string(d);
    renderer.DrawText(reinterpret_cast<uint8_t*>(bgra.data()), kSide, kSide, 10, 10, text.c_str());
    std::vector<uint32_t> rgb;
    for (uint32_t p : bgra) rgb.push_back(p & 0xFFFFFF);
    inks.push_back(InkOf(rgb, kSide, kSide));
  }
  return inks;
}

// The digit each of the ten digit keys shows (-1 when unsure).
std::vector<int> ReadDigits(const test::Screen& screen, const std::vector<test::Box>& keys,
                            const std::vector<Ink>& digits) {
  std::vector<int> shown;
  for (size_t k = 0; k < 10 && k < keys.size(); ++k) {
    // Inside the key's border.
    const test::Box& b = keys[k];
    constexpr int kInset = 4;
    const int w = b.width() - 2 * kInset, h = b.height() - 2 * kInset;
    std::vector<uint32_t> rgb;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) rgb.push_back(screen.at(b.left + kInset + x, b.top + kInset + y));
    const Ink ink = InkOf(rgb, w, h);
    int best = -1;
    double best_likeness = 0.5;
    for (int d = 0; d < 10; ++d)
      if (const double l = Likeness(ink, digits[size_t(d)]); l > best_likeness) {
        best = d;
        best_likeness = l;
      }
    shown.push_back(best);
  }
  return shown;
}

// The twelve keys, in their order: three rows of four at the key pad's
// steps (44 across, 41 down).
std::optional<std::vector<test::Box>> KeyGrid(std::vector<test::Box> found) {
  for (const test::Box& first : found) {
    std::vector<test::Box> grid;
    for (int i = 0; i < 12; ++i) {
      const int x = first.left + (i % 4) * 44, y = first.top + (i / 4) * 41;
      const auto it = std::find_if(found.begin(), found.end(), [&](const test::Box& b) {
        return std::abs(b.left - x) <= 1 && std::abs(b.top - y) <= 1;
      });
      if (it == found.end()) break;
      grid.push_back(*it);
    }
    if (grid.size() == 12) return grid;
  }
  return std::nullopt;
}

// ---- the test ----------------------------------------------------------------------------

TEST(SafeBoxOnXvfb, TheSafeBoxButtonShowsAndItsDialogsSaveRefuseAndTake) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
  if (!test::have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  test::TempFolder folder;
  const std::string table = folder / "table.txt";
  const std::string boxes = folder / "safe_boxes.txt";
  // A silver room with the safe box, for the server and the hall alike.
  test::write_text(table, "room 1001\ntable 1\nflags 0x4\noptions 0x1000000\n");
  test::write_text(boxes, "10001 5000 12345678\n");

  const test::SkinFrame box_button = Painted("tv保险箱按钮");
  const test::SkinFrame box_icon = Painted("保险箱图标");
  const test::SkinFrame transfer = Painted("保险箱按钮");
  const test::SkinFrame small_button = Painted("系统通知框_按钮");
  const test::SkinFrame ok = Painted("系统信息框_确定");
  for (const test::SkinFrame* f : {&box_button, &box_icon, &transfer, &small_button, &ok})
    ASSERT_GT(f->width, 0);
  const std::vector<Ink> digits = DigitInks();
  for (const Ink& ink : digits) ASSERT_GT(ink.width, 0) << "no glyph for a digit";

  test::LocalGameProcesses game({"--table", table, "--safe-box", boxes, "--seed", "3"});
  ASSERT_GT(game.port(), 0) << "the server did not start";
  ASSERT_TRUE(game.StartClient({"--table", table}));
  ASSERT_NE(game.ServerLine("enter request", kBound), "") << "the client did not sit down";

  const test::Box whole{0, 0, kScreen.w, kScreen.h};
  // The dialogs and boxes stand at the middle of the view, which fills the
  // screen; they are looked for there only (a search of the whole screen at
  // every read would take the processor from the program it watches).
  const int cx = kScreen.w / 2, cy = kScreen.h / 2;
  const test::Box middle{cx - 200, cy - 140, cx + 200, cy + 140};
  test::Screen screen;
  using Found = std::vector<test::Box>;
  const auto find = FindAtLeast;
  const auto fail = [&](const std::string& what, const std::string& shot) {
    return what + "; the screen: " + KeepScreenshot("safe_box_" + shot + ".png", screen);
  };
  const auto find_ok = [&](bool lone) { return FindOk(ok, middle, lone); };

  // The 箱 button on the input bar, then the safe box from its menu.
  const std::optional<Found> button = WaitFor<Found>(find(box_button, whole, 1.0, 1), screen, kBound);
  ASSERT_TRUE(button) << fail("no 箱 button on the input bar", "no_button");
  const auto open_box = [&]() -> std::optional<Found> {
    Click((*button)[0].cx(), (*button)[0].cy());
    const std::optional<Found> icon = WaitFor<Found>(find(box_icon, whole, 1.0, 1), screen, kBound);
    if (!icon) return std::nullopt;
    Click((*icon)[0].cx(), (*icon)[0].cy());
    return WaitFor<Found>(find(transfer, middle, 0.6, 2), screen, kBound);
  };
  std::optional<Found> transfers = open_box();
  ASSERT_TRUE(transfers) << fail("the safe box did not open", "no_safe_box");
  KeepScreenshot("safe_box_open.png", screen);
  // 划拨到游戏 on the left, 存入保险箱 on the right.
  const test::Box take_button = (*transfers)[0], save_button = (*transfers)[1];

  // A small dialog's OK and Cancel buttons: its two small buttons.
  // A small dialog opened by a click at (x, y): its OK, once its buttons
  // are on the screen (the safe box's own row of buttons under it is not
  // taken for them).
  const auto dialog_ok = [&](int x, int y, const std::string& shot) -> std::optional<test::Box> {
    Found before = FindFrames(ReadScreen(), small_button, middle, 0.6);
    Click(x, y);
    const std::optional<Found> two = WaitFor<Found>(
        FindButtonPair(small_button, middle, 0.6, std::move(before)), screen, kBound);
    if (!two) {
      ADD_FAILURE() << fail("no OK button in the dialog", shot);
      return std::nullopt;
    }
    return (*two)[0];
  };
  // A box's OK: a question's (OK left of Cancel) or a lone OK's, in the
  // middle of the box.  Each is looked for by where it stands, so a box of
  // the other kind still on the screen while the program is busy is never
  // answered in its place.
  const auto answer_ok = [&](const std::string& shot, bool lone = false) {
    const std::optional<Found> box_ok = WaitFor<Found>(find_ok(lone), screen, kBound);
    if (!box_ok) {
      ADD_FAILURE() << fail("no message box to answer", shot);
      return false;
    }
    Click((*box_ok)[0].cx(), (*box_ok)[0].cy());
    return true;
  };

  // A deposit: 2000 of the game's 10000 into the box, confirmed.
  std::optional<test::Box> save_ok = dialog_ok(save_button.cx(), save_button.cy(), "no_save_dialog");
  ASSERT_TRUE(save_ok);
  Type(game.client_pid(), "2000");
  Click(save_ok->cx(), save_ok->cy());
  ASSERT_TRUE(answer_ok("no_confirmation"));
  EXPECT_NE(game.ServerLine("user 10001 saved 2000 silver; safe box 7000", kBound), "")
      << fail("the deposit did not reach the server", "no_deposit");
  ASSERT_TRUE(answer_ok("no_deposit_box", true));

  // A take of 500: the key pad over the box; a wrong password first.
  transfers = open_box();
  ASSERT_TRUE(transfers) << fail("the safe box did not open again", "no_safe_box_again");
  // The amount is typed once: the take dialog keeps it for the next take.
  const auto take = [&](const std::string& password, const std::string& amount,
                        const std::string& shot) {
    const std::optional<test::Box> take_ok =
        dialog_ok(take_button.cx(), take_button.cy(), shot + "_take_dialog");
    if (!take_ok) return false;
    if (!amount.empty()) Type(game.client_pid(), amount);
    KeepScreenshot("safe_box_take_" + shot + ".png", ReadScreen());
    Click(take_ok->cx(), take_ok->cy());
    const std::optional<Found> found = WaitFor<Found>(
        [&](const test::Screen& s) -> std::optional<Found> {
          Found f = FindFrames(s, small_button, middle, 0.6);
          if (KeyGrid(f)) return f;
          return std::nullopt;
        },
        screen, kBound);
    if (!found) {
      std::string places;
      for (const test::Box& b : FindFrames(screen, small_button, middle, 0.6))
        places += " (" + std::to_string(b.left) + "," + std::to_string(b.top) + ")";
      ADD_FAILURE() << fail("no key pad; small buttons at" + places, shot + "_no_key_pad");
      return false;
    }
    KeepScreenshot("safe_box_key_pad_" + shot + ".png", screen);
    const std::vector<test::Box> keys = *KeyGrid(*found);
    const std::vector<int> shown = ReadDigits(screen, keys, digits);
    std::vector<int> sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    if (sorted != std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
      ADD_FAILURE() << fail("the keys' digits were not read", shot + "_digits");
      return false;
    }
    for (char c : password) {
      const size_t key = size_t(std::find(shown.begin(), shown.end(), c - '0') - shown.begin());
      Click(keys[key].cx(), keys[key].cy());
    }
    Click(keys[11].cx(), keys[11].cy());  // 确定
    return true;
  };
  ASSERT_TRUE(take("87654321", "500", "wrong"));
  EXPECT_NE(game.ServerLine("wrong password answer", kBound), "")
      << fail("the wrong password was not refused", "no_refusal");
  ASSERT_TRUE(answer_ok("no_refusal_box", true));
  ASSERT_TRUE(take("12345678", "", "right"));
  EXPECT_NE(game.ServerLine("user 10001 took 500 silver; safe box 6500", kBound), "")
      << fail("the take did not reach the server", "no_take");
  ASSERT_TRUE(answer_ok("no_take_box", true));
  KeepScreenshot("safe_box_done.png", ReadScreen());
  // The balance is in the file, and nothing else was refused.
  EXPECT_NE(test::read_text(boxes).find("10001 6500 12345678"), std::string::npos);
  int refused = 0;
  for (const std::string& line : game.server_lines()) refused += line.find("refused") != std::string::npos;
  EXPECT_EQ(refused, 1);
}

// ---- the keys after the wait window --------------------------------------------------------

// The server holds its answer to the safe box's query until the test has
// seen the program's wait window (a window of its communication thread,
// mirrored on the screen), which stays up while the table waits for it.  Once it has gone the
// keyboard is still the table's: the X input focus is in the program's
// window, and an amount typed into the box's dialog and a chat line typed
// into the input bar reach the server.  Then the focus is taken away, as a
// focused window that goes leaves it without a window manager, and a click
// on the chat input brings the keys back.
void KeysReachTheFieldsAfterTheWaitWindow(bool under_openbox) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
  if (!test::have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  WindowManager window_manager;
  if (under_openbox) {
    if (!test::have_program("openbox")) GTEST_SKIP() << "openbox is not installed";
    window_manager.StartOpenbox();
    if (::testing::Test::HasFatalFailure()) return;
  }
  test::TempFolder folder;
  const std::string table = folder / "table.txt";
  const std::string boxes = folder / "safe_boxes.txt";
  test::write_text(table, "room 1001\ntable 1\nflags 0x4\noptions 0x1000000\n");
  test::write_text(boxes, "10001 5000\n");
  const test::SkinFrame box_button = Painted("tv保险箱按钮");
  const test::SkinFrame box_icon = Painted("保险箱图标");
  const test::SkinFrame transfer = Painted("保险箱按钮");
  const test::SkinFrame small_button = Painted("系统通知框_按钮");
  const test::SkinFrame ok = Painted("系统信息框_确定");
  const test::SkinFrame phrases = Painted("btnQuickChat");
  for (const test::SkinFrame* f : {&box_button, &box_icon, &transfer, &small_button, &ok, &phrases})
    ASSERT_GT(f->width, 0);

  // The server holds the safe box's answer until the test has seen the wait
  // window (the file lets it go), however long a loaded machine takes to
  // show it.
  const std::string release = folder / "release";
  test::LocalGameProcesses game({"--table", table, "--safe-box", boxes, "--seed", "3",
                                 "--hold-reply", "200040:600000", "--release-held", release});
  ASSERT_GT(game.port(), 0) << "the server did not start";
  ASSERT_TRUE(game.StartClient({"--table", table}));
  ASSERT_NE(game.ServerLine("enter request", kBound), "") << "the client did not sit down";
  const int client = game.client_pid();

  // The dialogs and boxes stand at the middle of the view, the input bar at
  // the foot of the side bar on the right.
  const test::Box whole{0, 0, kScreen.w, kScreen.h};
  const int cx = kScreen.w / 2, cy = kScreen.h / 2;
  const test::Box middle{cx - 200, cy - 140, cx + 200, cy + 140};
  const test::Box input_bar{kScreen.w / 2, kScreen.h * 3 / 4, kScreen.w, kScreen.h};
  test::Screen screen;
  using Found = std::vector<test::Box>;
  const auto find = FindAtLeast;
  const std::string prefix = under_openbox ? "wait_openbox_" : "wait_";
  const auto fail = [&](const std::string& what, const std::string& shot) {
    return what + "; the screen: " + KeepScreenshot(prefix + shot + ".png", screen);
  };

  // The safe box from the 箱 button's menu: the wait window shows while the
  // server holds the answer, and goes once it has come.
  const std::optional<Found> button =
      WaitFor<Found>(find(box_button, whole, 1.0, 1), screen, kBound);
  ASSERT_TRUE(button) << fail("no 箱 button on the input bar", "no_button");
  Click((*button)[0].cx(), (*button)[0].cy());
  const std::optional<Found> icon = WaitFor<Found>(find(box_icon, whole, 1.0, 1), screen, kBound);
  ASSERT_TRUE(icon) << fail("no safe box in the menu", "no_menu");
  Click((*icon)[0].cx(), (*icon)[0].cy());
  ASSERT_NE(game.ServerLine("holding the reply to request 200040", kBound), "")
      << "the safe box's query did not come";
  bool shown = false;
  for (const int64_t end = test::NowMs() + kBound; !shown && test::NowMs() < end;)
    shown = test::ViewableOverrideRedirectWindows(client) > 0;
  ASSERT_TRUE(shown) << "no wait window while the server holds the answer";
  KeepScreenshot(prefix + "window.png", ReadScreen());
  test::write_text(release, "");
  ASSERT_NE(game.ServerLine("sent the held reply", kBound), "");
  const std::optional<Found> transfers =
      WaitFor<Found>(find(transfer, middle, 0.6, 2), screen, kBound);
  ASSERT_TRUE(transfers) << fail("the safe box did not open", "no_safe_box");
  bool gone = false;
  for (const int64_t end = test::NowMs() + kBound; !gone && test::NowMs() < end;)
    gone = test::ViewableOverrideRedirectWindows(client) == 0;
  ASSERT_TRUE(gone) << fail("the wait window stayed", "wait_window_stayed");
  std::string where;
  EXPECT_TRUE(WaitForFocusOf(client, kBound, &where))
      << "after the wait window the input focus is in " << where;

  // 2000 into the box through the deposit dialog's amount field.  The box
  // that asks to confirm it answers Cancel by itself after its countdown;
  // a test starved of the CPU for that long finds the safe box alone again,
  // as it was before the deposit (nothing was sent), and saves again.  The entry keeps
  // its text when the dialog opens again: it is emptied first.
  const test::Box save_button = (*transfers)[1];
  const auto answer_ok = [&](bool lone) {
    const std::optional<Found> box_ok = WaitFor<Found>(FindOk(ok, middle, lone), screen, kBound);
    if (!box_ok) return false;
    Click((*box_ok)[0].cx(), (*box_ok)[0].cy());
    return true;
  };
  enum class Confirm { box, lapsed };
  std::optional<Confirm> confirm;
  Found confirm_ok;
  // The safe box alone, as it stands once a lapsed box has gone.
  const auto middle_of = [&](const test::Screen& s) {
    std::vector<uint32_t> pixels;
    for (int y = middle.top; y < middle.bottom; ++y)
      for (int x = middle.left; x < middle.right; ++x) pixels.push_back(s.at(x, y));
    return pixels;
  };
  for (int attempt = 0; attempt < 3 && confirm != Confirm::box; ++attempt) {
    const test::Screen before = ReadScreen();
    const std::vector<uint32_t> box_alone = middle_of(before);
    Click(save_button.cx(), save_button.cy());
    // The dialog's buttons, not the safe box's row under it read before the
    // dialog was drawn.
    const std::optional<Found> save = WaitFor<Found>(
        FindButtonPair(small_button, middle, 0.6, FindFrames(before, small_button, middle, 0.6)),
        screen, kBound);
    ASSERT_TRUE(save) << fail("no deposit dialog", "no_save_dialog");
    std::string where;
    if (!WaitForFocusOf(client, kBound, &where))
      ADD_FAILURE() << "the keyboard is not the program's: the input focus is in " << where;
    std::vector<std::string> clear{"key"};
    for (int i = 0; i < 8; ++i) clear.push_back("Right");
    for (int i = 0; i < 8; ++i) clear.push_back("BackSpace");
    Xdotool(clear);
    Type(client, "2000");
    Click((*save)[0].cx(), (*save)[0].cy());
    const auto find_confirm = FindOk(ok, middle, false);
    confirm = WaitFor<Confirm>(
        [&](const test::Screen& s) -> std::optional<Confirm> {
          if (std::optional<Found> f = find_confirm(s)) {
            confirm_ok = *f;
            return Confirm::box;
          }
          if (middle_of(s) == box_alone) return Confirm::lapsed;
          return std::nullopt;
        },
        screen, kBound);
    ASSERT_TRUE(confirm) << fail("no box to confirm the deposit, nor the safe box alone",
                                 "no_confirmation");
    if (confirm == Confirm::lapsed)
      std::printf("the box to confirm the deposit closed by its countdown before it was seen\n");
  }
  ASSERT_TRUE(confirm == Confirm::box) << fail("no box to confirm the deposit", "no_confirmation");
  Click(confirm_ok[0].cx(), confirm_ok[0].cy());
  EXPECT_NE(game.ServerLine("user 10001 saved 2000 silver; safe box 7000", kBound), "")
      << fail("the amount typed did not reach the server", "no_deposit");
  ASSERT_TRUE(answer_ok(true)) << fail("no box for the deposit", "no_deposit_box");

  // The focus taken from the program, then a chat line typed into the input
  // bar (the field left of its phrase button, at the foot of the side bar)
  // after a click there.
  const std::optional<Found> phrase = WaitFor<Found>(find(phrases, input_bar, 0.8, 1), screen, kBound);
  ASSERT_TRUE(phrase) << fail("no phrase button on the input bar", "no_phrase_button");
  test::DropXFocus();
  // (A window manager may give it to a window of its choice at once.)
  if (!under_openbox) {
    ASSERT_EQ(test::ReadXFocus().kind, test::XFocus::none);
  }
  const test::Box input = phrase->back();
  Click(input.left - 40, input.cy());
  Type(client, "typed after the wait");
  Xdotool({"key", "Return"});
  EXPECT_NE(game.ServerLine("chat from user 10001: typed after the wait", kBound), "")
      << fail("the chat line did not reach the server", "no_chat");
  for (const std::string& l : game.server_lines())
    EXPECT_EQ(l.find("refused"), std::string::npos) << l;
}

TEST(SafeBoxOnXvfb, KeysReachTheFieldsAfterTheWaitWindow) {
  KeysReachTheFieldsAfterTheWaitWindow(false);
}

TEST(SafeBoxOnXvfb, KeysReachTheFieldsAfterTheWaitWindowUnderOpenbox) {
  KeysReachTheFieldsAfterTheWaitWindow(true);
}

// ---- the keys after a click in the side bar's page -----------------------------------------

// The box that the rows' runs of colour `rgb` in `region` fill, the runs at
// least `run` pixels long (stray pixels of the colour elsewhere do not
// count); none when fewer than `rows` rows hold such a run.
std::optional<test::Box> ColourBox(const test::Screen& s, test::Box region, uint32_t rgb,
                                   int run, int rows = 4) {
  test::Box box{region.right, region.bottom, region.left, region.top};
  int found = 0;
  for (int y = region.top; y < region.bottom; ++y) {
    int best_left = 0, best = 0;
    for (int x = region.left; x < region.right;) {
      int end = x;
      while (end < region.right && s.at(end, y) == rgb) ++end;
      if (end - x > best) best = end - x, best_left = x;
      x = end == x ? x + 1 : end;
    }
    if (best < run) continue;
    ++found;
    box.left = std::min(box.left, best_left);
    box.right = std::max(box.right, best_left + best);
    box.top = std::min(box.top, y);
    box.bottom = std::max(box.bottom, y + 1);
  }
  if (found < rows) return std::nullopt;
  return box;
}

// An environment variable set (or unset, with no value) for the test's life.
class EnvFor {
 public:
  EnvFor(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~EnvFor() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  EnvFor(const EnvFor&) = delete;
  EnvFor& operator=(const EnvFor&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The children of process `pid` whose program is named `name`.
std::vector<int> ChildrenNamed(int pid, const std::string& name) {
  std::vector<int> found;
  const std::string list = test::read_text("/proc/" + std::to_string(pid) + "/task/" +
                                           std::to_string(pid) + "/children");
  for (size_t at = 0; at < list.size();) {
    const size_t end = list.find(' ', at);
    const int child = std::atoi(list.substr(at, end - at).c_str());
    at = end == std::string::npos ? list.size() : end + 1;
    std::string comm = test::read_text("/proc/" + std::to_string(child) + "/comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (child > 0 && name.rfind(comm, 0) == 0 && !comm.empty()) found.push_back(child);
  }
  return found;
}

// The side bar's 资讯 page (the hall stand-in's news page: its own colour, a
// band across its top that is one link to a hall command) in the web
// engine, or the link panel in its place with the engine off.  A click on
// the page's link or its plain ground, then on the chat input: the keys
// typed reach the input and the chat line the server, as they do after a
// click on the felt.  With the engine, a page whose host has gone leaves the
// keyboard with the window too.  Links the panel opens go to an opener of
// the test's own, which only notes what it was asked.
void KeysReachTheChatInputAfterTheSideBarsPage(bool web_engine, bool under_openbox) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
  if (!test::have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const std::string client_program = TAVREL_CLIENT_PROGRAM;
  const std::string module =
      client_program.substr(0, client_program.rfind('/') + 1) + "tavrel_webkit.so";
  if (web_engine && test::read_text(module).empty())
    GTEST_SKIP() << "the web engine is not built (no " << module << ")";
  WindowManager window_manager;
  if (under_openbox) {
    if (!test::have_program("openbox")) GTEST_SKIP() << "openbox is not installed";
    window_manager.StartOpenbox();
    if (::testing::Test::HasFatalFailure()) return;
  }
  test::TempFolder folder;
  const std::string opened = folder / "opened.txt";
  test::write_text(folder / "bin/xdg-open", "#!/bin/sh\necho \"$@\" >> '" + opened + "'\n");
  ASSERT_EQ(::chmod((folder / "bin/xdg-open").c_str(), 0755), 0);
  const char* path = std::getenv("PATH");
  EnvFor opener("PATH", folder / "bin" + (path ? ":" + std::string(path) : ""));
  EnvFor engine("TAVREL_WEB_ENGINE",
                web_engine ? std::nullopt : std::optional<std::string>("off"));
  const test::SkinFrame phrases = Painted("btnQuickChat");
  ASSERT_GT(phrases.width, 0);

  test::LocalGameProcesses game({"--seed", "3"});
  ASSERT_GT(game.port(), 0) << "the server did not start";
  ASSERT_TRUE(game.StartClient());
  ASSERT_NE(game.ServerLine("enter request", kBound), "") << "the client did not sit down";
  const int client = game.client_pid();

  const test::Box side_bar{kScreen.w * 2 / 3, 0, kScreen.w, kScreen.h / 2};
  const test::Box input_bar{kScreen.w / 2, kScreen.h * 3 / 4, kScreen.w, kScreen.h};
  test::Screen screen;
  using Found = std::vector<test::Box>;
  const std::string prefix = std::string(web_engine ? "page_" : "panel_") +
                             (under_openbox ? "openbox_" : "");
  const auto fail = [&](const std::string& what, const std::string& shot) {
    return what + "; the screen: " + KeepScreenshot(prefix + shot + ".png", screen);
  };
  const std::optional<Found> phrase =
      WaitFor<Found>(FindAtLeast(phrases, input_bar, 0.8, 1), screen, kBound);
  ASSERT_TRUE(phrase) << fail("no phrase button on the input bar", "no_phrase_button");
  const test::Box input = phrase->back();
  // A chat line typed after a click on the chat input reaches the server.
  // A line sent within two seconds of the last one stays in the field: Enter
  // is pressed again until it has gone.
  const auto chat = [&](const std::string& line, const std::string& shot) {
    Click(input.left - 40, input.cy());
    Type(client, line);
    bool reached = false;
    for (const int64_t end = test::NowMs() + kBound; !reached && test::NowMs() < end;) {
      Xdotool({"key", "Return"});
      reached = game.ServerLine("chat from user 10001: " + line, 1000) != "";
    }
    if (!reached) screen = ReadScreen();
    EXPECT_TRUE(reached) << fail("the chat line \"" + line + "\" did not reach the server", shot);
  };

  if (!web_engine) {
    // The panel's link, in its own colour.
    const std::optional<test::Box> link = WaitFor<test::Box>(
        [&](const test::Screen& s) { return ColourBox(s, side_bar, 0x0066CC, 20, 1); }, screen,
        kBound);
    ASSERT_TRUE(link) << fail("no link panel in the side bar", "no_panel");
    ClickAndStay(link->cx(), link->cy());
    bool asked = false;
    for (const int64_t end = test::NowMs() + kBound; !asked && test::NowMs() < end;)
      asked = test::read_text(opened).find("/advert/window/") != std::string::npos;
    EXPECT_TRUE(asked) << "the opener was asked for: " << test::read_text(opened);
    chat("typed after the panel", "no_chat_after_panel");
    return;
  }

  // The page and the band across its top, each in its own colour.
  std::optional<test::Box> page, band;
  ASSERT_TRUE(WaitFor<bool>(
      [&](const test::Screen& s) -> std::optional<bool> {
        page = ColourBox(s, side_bar, kSessionNewsColour, 200, 100);
        band = ColourBox(s, side_bar, kSessionBandColour, 100, kSessionBandHeight / 2);
        if (page && band) return true;
        return std::nullopt;
      },
      screen, kBound))
      << fail("the 资讯 page did not show", "no_page");
  KeepScreenshot(prefix + "shown.png", screen);
  // The band's link: the hall is told to change clothes.  (A page that has
  // just been drawn may not follow a click yet: clicked until it does.)
  bool told = false;
  for (const int64_t end = test::NowMs() + kBound; !told && test::NowMs() < end;) {
    ClickAndStay(band->cx(), band->cy());
    told = game.HallLine("post 0x86EF", 5000) != "";
  }
  if (!told) screen = ReadScreen();
  EXPECT_TRUE(told) << fail("the band's link did not reach the hall", "band_link_not_followed");
  chat("typed after the link", "no_chat_after_link");
  // The page's plain ground, below its news; the pointer goes from the page
  // straight to the chat input, as a player's does.
  ClickAndStay(page->cx(), page->bottom - 8);
  chat("typed after the page", "no_chat_after_page");
  // A click on the page, then its host gone: the page leaves the screen.
  ClickAndStay(page->cx(), page->bottom - 8);
  const std::vector<int> hosts = ChildrenNamed(client, "tavrel_web_host");
  ASSERT_EQ(hosts.size(), 1u) << "no web host beside the client";
  ::kill(hosts[0], SIGKILL);
  ASSERT_TRUE(WaitFor<bool>(
      [&](const test::Screen& s) -> std::optional<bool> {
        if (ColourBox(s, side_bar, kSessionNewsColour, 200, 100)) return std::nullopt;
        return true;
      },
      screen, kBound))
      << fail("the page stayed after its host had gone", "page_stayed");
  chat("typed after the host", "no_chat_after_host");
}

TEST(SidePageOnXvfb, KeysReachTheChatInputAfterThePage) {
  KeysReachTheChatInputAfterTheSideBarsPage(true, false);
}

TEST(SidePageOnXvfb, KeysReachTheChatInputAfterThePageUnderOpenbox) {
  KeysReachTheChatInputAfterTheSideBarsPage(true, true);
}

TEST(SidePageOnXvfb, KeysReachTheChatInputAfterTheLinkPanel) {
  KeysReachTheChatInputAfterTheSideBarsPage(false, false);
}

TEST(SidePageOnXvfb, KeysReachTheChatInputAfterTheLinkPanelUnderOpenbox) {
  KeysReachTheChatInputAfterTheSideBarsPage(false, true);
}


// ---- the table while the web host makes no page --------------------------------------------

// The side bar's 资讯 view with a web host that says its engine opened and
// then answers nothing (tests/platform/fake_web_host, its module named
// "hang"), the table at play (the server plays every chair).  For 45 s from
// the first play the table's picture changes every second (no still of more
// than 1.5 s: a reading may come late), and a chat line
// typed every 4.5 s (never within the chat's 2 s of the last one's arrival)
// reaches the server within 3 s, each of the client's own
// time (test::ProcessClock: the time less its waits for a CPU; a gap between
// two pictures also less the test's own waits, since it reads them); the
// host is ended at its limit (20 s from the page's request) and the view is
// the link panel, saying the engine did not start; no host starts again.
TEST(SidePageOnXvfb, TheTablePlaysOnWhileTheWebHostMakesNoPage) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
  if (!test::have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  test::TempFolder folder;
  const std::string engine_dir = folder / "engine";
  ASSERT_EQ(::mkdir(engine_dir.c_str(), 0755), 0);
  ASSERT_EQ(::symlink(TAVREL_FAKE_WEB_HOST, (engine_dir + "/tavrel_web_host").c_str()), 0);
  const std::string host_log = folder / "host.log";
  EnvFor engine("TAVREL_WEB_ENGINE", engine_dir + "/hang.so");
  EnvFor log("TAVREL_FAKE_HOST_LOG", host_log);
  EnvFor in_process("TAVREL_WEB_HOST", std::nullopt);
  const test::SkinFrame phrases = Painted("btnQuickChat");
  ASSERT_GT(phrases.width, 0);

  test::LocalGameProcesses game(
      {"--seed", "3", "--auto-play", "0", "--auto-start", "--robot-delay", "250", "--narrate"});
  ASSERT_GT(game.port(), 0) << "the server did not start";
  ASSERT_TRUE(game.StartClient());
  ASSERT_NE(game.ServerLine("enter request", kBound), "") << "the client did not sit down";
  const int client = game.client_pid();
  const test::Box side_bar{kScreen.w * 2 / 3, 0, kScreen.w, kScreen.h / 2};
  const test::Box input_bar{kScreen.w / 2, kScreen.h * 3 / 4, kScreen.w, kScreen.h};
  const test::Box table{0, 0, kScreen.w * 2 / 3, kScreen.h * 3 / 4};
  test::Screen screen;
  using Found = std::vector<test::Box>;
  const auto fail = [&](const std::string& what, const std::string& shot) {
    return what + "; the screen: " + KeepScreenshot("web_host_hang_" + shot + ".png", screen);
  };
  const std::optional<Found> phrase =
      WaitFor<Found>(FindAtLeast(phrases, input_bar, 0.8, 1), screen, kBound);
  ASSERT_TRUE(phrase) << fail("no phrase button on the input bar", "no_phrase_button");
  const test::Box input = phrase->back();
  // The keyboard is the chat input's before the time is counted.
  Click(input.left - 40, input.cy());
  std::string where;
  ASSERT_TRUE(WaitForFocusOf(client, kBound, &where)) << "the input focus is in " << where;
  // The page is asked for once the host said its engine opened.
  bool asked = false;
  for (const int64_t end = test::NowMs() + kBound; !asked && test::NowMs() < end;)
    asked = test::read_text(host_log).find("create ") != std::string::npos;
  ASSERT_TRUE(asked) << "no page asked of the web host: " << test::read_text(host_log);
  ASSERT_NE(game.ServerLine("plays", kBound), "") << "no play came";

  constexpr int kWatchMs = 45000, kLines = 10, kLineEveryMs = 4500;
  // The chat takes a player's line no sooner than 2 s after their last; one
  // sent sooner stays in the input, where the next line's keys would join
  // it.  A line is typed once the last one reached the server that long ago
  // (with a margin), or once the last one is late (it fails then).
  constexpr int64_t kChatGapMs = 2500;
  // The table changes every second (a play, a pass, the turn clock's
  // digit); a reading of it may come up to half a second late.
  constexpr int64_t kStillMs = 1500, kOnTimeMs = 3000;
  // A key is one key however late the typist's release comes.
  ASSERT_TRUE(test::KeyRepeatOff());
  test::ProcessClock own_time(client);
  test::ProcessClock test_time(::getpid());
  // The X server's waits for a CPU hold the picture as well: the client's
  // puts and the test's readings both go through it.  It is the test
  // program's sibling under xvfb-run.
  const std::vector<int> x_servers = ChildrenNamed(::getppid(), "Xvfb");
  std::optional<test::ProcessClock> x_time;
  if (x_servers.size() == 1) x_time.emplace(x_servers[0]);
  const auto others_wait = [&] {
    return test_time.CpuWaitMs() + (x_time ? x_time->CpuWaitMs() : 0);
  };
  const auto table_now = [&] {
    return test::ReadXArea(kScreen.w, kScreen.h, table.left, table.top, table.width(),
                           table.height());
  };
  test::Screen last = table_now();
  // The longest time the picture stood still: the client's own time, less
  // the test's and the X server's waits for a CPU meanwhile, from the first
  // reading of a picture to the last reading that still showed it.  A
  // reading the test itself was late for (a busy machine keeps it in its own
  // work, such as starting the typist) is not counted as the client's.
  int64_t changed_at = own_time.ElapsedMs(), changed_wait = others_wait();
  int64_t seen_at = changed_at, seen_wait = changed_wait;
  int64_t longest_still = 0, longest_at = 0, changes = 0;
  struct Line {
    std::string text;
    int64_t sent = -1;        // own time once its keys were given
    int64_t reached = -1;     // own time once the server had it
    int64_t reached_at = -1;  // the test's time then
  };
  std::vector<Line> lines;
  std::unique_ptr<test::ChildProcess> typing;  // the keys of the last line, then its Enter
  bool entered = false;
  const int64_t start = test::NowMs();
  // A line every 4.5 s from the start (a click on the chat input, its keys
  // and Enter), while the last one has settled; the lines the server has.
  const auto type_lines = [&](int64_t now) {
    const bool settled =
        lines.empty() || (lines.back().reached >= 0 && now - lines.back().reached_at >= kChatGapMs) ||
        (lines.back().sent >= 0 && own_time.ElapsedMs() - lines.back().sent > kOnTimeMs);
    if (!typing && settled && int(lines.size()) < kLines &&
        now - start >= int64_t(lines.size()) * kLineEveryMs) {
      lines.push_back({"line " + std::to_string(lines.size() + 1) + " while the page is made"});
      typing = std::make_unique<test::ChildProcess>(
          std::vector<std::string>{"xdotool", "mousemove", std::to_string(input.left - 40),
                                   std::to_string(input.cy()), "click", "1", "type", "--delay",
                                   "20", lines.back().text},
          120);
      entered = false;
    }
    if (typing && typing->ended()) {
      typing->stop();
      typing.reset();
      if (!entered) {
        typing = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{"xdotool", "key", "Return"}, 120);
        entered = true;
      } else {
        lines.back().sent = own_time.ElapsedMs();
      }
    }
    for (Line& l : lines)
      if (l.sent >= 0 && l.reached < 0 &&
          game.ServerLine("chat from user 10001: " + l.text, 1) != "") {
        l.reached = own_time.ElapsedMs();
        l.reached_at = test::NowMs();
      }
  };
  int64_t host_ended = -1;
  for (int64_t now = start; now - start < kWatchMs; now = test::NowMs()) {
    ASSERT_TRUE(own_time.Sample()) << "the client ended";
    test_time.Sample();
    if (x_time) x_time->Sample();
    if (host_ended < 0 && ChildrenNamed(client, "tavrel_web_host").empty()) {
      host_ended = now - start;
      std::printf("the web host ended %lld ms into the play\n", static_cast<long long>(host_ended));
    }
    const test::Screen picture = table_now();
    const int64_t own = own_time.ElapsedMs();
    if (picture.rgb != last.rgb) {
      const int64_t still = seen_at - changed_at - (seen_wait - changed_wait);
      if (still > longest_still) longest_at = now - start;
      if (still > kStillMs / 2)
        std::printf("still for %lld ms until %lld ms into the play\n", static_cast<long long>(still),
                    static_cast<long long>(now - start));
      longest_still = std::max(longest_still, still);
      changed_at = own;
      changed_wait = others_wait();
      last = picture;
      ++changes;
    }
    seen_at = own;
    seen_wait = others_wait();
    type_lines(now);
    // A reading of the whole table is work for the X server, which the
    // client's puts wait behind: ten readings a second are enough.
    ::usleep(100 * 1000);
  }
  const int64_t still = seen_at - changed_at - (seen_wait - changed_wait);
  longest_still = std::max(longest_still, still);
  std::printf("the picture changed %lld times in 45 s, standing still at most %lld ms (until %lld ms);"
              " the X server waited %lld ms for a CPU\n",
              static_cast<long long>(changes), static_cast<long long>(longest_still),
              static_cast<long long>(longest_at),
              static_cast<long long>(x_time ? x_time->CpuWaitMs() : -1));
  EXPECT_LE(longest_still, kStillMs) << "the table's picture stood still";
  // The lines a typist starved of CPU has not given yet, and the last one's
  // keys, have their own time.
  for (const int64_t end = test::NowMs() + kBound; test::NowMs() < end;) {
    own_time.Sample();
    type_lines(test::NowMs());
    bool all = !typing && int(lines.size()) == kLines;
    for (const Line& l : lines) all = all && l.reached >= 0;
    if (all) break;
  }
  ASSERT_EQ(int(lines.size()), kLines);
  for (const Line& l : lines) {
    EXPECT_GE(l.reached, 0) << "\"" << l.text << "\" did not reach the server";
    if (l.reached >= 0) {
      EXPECT_LE(l.reached - l.sent, kOnTimeMs) << "\"" << l.text << "\" came late";
    }
  }

  // The link panel in the page's place, its line about the engine in dark
  // red; the host ended with no other started.
  const auto panel = [&](const test::Screen& s) -> std::optional<bool> {
    if (!ColourBox(s, side_bar, 0x0066CC, 20, 1)) return std::nullopt;
    for (int y = side_bar.top; y < side_bar.bottom; ++y)
      for (int x = side_bar.left; x < side_bar.right; ++x) {
        const uint32_t p = s.at(x, y);
        if ((p >> 16) > 0x80 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60) return true;
      }
    return std::nullopt;
  };
  EXPECT_TRUE(WaitFor<bool>(panel, screen, kBound)) << fail("no link panel in the side bar", "no_panel");
  KeepScreenshot("web_host_hang_panel.png", screen);
  EXPECT_TRUE(ChildrenNamed(client, "tavrel_web_host").empty()) << "the host still runs";
  EXPECT_NE(game.HallLine("did not make a page in time", kBound), "");
  const std::string said = test::read_text(host_log);
  size_t starts = 0;
  for (size_t at = said.find("start "); at != std::string::npos; at = said.find("start ", at + 1))
    ++starts;
  EXPECT_EQ(starts, 1u) << said;
}

}  // namespace safe_box_display_test
