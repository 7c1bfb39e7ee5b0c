/*
 * Pins the three string hashes to fixed values, checks that a name key stores them in the order
 * RSHash, JSHash, Hash31, and tests how keys compare word by word.
 */
#include <gtest/gtest.h>

#include "engine/core/name_key.h"

namespace name_key_test {

struct HashCase {
  const char* text;
  uint32_t rs, js, h31;
};

TEST(NameKey, HashesMatchTheWorkedValues) {
  // B0 A1 is one GBK character: the first two hashes read its bytes signed.
  const HashCase cases[] = {
      {"abc", 822160044u, 446371745u, 96354u},
      {"\xB0\xA1", 1825028337u, 615011094u, 5617u},
      {"", 0u, 1315423911u, 0u},
  };
  for (const HashCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RSHash(c.text), c.rs);
    EXPECT_EQ(JSHash(c.text), c.js);
    // Hash31 takes its bytes unsigned: B0 A1 gives 176 * 31 + 161 = 5617.
    EXPECT_EQ(Hash31(c.text), c.h31);
    EXPECT_EQ(NameHash(c.text), c.rs);
    const NameKey key = MakeNameKey(c.text);
    EXPECT_EQ(key.words[0], c.rs);
    EXPECT_EQ(key.words[1], c.js);
    EXPECT_EQ(key.words[2], c.h31);
  }
}

TEST(NameKey, LessComparesWordsInOrderAsUnsigned) {
  const NameKeyLess less;
  // Word 0 alone decides here, although a's later words are larger.
  const NameKey a{{1, 9, 9}}, b{{2, 0, 0}};
  EXPECT_TRUE(less(a, b));
  EXPECT_FALSE(less(b, a));
  const NameKey c{{5, 5, 1}}, d{{5, 5, 0x80000000u}};  // differ in word 2 only
  EXPECT_TRUE(less(c, d));
  EXPECT_FALSE(less(d, c));
  EXPECT_FALSE(less(c, c));
  // Compared as signed, 0xFFFFFFFF would be -1 and e would sort before f.
  const NameKey e{{7, 0xFFFFFFFFu, 0}}, f{{7, 1, 0}};
  EXPECT_TRUE(less(f, e));
}

}  // namespace name_key_test
