/*
 * Checks the hall record cipher in two ways: one block against fixed bytes, then a round trip
 * through enciphering and deciphering for lengths around the block size.
 */
#include "shell/hall_cipher.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace hall_cipher_test {

// A round trip alone would also pass with a different key on both sides, so the fixed bytes pin
// the key.
TEST(HallCipherTest, KnownBlockUnderTheHallKey) {
  const char plain[] = "hall record 0001";  // one block, independently enciphered
  const uint8_t want[16] = {0x7e, 0x0b, 0x59, 0x5e, 0x0e, 0xe5, 0xd3, 0x3d,
                            0x62, 0x9f, 0x69, 0xed, 0xad, 0x3c, 0xbc, 0x6b};
  auto cipher = EncipherHallRecord({reinterpret_cast<const uint8_t*>(plain), 16});
  ASSERT_EQ(cipher.size(), 16u);
  EXPECT_EQ(std::memcmp(cipher.data(), want, 16), 0);
}

TEST(HallCipherTest, RoundTripsWithZeroPadding) {
  // Padding fills the last block: 17 bytes become 32, while 16 stay 16 and 0 stay 0.
  for (size_t n : {0u, 1u, 15u, 16u, 17u, 544u}) {
    std::vector<uint8_t> plain(n);
    for (size_t i = 0; i < n; ++i) plain[i] = static_cast<uint8_t>(i * 7 + 1);
    auto cipher = EncipherHallRecord(plain);
    ASSERT_EQ(cipher.size(), (n + 15) / 16 * 16) << n;
    auto back = DecipherHallRecord(cipher);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), cipher.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back->begin())) << n;
    for (size_t i = n; i < back->size(); ++i) EXPECT_EQ((*back)[i], 0) << n;
  }
  EXPECT_FALSE(DecipherHallRecord(std::vector<uint8_t>(17)).has_value());
}

}  // namespace hall_cipher_test
