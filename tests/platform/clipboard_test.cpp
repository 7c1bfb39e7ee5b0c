// The clipboard's text as the program and other programs see it.
#include <gtest/gtest.h>

#include <string>

#include "platform/clipboard.h"
#include "platform/journal.h"
#include "tests/support/headless_platform.h"

namespace clipboard_test {

TEST(Clipboard, TextRoundTripsWithItsLineEndsAndOthersSeeUtf8WithLf) {
  test::HeadlessPlatform platform;
  EXPECT_EQ(plat::clipboard_get_text(), std::nullopt);
  const std::string text = "玩家\r\nline two\nend";
  ASSERT_TRUE(plat::clipboard_set_text(text + std::string("\0after", 6)));
  // Up to the NUL; a lone LF reads back as CRLF, as the program's edit boxes
  // write their lines.
  EXPECT_EQ(plat::clipboard_get_text(), "玩家\r\nline two\r\nend");
  auto journal = plat::Journal::entries(plat::JournalKind::clipboard);
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].text, text);

  const struct {
    const char* name;
    std::string utf8;  // what another program put there
    std::string gbk;   // what the program reads
  } cases[] = {
      {"LF lines", "a\nb\n", "a\r\nb\r\n"},
      {"CRLF lines stay", "a\r\nb", "a\r\nb"},
      {"a lone CR stays", "a\rb", "a\rb"},
      {"Chinese", "\xE7\x89\x8C", "牌"},
      {"no GBK form", "x\xF0\x9F\x82\xA1y", "x?y"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat::inject_clipboard_utf8(c.utf8);
    EXPECT_EQ(plat::clipboard_get_text(), c.gbk);
  }
}

}  // namespace clipboard_test
