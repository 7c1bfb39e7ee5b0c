#include "platform/sdl/sdl_input.h"

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "platform/cursor.h"
#include "platform/cursor_backend.h"
#include "platform/cursor_file.h"
#include "platform/input_events.h"
#include "platform/key_map.h"
#include "platform/log.h"
#include "platform/window.h"

namespace plat::sdl {
namespace {

SDL_SystemCursor ToSdl(Cursor c) {
  switch (static_cast<SystemCursor>(c)) {
    case SystemCursor::ibeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case SystemCursor::wait: return SDL_SYSTEM_CURSOR_WAIT;
    case SystemCursor::crosshair: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case SystemCursor::hand: return SDL_SYSTEM_CURSOR_HAND;
    case SystemCursor::size_all: return SDL_SYSTEM_CURSOR_SIZEALL;
    case SystemCursor::size_we: return SDL_SYSTEM_CURSOR_SIZEWE;
    case SystemCursor::size_ns: return SDL_SYSTEM_CURSOR_SIZENS;
    case SystemCursor::size_nwse: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case SystemCursor::size_nesw: return SDL_SYSTEM_CURSOR_SIZENESW;
    case SystemCursor::no: return SDL_SYSTEM_CURSOR_NO;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// SDL cursors made on first use and kept: one per system shape and one per
// frame of a file cursor.
class SdlCursorBackend : public detail::CursorBackend {
 public:
  ~SdlCursorBackend() override {
    for (auto& [key, cursor] : made_) SDL_FreeCursor(cursor);
  }

  void apply(Cursor c, const CursorPicture* picture, uint32_t frame) override {
    if (c == 0) return;  // no shape of our own: SDL keeps the last one
    SDL_Cursor*& made = made_[Key{c, frame}];
    if (!made) made = picture ? FromPicture(*picture, frame) : SDL_CreateSystemCursor(ToSdl(c));
    if (made) SDL_SetCursor(made);
  }

  void set_visible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

  Point position() override {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return Point{x, y};
  }

  void confine(const Rect* screen_rect) override {
    const Hwnd main = main_window();
    SDL_Window* window = SDL_GetKeyboardFocus();
    if (!window) window = SDL_GetMouseFocus();
    if (!window) return;
    if (!screen_rect) {
      SDL_SetWindowMouseRect(window, nullptr);
      return;
    }
    const Point origin = main ? client_to_screen(main, Point{}) : Point{};
    const SDL_Rect r{screen_rect->left - origin.x, screen_rect->top - origin.y,
                     screen_rect->width(), screen_rect->height()};
    if (SDL_SetWindowMouseRect(window, &r) != 0)
      log_line("the cursor cannot be confined: %s", SDL_GetError());
  }

 private:
  using Key = std::pair<Cursor, uint32_t>;

  static SDL_Cursor* FromPicture(const CursorPicture& picture, uint32_t frame) {
    if (frame >= picture.frames.size()) return nullptr;
    const CursorFrame& f = picture.frames[frame];
    // B, G, R, A bytes are ARGB8888 words on this little-endian machine.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(f.pixels.data()), int(f.width), int(f.height), 32,
        int(f.width * 4), SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, f.hot_x, f.hot_y);
    SDL_FreeSurface(surface);
    if (!cursor) log_line("a file cursor cannot be made: %s", SDL_GetError());
    return cursor;
  }

  std::map<Key, SDL_Cursor*> made_;
};

void Capture(bool on) { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

// SDL's text input starts with the first focus and stays on.  Stopping it
// would throw away the text already queued (SDL flushes every queued text
// event when it turns text off): keys typed while the program was busy, in
// a wait, behind a focus that went and came back, would never reach the
// field that has the caret once the program reads them.  The window system
// sends keys to the focused window only, so text left on reaches nothing else.
void TextInput(bool on) {
  if (on && !SDL_IsTextInputActive()) SDL_StartTextInput();
}

void ImeSpot(Hwnd, Point client) {
  SDL_Rect r{client.x, client.y, 1, 16};
  SDL_SetTextInputRect(&r);
}

MouseButton ToButton(Uint8 b, bool& known) {
  known = true;
  switch (b) {
    case SDL_BUTTON_LEFT: return MouseButton::left;
    case SDL_BUTTON_RIGHT: return MouseButton::right;
    case SDL_BUTTON_MIDDLE: return MouseButton::middle;
    default: known = false; return MouseButton::left;
  }
}

// Smooth wheels report fractions of a notch; they add up to whole 120ths.
float g_wheel_rest = 0;

}  // namespace

void install_input() {
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");  // capture only when asked
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  detail::set_input_hooks({&Capture, &ImeSpot, &TextInput});
  detail::install_cursor_backend(std::make_unique<SdlCursorBackend>());
  SDL_StopTextInput();  // on from the first focus (TextInput)
}

Uint32 input_event_window_id(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    default: return 0;
  }
}

bool handle_input_event(const SDL_Event& e, Hwnd window) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
      detail::mouse_moved(window, Point{e.motion.x, e.motion.y});
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool known;
      const MouseButton b = ToButton(e.button.button, known);
      if (known)
        detail::mouse_button(window, b, e.type == SDL_MOUSEBUTTONDOWN,
                             Point{e.button.x, e.button.y});
      return true;
    }
    case SDL_MOUSEWHEEL: {
      float notches = e.wheel.preciseY;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      g_wheel_rest += notches * 120;
      const int delta = int(g_wheel_rest);
      if (delta == 0) return true;
      g_wheel_rest -= float(delta);
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      detail::mouse_wheel(window, Point{x, y}, delta);
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Keysym& k = e.key.keysym;
      const uint32_t symbol = k.sym > 0 && k.sym < 0x80 ? uint32_t(k.sym) : 0;
      detail::key_event(window, uint16_t(k.scancode), symbol, e.type == SDL_KEYDOWN);
      return true;
    }
    case SDL_TEXTINPUT:
      detail::text_committed(window, e.text.text);
      return true;
    case SDL_TEXTEDITING:
      return true;  // the composition stays in the input method's window
    default:
      return false;
  }
}

void window_focus(Hwnd window, bool gained) {
  if (gained) {
    const SDL_Keymod mod = SDL_GetModState();
    detail::sync_lock_keys(mod & KMOD_CAPS, mod & KMOD_NUM, mod & KMOD_SCROLL);
    set_focus(window);
  } else {
    detail::focus_lost(window);
  }
}

}  // namespace plat::sdl
