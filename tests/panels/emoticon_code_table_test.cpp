// The emoticon code table: 77 five-byte codes in their fixed order.
#include "panels/emoticon_code_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace emoticon_code_table_test {

// Distinctness is checked through the set: a repeated code would leave it smaller than the table.
TEST(EmoticonCodeTable, SeventySevenDistinctFiveByteCodesInOrder) {
  std::set<std::string> seen;
  for (const char* code : EmoticonCodeTable) {
    ASSERT_EQ(std::strlen(code), EMOTICON_CODE_BYTES) << code;
    EXPECT_EQ(code[0], '#');
    // After '#' come two double-byte characters, so bytes 1 and 3 are their lead bytes.
    EXPECT_GE(static_cast<unsigned char>(code[1]), 0x81);
    EXPECT_GE(static_cast<unsigned char>(code[3]), 0x81);
    seen.insert(code);
  }
  EXPECT_EQ(seen.size(), EMOTICON_CODE_COUNT);
  EXPECT_STREQ(EmoticonCodeTable[0], "#嗯哈");
  EXPECT_STREQ(EmoticonCodeTable[74], "#炸弹");
  EXPECT_STREQ(EmoticonCodeTable[76], "#猪头");
}

TEST(EmoticonCodeTable, FindsTheFirstCodeInTableOrder) {
  EXPECT_EQ(FindEmoticonCode("看#猪头了"), 76);
  // The text has index 76 first and index 0 second; table order decides, so 0 is returned.
  EXPECT_EQ(FindEmoticonCode("#猪头#嗯哈"), 0);
  EXPECT_EQ(FindEmoticonCode("猪头"), -1);
  // Half a code does not match.
  EXPECT_EQ(FindEmoticonCode("#猪"), -1);
  EXPECT_EQ(FindEmoticonCode(""), -1);
  EXPECT_EQ(FindEmoticonCode(nullptr), -1);
}

}  // namespace emoticon_code_table_test
