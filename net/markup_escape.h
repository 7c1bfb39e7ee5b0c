// The one escaper of texts that go into rich-text markup.  A name (or a
// player's chat line) formatted into a markup text must show as written: it
// must never open a tag, a picture, a link or a new line.
#pragma once

#include <string>
#include <string_view>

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
