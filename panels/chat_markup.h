// The chat's markup reader: the rich-text language with a size in
// twentieths of a point ("s="), a size step for bold text, a link form for
// the text that follows a tag ("e=l", "url=l") and emoticon codes ('#' and
// two Chinese characters) as inline animations.  The free functions work on
// any markup target, so that the chat display and a test's recorder read
// alike; the shared steps are the base reader's.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/widgets/rich_markup.h"

// Where the scan goes on after a tag: a link over the following text moves
// it past that text and its "<>".
struct ChatScan {
  const char* resume = nullptr;

  // The position after the tag's '>' unless a link form consumed more; the
  // state is then cleared for the next tag.
  const char* Resume(const char* after_tag) {
    const char* at = resume ? resume : after_tag;
    resume = nullptr;
    return at;
  }
};

// The format keys of one chat tag, in the chat's order.  True when taken.
bool ApplyChatFormatTag(MarkupTarget& target, std::string_view tag, ChatScan& scan);

// The emoticon code of an object tag holding '#': the four bytes after the
// tag's first byte, or empty when fewer follow.
std::string_view ChatEmoticonCode(std::string_view tag);
