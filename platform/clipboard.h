// The clipboard's plain text, as the program's copy and paste see it: GBK
// bytes, lines ended by CRLF.  Other programs get UTF-8 with LF, so a text
// copied from here and pasted back comes back with the bytes it had.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// [ui] Puts the text (up to its first NUL) on the clipboard.
bool clipboard_set_text(std::string_view gbk);
// [ui] The clipboard's text: lone LFs read as CRLF, characters without a GBK
// form as '?'.  Nullopt when it holds no text.
std::optional<std::string> clipboard_get_text();

// Headless: what another program put on the clipboard (UTF-8).
void inject_clipboard_utf8(std::string_view utf8);

namespace detail {

// The interactive backend's clipboard, UTF-8 text as other programs see it.
struct ClipboardBackend {
  virtual ~ClipboardBackend() = default;
  virtual bool set_utf8(const std::string& text) = 0;
  virtual std::optional<std::string> get_utf8() = 0;
};
// Installed by the interactive window system while it runs; null puts the
// headless one (memory, journalled) back.
void set_clipboard_backend(ClipboardBackend* backend);
void reset_clipboard();

}  // namespace detail
}  // namespace plat
