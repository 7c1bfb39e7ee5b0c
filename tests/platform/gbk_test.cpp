#include "platform/gbk.h"

#include <gtest/gtest.h>

namespace gbk_test {

using plat::gbk::cut;
using plat::gbk::decode;
using plat::gbk::from_utf8;
using plat::gbk::to_utf32;
using plat::gbk::to_utf8;

TEST(Gbk, ConvertsBothWays) {
  struct Case {
    std::string gbk, utf8;
  };
  const Case cases[] = {
      {"", ""},
      {"abc|[\\]", "abc|[\\]"},
      {"\xB7\xBD\xBF\xE9", "\xE6\x96\xB9\xE5\x9D\x97"},  // 方块
      {"\xC8\xB7\xB6\xA8", "\xE7\xA1\xAE\xE5\xAE\x9A"},  // 确定
      {"\x80", "\xE2\x82\xAC"},                         // the lone 0x80 is the euro sign
      {"a\xA1\xA1z", "a\xE3\x80\x80z"},                 // ideographic space
      {std::string("x\0y", 3), std::string("x\0y", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(to_utf8(c.gbk), c.utf8);
    EXPECT_EQ(from_utf8(c.utf8), c.gbk);
  }
  EXPECT_EQ(to_utf32("\xB7\xBD" "a"), U"\u65B9a");
  EXPECT_EQ(decode(0xB7BD), U'\u65B9');
  EXPECT_EQ(decode('A'), U'A');
}

TEST(Gbk, ProgramLiteralsRoundTrip) {
  const std::string text = "黑桃 大王 确定";  // GBK bytes in the program
  EXPECT_EQ(from_utf8(to_utf8(text)), text);
  EXPECT_EQ(to_utf8(text).size(), 3u * 6 + 2);
}

TEST(Gbk, TrailBytesThatLookLikeAsciiStayInTheirCharacter) {
  // 0x5C ('\'), 0x7C ('|') and 0x5B ('[') are trail bytes of these characters.
  const std::string text = "\x81\x5C\x81\x7C\x81\x5B";
  const std::u32string u = to_utf32(text);
  ASSERT_EQ(u.size(), 3u);
  for (char32_t c : u) EXPECT_GT(c, 0x7Fu);
  EXPECT_EQ(from_utf8(to_utf8(text)), text);
}

TEST(Gbk, NoFormBecomesReplacement) {
  EXPECT_EQ(decode(0xFF), U'\uFFFD');
  EXPECT_EQ(decode(0x817F), U'\uFFFD');  // 0x7F is never a trail
  EXPECT_EQ(decode(0x4141), U'\uFFFD');  // not a lead byte
  // A lead byte before a non-trail is alone and leaves the next byte whole.
  EXPECT_EQ(to_utf8("\xB7" "0"), "\xEF\xBF\xBD" "0");
  EXPECT_EQ(to_utf8("a\xB7"), "a\xEF\xBF\xBD");
  EXPECT_EQ(to_utf8("\xFF"), "\xEF\xBF\xBD");

  EXPECT_EQ(from_utf8("a\xF0\x9F\x98\x80" "b"), "a?b");  // an emoji has no GBK form
  EXPECT_EQ(from_utf8("\xE2\x82\xAC\xC3\xA9", '#'), std::string("\x80") + "\xA8\xA6");
  // Malformed UTF-8: each bad byte is replaced, good bytes after it survive.
  EXPECT_EQ(from_utf8("\xC3" "a"), "?a");
  EXPECT_EQ(from_utf8("\xE6\x96"), "??");
  EXPECT_EQ(from_utf8("\xC0\xAF"), "??");          // overlong '/'
  EXPECT_EQ(from_utf8("\xED\xA0\x80"), "???");     // a surrogate
}

TEST(Gbk, CutsOnlyOnCharacterBoundaries) {
  const std::string text = "a\xB7\xBD\xBF\xE9" "b";  // a 方 块 b
  struct Case {
    size_t max, expected;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 5}, {6, 6}, {100, 6}};
  for (const Case& c : cases) EXPECT_EQ(cut(text, c.max), c.expected) << c.max;
  // A lead byte without its trail is one byte long.
  EXPECT_EQ(cut("\xB7" "0", 1), 1u);
  EXPECT_EQ(cut("\xB7\x5C\x5C", 1), 0u);
  EXPECT_EQ(cut("\xB7\x5C\x5C", 2), 2u);
}

TEST(Gbk, AsciiPrefixComparesLettersWithoutCase) {
  struct Case {
    const char* text;
    const char* prefix;
    bool starts;
  } cases[] = {
      {"HTTP://a", "http://", true},  {"hTtPs://", "https://", true},
      {"http:", "http://", false},    {"", "", true},
      {"ftp://", "http://", false},   {"\xC4\xE3http://", "http://", false},
      {"about:blank", "about:", true}, {"ABOUT", "about:", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::gbk::starts_with_ascii_nocase(c.text, c.prefix), c.starts) << c.text;
}

}  // namespace gbk_test
