/*
 * Turns mouse, key, text and focus-loss events into messages for a window procedure, and holds the
 * key, button, focus, capture and confinement state behind them. Injected events wait as closures
 * in a queue until run_injected_input runs them on the thread that owns their window, and then
 * enter through the same detail functions as a backend's own. State is updated before the message
 * goes out, so a procedure that asks for a key or the focus sees the result of the event. The
 * mutex is released before a message or hook is called, because the receiver may call back in
 * here.
 */
#include "platform/input.h"

#include <array>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/clock.h"
#include "platform/cursor.h"
#include "platform/cursor_backend.h"
#include "platform/gbk.h"
#include "platform/input_events.h"
#include "platform/journal.h"
#include "platform/key_map.h"
#include "platform/layer_reset.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "platform/window_system.h"

namespace plat {
namespace {

// The time limit is exclusive and the distance inclusive: a second press 499 ms later and 2 pixels
// away on both axes still pairs, one at 500 ms does not.
constexpr uint32_t kDoubleClickMs = 500;
constexpr int32_t kDoubleClickDistance = 2;
// Both flags share one byte per key, so code that changes one has to preserve the other.
constexpr uint8_t kDown = 0x80;
constexpr uint8_t kToggled = 0x01;

// The press that a following one may complete to a double click. While valid is false, the next
// press counts as a first one.
struct Press {
  bool valid = false;
  Hwnd window = 0;
  MouseButton button = MouseButton::left;
  uint32_t tick = 0;
  Point at;
};

// The mapping's state lives on the UI thread; the lock covers what other
// threads may ask (focus, capture) and the injected input.
struct InputState {
  // Not recursive: a function that holds it must not call focus_window, capture_window or another
  // function here that locks.
  std::mutex mutex;
  std::array<uint8_t, 256> keys{};
  uint32_t buttons = 0;  // mk_lbutton, mk_rbutton, mk_mbutton
  Hwnd focus = 0;
  Hwnd capture = 0;
  Press last_press;
  std::optional<Rect> clip;
  detail::InputHooks hooks;
  struct Injected {
    Hwnd window;
    std::function<void()> run;
  };
  // Kept in order of injection. An entry stays until a pass of its window's owner takes it, or
  // until a pass finds the window gone.
  std::deque<Injected> injected;
};

InputState& input() {
  static InputState* s = new InputState;  // outlives threads that end after main
  return *s;
}

// The mask keeps the index inside the table but folds larger codes onto smaller ones (0x110 reads
// as 0x10), which is why the public queries check the range first.
uint8_t& key(uint32_t vk) { return input().keys[vk & 0xFF]; }

// Button handlers change the button bits before calling this, so a down message includes its own
// button and an up message does not.
uintptr_t mouse_keys() {
  uintptr_t k = input().buttons;
  if (key(vk::shift) & kDown) k |= msg::mk_shift;
  if (key(vk::control) & kDown) k |= msg::mk_control;
  return k;
}

uintptr_t button_bit(MouseButton b) {
  switch (b) {
    case MouseButton::left: return msg::mk_lbutton;
    case MouseButton::right: return msg::mk_rbutton;
    case MouseButton::middle: return msg::mk_mbutton;
  }
  return 0;
}

// Down, up and double-click messages of a button.
uint32_t button_message(MouseButton b, int kind) {
  const uint32_t base = b == MouseButton::left    ? msg::lbutton_down
                        : b == MouseButton::right ? msg::rbutton_down
                                                  : msg::mbutton_down;
  // Relies on the three messages of a button being numbered consecutively: kind 0 is down, 1 is
  // up, 2 is double-click.
  return base + uint32_t(kind);
}

// Mouse input goes to the capturing window when there is one, in its
// client coordinates (which may then lie outside it, negative too).
Hwnd mouse_target(Hwnd w, Point& client) {
  // The point is rewritten in place. With w's client origin at screen (100,100) and the capturing
  // window's at (200,200), client (5,5) becomes (-95,-95). A capture left on a destroyed window is
  // ignored and the event stays with w.
  const Hwnd capture = capture_window();
  if (capture && capture != w && is_window(capture)) {
    client = screen_to_client(capture, client_to_screen(w, client));
    return capture;
  }
  return w;
}

bool wants_double_clicks(Hwnd w) {
  WindowClass c;
  return detail::window_class(w, c) && c.double_clicks;
}

// Characters that come from key presses rather than from committed text.
uint32_t key_character(uint32_t code) {
  switch (code) {
    case vk::back: return 8;
    case vk::tab: return 9;
    case vk::enter: return 13;
    case vk::escape: return 27;
    default: break;
  }
  // Ctrl+C gives 67 - 65 + 1 = 3. Ctrl together with Alt is left out, so that combination yields
  // no control character.
  if ((key(vk::control) & kDown) && !(key(vk::menu) & kDown) && code >= 'A' && code <= 'Z')
    return code - 'A' + 1;
  return 0;
}

// Updates the generic code and, where there is one, the left or right code of a key; a zero code
// is skipped.
void set_key(const KeyCode& k, bool down) {
  for (uint32_t v : {k.vk, k.side_vk}) {
    if (!v) continue;
    uint8_t& state = key(v);
    // The toggle flips only on the change from up to down, so auto-repeat of a held Caps Lock does
    // not flip it again. The test has to come before the down bit is set.
    if (down && !(state & kDown) &&
        (v == vk::capital || v == vk::numlock || v == vk::scroll))
      state ^= kToggled;
    state = down ? uint8_t(state | kDown) : uint8_t(state & ~kDown);
  }
  // The generic Shift, Ctrl and Alt stay down while either side is.
  if (k.side_vk) {
    // The right-hand code is taken to be the left-hand one plus 1. When left Shift is released
    // with right Shift still held, the loop above has cleared the generic Shift and this puts it
    // back.
    const uint32_t left = k.vk == vk::shift ? vk::lshift : k.vk == vk::control ? vk::lcontrol : vk::lmenu;
    if ((key(left) | key(left + 1)) & kDown)
      key(k.vk) |= kDown;
    else
      key(k.vk) &= uint8_t(~kDown);
  }
}

void inject(Hwnd w, std::function<void()> run) {
  std::lock_guard<std::mutex> lock(input().mutex);
  input().injected.push_back({w, std::move(run)});
}

}  // namespace

bool key_down(uint32_t vk) { return vk < 256 && (key(vk) & kDown); }
bool key_toggled(uint32_t vk) { return vk < 256 && (key(vk) & kToggled); }

void set_focus(Hwnd w) {
  Hwnd old;
  {
    // The new focus is stored before either window is told, so focus_window already answers w
    // during kill_focus. Setting the same window again sends nothing.
    std::lock_guard<std::mutex> lock(input().mutex);
    old = input().focus;
    if (old == w) return;
    input().focus = w;
  }
  if (old && is_window(old)) detail::send_to_proc(old, msg::kill_focus, w, 0);
  if (input().hooks.text_input) input().hooks.text_input(w != 0);
  if (w) detail::send_to_proc(w, msg::set_focus, old, 0);
}

Hwnd focus_window() {
  std::lock_guard<std::mutex> lock(input().mutex);
  return input().focus;
}

void set_capture(Hwnd w) {
  {
    std::lock_guard<std::mutex> lock(input().mutex);
    input().capture = w;
  }
  // Called on each set_capture, even when the capture does not change, and with false when it is
  // released.
  if (input().hooks.capture) input().hooks.capture(w != 0);
}

void release_capture() { set_capture(0); }

Hwnd capture_window() {
  std::lock_guard<std::mutex> lock(input().mutex);
  return input().capture;
}

void set_ime_spot(Hwnd w, Point client) {
  // With a hook the spot goes to the backend and is not journalled; without one the journal entry
  // is the only effect.
  if (input().hooks.ime_spot) {
    input().hooks.ime_spot(w, client);
    return;
  }
  JournalEntry entry;
  entry.kind = JournalKind::ime_spot;
  entry.owner = w;
  entry.values = {client.x, client.y};
  Journal::record(std::move(entry));
}

bool clip_cursor(const Rect* screen_rect) {
  JournalEntry entry;
  entry.kind = JournalKind::cursor;
  {
    std::lock_guard<std::mutex> lock(input().mutex);
    if (screen_rect) {
      input().clip = *screen_rect;
      entry.text = "clip";
      entry.values = {screen_rect->left, screen_rect->top, screen_rect->right,
                      screen_rect->bottom};
    } else {
      input().clip.reset();
      entry.text = "release";
    }
  }
  Journal::record(std::move(entry));
  detail::confine_cursor(screen_rect);
  return true;
}

std::optional<Rect> cursor_clip() {
  std::lock_guard<std::mutex> lock(input().mutex);
  return input().clip;
}

// Goes through clip_cursor, so a release is recorded even if no confinement was in force.
void on_focus_lost() { clip_cursor(nullptr); }

void inject_mouse(Hwnd w, MouseAction action, Point client, MouseButton button,
                  int wheel_notches) {
  inject(w, [=] {
    // The cursor is moved first, so a handler that asks for its position finds the place of the
    // event. The conversion happens when the event runs, so it uses the window's position at that
    // time.
    set_cursor_pos(client_to_screen(w, client));
    switch (action) {
      case MouseAction::move: detail::mouse_moved(w, client); break;
      case MouseAction::press: detail::mouse_button(w, button, true, client); break;
      case MouseAction::release: detail::mouse_button(w, button, false, client); break;
      case MouseAction::wheel:
        detail::mouse_wheel(w, client, wheel_notches * msg::wheel_delta);
        break;
    }
  });
}

void inject_key(Hwnd w, uint16_t usage, bool down, uint32_t symbol) {
  inject(w, [=] { detail::key_event(w, usage, symbol, down); });
}

void inject_text_utf8(Hwnd w, std::string_view text) {
  // The text is copied into the closure because the view's buffer may be gone by the time it runs.
  inject(w, [w, utf8 = std::string(text)] { detail::text_committed(w, utf8); });
}

void inject_focus_lost(Hwnd w) {
  inject(w, [w] { detail::focus_lost(w); });
}

namespace detail {

void mouse_moved(Hwnd w, Point client) {
  const Hwnd target = mouse_target(w, client);
  if (!capture_window()) {
    // The window may choose the cursor; unanswered, its class's is set.
    const uintptr_t hit_client = 1;
    // The last argument packs the hit code 1 in the low word and the message number in the high
    // word. A non-zero answer means the window has set the cursor itself.
    if (send_to_proc(target, msg::set_cursor, target, hit_client | msg::mouse_move << 16) == 0) {
      WindowClass c;
      if (window_class(target, c) && c.cursor) set_cursor(c.cursor);
    }
  }
  send_to_proc(target, msg::mouse_move, mouse_keys(), msg::point_lparam(client.x, client.y));
}

void mouse_button(Hwnd w, MouseButton button, bool down, Point client) {
  const Hwnd target = mouse_target(w, client);
  const uintptr_t bit = button_bit(button);
  if (!down) {
    // Cleared before mouse_keys is read, so the up message no longer shows this button as held.
    input().buttons &= ~bit;
    send_to_proc(target, button_message(button, 1), mouse_keys(),
                 msg::point_lparam(client.x, client.y));
    return;
  }
  // A press in a window of the program that lacks the window system's
  // focus takes it, whether or not a window manager would.
  take_focus_on_press(w);
  input().buttons |= bit;
  uint32_t id = button_message(button, 0);
  Press& last = input().last_press;
  const uint32_t now = Clock::tick_ms();
  if (wants_double_clicks(target)) {
    // After a press at tick 1000 at (10,10), one at tick 1400 at (12,9) is a double click: 400 <
    // 500 and the offsets are 2 and 1. The unsigned subtraction stays right when the tick counter
    // wraps. Points are compared in the target's coordinates, hence the check that the target is
    // the same.
    if (last.valid && last.window == target && last.button == button &&
        now - last.tick < kDoubleClickMs && std::abs(client.x - last.at.x) <= kDoubleClickDistance &&
        std::abs(client.y - last.at.y) <= kDoubleClickDistance) {
      id = button_message(button, 2);
      last.valid = false;  // a third press is a plain one
    } else {
      // A press that misses the time, place, button or window becomes the new first press.
      last = Press{true, target, button, now, client};
    }
  } else {
    last.valid = false;
  }
  send_to_proc(target, id, mouse_keys(), msg::point_lparam(client.x, client.y));
}

void mouse_wheel(Hwnd w, Point client, int delta) {
  const Point screen = client_to_screen(w, client);
  // The wheel ignores the capture and reports screen coordinates. The delta is a signed 16-bit
  // value in the high word: -120 becomes 0xFF88, giving 0xFF880000 plus the key flags.
  const uintptr_t wparam = mouse_keys() | uintptr_t(uint16_t(int16_t(delta))) << 16;
  send_to_proc(w, msg::mouse_wheel, wparam, msg::point_lparam(screen.x, screen.y));
}

// Changes only the toggle bits; whether the keys are held stays as it was, and no message is sent.
void sync_lock_keys(bool caps, bool num, bool scroll) {
  auto set = [](uint32_t v, bool on) {
    key(v) = on ? uint8_t(key(v) | kToggled) : uint8_t(key(v) & ~kToggled);
  };
  set(vk::capital, caps);
  set(vk::numlock, num);
  set(vk::scroll, scroll);
}

void key_event(Hwnd w, uint16_t usage, uint32_t symbol, bool down) {
  const KeyCode k = map_key(usage, symbol, key_toggled(vk::numlock));
  if (!k.vk) return;
  // The earlier states must be read before set_key overwrites them: was_down marks an auto-repeat,
  // and alt_was_down makes Alt's own release a system key although Alt is up by then.
  const bool was_down = key(k.vk) & kDown;
  const bool alt_was_down = key(vk::menu) & kDown;
  set_key(k, down);
  const bool alt = key(vk::menu) & kDown;
  // Keys while Alt is held are system keys, and so is Alt's own release.
  const bool system = alt || alt_was_down;
  uint32_t id = down ? (system ? msg::sys_key_down : msg::key_down)
                     : (system ? msg::sys_key_up : msg::key_up);
  const uint32_t flags = key_flags(k, !down, down ? was_down : true, alt);
  send_to_proc(w, id, k.vk, flags);
  if (down && !system)
    if (uint32_t c = key_character(k.vk)) send_to_proc(w, msg::character, c, flags);
}

void text_committed(Hwnd w, std::string_view utf8) {
  // A two-byte GBK character arrives as two messages, lead byte first. The cast to uint8_t keeps a
  // byte such as 0xD6 at 214 instead of sign-extending it.
  for (char byte : gbk::from_utf8(utf8))
    send_to_proc(w, msg::character, uint8_t(byte), 1);
}

void focus_lost(Hwnd w) {
  {
    std::lock_guard<std::mutex> lock(input().mutex);
    // The focus is dropped only if w had it, but capture, keys and buttons are cleared whichever
    // window is named. Lock-key toggles survive.
    if (input().focus == w) input().focus = 0;
    input().capture = 0;
    for (uint8_t& k : input().keys) k &= kToggled;  // no key-ups follow
    input().buttons = 0;
    input().last_press.valid = false;
  }
  if (input().hooks.capture) input().hooks.capture(false);
  on_focus_lost();
  send_to_proc(w, msg::kill_focus, 0, 0);
}

void set_input_hooks(const InputHooks& hooks) { input().hooks = hooks; }

void run_injected_input(ThreadId self) {
  std::deque<InputState::Injected> mine;
  {
    std::lock_guard<std::mutex> lock(input().mutex);
    for (auto it = input().injected.begin(); it != input().injected.end();) {
      WindowState s;
      // window_state runs with the input lock held, so it must not call a function here that takes
      // it.
      if (!window_state(it->window, s)) {
        it = input().injected.erase(it);
      } else if (s.owner == self) {
        mine.push_back(std::move(*it));
        it = input().injected.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Run from a local queue with the lock released: the events send messages whose handlers may
  // lock or inject again. What they inject waits for the next pass.
  for (auto& e : mine) e.run();
}

void reset_input() {
  std::lock_guard<std::mutex> lock(input().mutex);
  InputState& s = input();
  s.keys.fill(0);
  s.buttons = 0;
  s.focus = 0;
  s.capture = 0;
  s.last_press = {};
  s.clip.reset();
  s.injected.clear();
  // The hooks go too, without being called, so a backend has to install them again after a reset.
  s.hooks = {};
}

}  // namespace detail
}  // namespace plat
