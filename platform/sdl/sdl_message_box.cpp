#include "platform/sdl/sdl_message_box.h"

#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/message_box.h"

namespace plat::sdl {
namespace {

SDL_Window* (*g_owner_window)(uint32_t) = nullptr;

// The texts are UTF-8 whatever the program's literals are.
const char* Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

struct Button {
  int answer;
  const char8_t* text;
};

std::vector<Button> ButtonsOf(Buttons b) {
  const Button ok{answer_ok, u8"确定"}, cancel{answer_cancel, u8"取消"};
  const Button yes{answer_yes, u8"是"}, no{answer_no, u8"否"};
  switch (b) {
    case Buttons::ok: return {ok};
    case Buttons::ok_cancel: return {ok, cancel};
    case Buttons::yes_no: return {yes, no};
    case Buttons::yes_no_cancel: return {yes, no, cancel};
  }
  return {ok};
}

Uint32 IconFlags(Icon icon) {
  switch (icon) {
    case Icon::stop: return SDL_MESSAGEBOX_ERROR;
    case Icon::warning: return SDL_MESSAGEBOX_WARNING;
    case Icon::question:
    case Icon::information: return SDL_MESSAGEBOX_INFORMATION;
    case Icon::none: break;
  }
  return 0;
}

// Blocks the UI thread until answered: nothing of the program's runs.
int ShowBox(const MessageBoxRequest& r) {
  const int fallback = default_answer(r.buttons, r.default_button);
  const std::vector<Button> set = ButtonsOf(r.buttons);
  const size_t chosen = r.default_button >= 0 && size_t(r.default_button) < set.size()
                            ? size_t(r.default_button) : 0;
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (size_t i = 0; i < set.size(); ++i) {
    Uint32 flags = 0;
    if (i == chosen) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    // Escape answers cancel where there is one, and closes a lone OK box.
    if (set[i].answer == answer_cancel || set.size() == 1)
      flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons.push_back({flags, set[i].answer, Utf8(set[i].text)});
  }
  const std::string text = gbk::to_utf8(r.text);
  const std::string caption = gbk::to_utf8(r.caption);
  SDL_MessageBoxData data{};
  data.flags = IconFlags(r.icon);
#if SDL_VERSION_ATLEAST(2, 0, 12)
  data.flags |= SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
#endif
  data.window = g_owner_window ? g_owner_window(r.owner) : nullptr;
  data.title = caption.c_str();
  data.message = text.c_str();
  data.numbuttons = int(buttons.size());
  data.buttons = buttons.data();
  int answer = 0;
  if (SDL_ShowMessageBox(&data, &answer) != 0) {
    log_line("SDL_ShowMessageBox failed (%s): answered by default", SDL_GetError());
    return fallback;
  }
  if (answer > 0) return answer;
  // Closed by the window manager without a button: as Escape would.
  for (const Button& b : set)
    if (b.answer == answer_cancel) return answer_cancel;
  return set.size() == 1 ? answer_ok : fallback;
}

struct SdlClipboard final : detail::ClipboardBackend {
  bool set_utf8(const std::string& text) override {
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    log_line("SDL_SetClipboardText failed: %s", SDL_GetError());
    return false;
  }
  std::optional<std::string> get_utf8() override {
    if (!SDL_HasClipboardText()) return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text) return std::nullopt;
    std::string out = text;
    SDL_free(text);
    return out;
  }
};

SdlClipboard g_clipboard;

}  // namespace

void install_message_box(SDL_Window* (*owner_window)(uint32_t hwnd)) {
  g_owner_window = owner_window;
  set_message_box_shower(&ShowBox);
}

void install_clipboard() { detail::set_clipboard_backend(&g_clipboard); }

void remove_dialogs() {
  set_message_box_shower(nullptr);
  detail::set_clipboard_backend(nullptr);
  g_owner_window = nullptr;
}

}  // namespace plat::sdl
