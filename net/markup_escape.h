// The one escaper of texts that go into rich-text markup.  A name (or a
// player's chat line) formatted into a markup text must show as written: it
// must never open a tag, a picture, a link or a new line.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/format_text.h"

enum class MarkupEscape {
  // Names: every '#', '<' and '>' shows literally.
  kName,
  // Players' chat: the '#' codes stay (emoticons such as "#嗯哈", colour
  // letters such as "#r", "##"); only '<' and '>' are escaped, and a '#' right
  // before one of them is doubled so that it cannot swallow the escape.
  kChat,
};

// Walks the text by characters as the rich-text reader does (a byte of 0x81
// or more takes the next byte with it), puts '#' before what must show
// literally, turns control bytes into blanks and drops a lead byte that has
// no trail byte.
std::string EscapeMarkup(std::string_view text, MarkupEscape form = MarkupEscape::kName);

// ---- lines with names ----
//
// A markup line made from a printf format of the program's own and values
// from outside: every text argument (std::string, std::string_view, const
// char*) is escaped as a name before it goes in, and ChatText(...) as a chat
// text; numbers go in as they are.  Markup the program builds itself goes in
// as KeepMarkup(...).  This is the one road for a line that carries another
// player's or the server's text, so that no call site escapes by hand.

struct KeepMarkup {
  std::string_view text;
};
struct ChatText {
  std::string_view text;
};

namespace markup_line {

inline std::string Hold(std::string_view text) { return EscapeMarkup(text); }
inline std::string Hold(const std::string& text) { return EscapeMarkup(text); }
inline std::string Hold(const char* text) { return EscapeMarkup(text ? text : ""); }
inline std::string Hold(KeepMarkup markup) { return std::string(markup.text); }
inline std::string Hold(ChatText chat) { return EscapeMarkup(chat.text, MarkupEscape::kChat); }
template <typename T>
  requires std::is_arithmetic_v<T>
T Hold(T value) {
  return value;
}

inline const char* Pass(const std::string& held) { return held.c_str(); }
template <typename T>
  requires std::is_arithmetic_v<T>
T Pass(T value) {
  return value;
}

}  // namespace markup_line

template <typename... Args>
std::string MarkupLine(const char* format, const Args&... args) {
  return [format](const auto&... held) {
    return FormatText(format, markup_line::Pass(held)...);
  }(markup_line::Hold(args)...);
}
