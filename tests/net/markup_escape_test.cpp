// The escaper of texts formatted into markup: names show literally, chat keeps
// its '#' codes and never opens a tag.
#include "net/markup_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace markup_escape_test {

struct EscapeCase {
  const char* name;
  std::string in;
  std::string name_form;
  std::string chat_form;
};

TEST(MarkupEscape, Cases) {
  const EscapeCase cases[] = {
      {"plain", "Alice", "Alice", "Alice"},
      {"tag", "<c=255>x<>", "#<c=255#>x#<#>", "#<c=255#>x#<#>"},
      {"picture", "<z=tv>", "#<z=tv#>", "#<z=tv#>"},
      {"hash codes", "#r#12##", "##r##12####", "#r#12##"},
      {"emoticon", "#\xE0\xC5\xB9\xFE", "##\xE0\xC5\xB9\xFE", "#\xE0\xC5\xB9\xFE"},
      // A '#' right before a bracket cannot swallow the bracket's escape.
      {"hash before bracket", "#<b>", "###<b#>", "###<b#>"},
      {"escaped hash before bracket", "##<", "#####<", "###<"},
      {"line breaks and controls", "a\r\nb\tc", "a  b c", "a  b c"},
      // A trail byte that looks like a bracket stays part of its character.
      {"trail byte bracket", "\x81<\x82>", "\x81<\x82>", "\x81<\x82>"},
      {"0xFF takes the next byte", "\xFF#", "\xFF#", "\xFF#"},
      {"lone lead byte at the end", "ab\xB0", "ab", "ab"},
      {"control trail byte", "\xB0\n", "\xB0 ", "\xB0 "},
      {"0x80 is one byte", "\x80<", "\x80#<", "\x80#<"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EscapeMarkup(c.in), c.name_form);
    EXPECT_EQ(EscapeMarkup(c.in, MarkupEscape::kChat), c.chat_form);
  }
}

// Read back as the rich-text reader scans: '#' followed by '#', '<', '>' or
// '/' shows the next byte; '<' opens a tag when a '>' follows; lead bytes take
// their trail.  An escaped name never opens a tag and shows every byte.
TEST(MarkupEscape, ReaderNeverSeesATagInAName) {
  const std::string names[] = {"<", ">", "#", "##<", "#<#>", "a<b>c", "\x81<\x81>", "<<>>#"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string e = EscapeMarkup(name);
    std::string shown;
    for (size_t i = 0; i < e.size();) {
      const auto b = static_cast<unsigned char>(e[i]);
      if (b >= 0x81) {
        shown += e.substr(i, 2);
        i += 2;
      } else if (e[i] == '#' && i + 1 < e.size() &&
                 (e[i + 1] == '#' || e[i + 1] == '<' || e[i + 1] == '>')) {
        shown += e[i + 1];
        i += 2;
      } else {
        ASSERT_NE(e[i], '<') << e;
        ASSERT_NE(e[i], '#') << e;
        shown += e[i++];
      }
    }
    EXPECT_EQ(shown, name);
  }
}

}  // namespace markup_escape_test
