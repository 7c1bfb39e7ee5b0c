#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "net/aes_cipher.h"
#include "net/cipher_codec.h"
#include "net/crc32_table.h"
#include "tests/net/wire_fixtures.h"

using namespace wire_test;

namespace cipher_test {

struct AesVector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// FIPS-197 appendices B and C, and the ECB examples of SP 800-38A (F.1.1,
// F.1.3, F.1.5: four blocks each).
const AesVector kAesVectors[] = {
    {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
     "3925841d02dc09fbdc118597196a0b32"},
    {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    {"2b7e151628aed2a6abf7158809cf4f3c",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
     "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
     "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
     "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
    {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
     "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
     "bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eef"
     "ef7afd2270e2e60adce0ba2face6444e9a4b41ba738d6c72fb16691603c18e0e"},
    {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
     "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
     "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
     "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7"},
};

TEST(AesCipher, StandardVectorsBothWays) {
  // The CPU's AES instructions (where present) and the table rounds, a block
  // at a time and a whole run at once.
  for (bool hardware : {true, false}) {
    for (const auto& v : kAesVectors) {
      SCOPED_TRACE(std::string(v.key) + (hardware ? " hardware" : " tables"));
      const Bytes key = FromHex(v.key), plain = FromHex(v.plain), sealed = FromHex(v.cipher);
      CAesCipher aes(hardware);
      ASSERT_TRUE(aes.SetKey(key.data(), int(key.size() * 8)));
      Bytes out(plain.size()), back(plain.size());
      for (size_t i = 0; i < plain.size(); i += 16) {
        aes.EncryptBlock(plain.data() + i, out.data() + i);
        aes.DecryptBlock(sealed.data() + i, back.data() + i);
      }
      EXPECT_EQ(ToHex(out), v.cipher);
      EXPECT_EQ(ToHex(back), v.plain);
      aes.EncryptBlocks(plain.data(), out.data(), plain.size() / 16);
      aes.DecryptBlocks(sealed.data(), back.data(), plain.size() / 16);
      EXPECT_EQ(ToHex(out), v.cipher);
      EXPECT_EQ(ToHex(back), v.plain);
    }
  }
}

TEST(AesCipher, HardwareAndTableRoundsAgreeOnRandomBlocks) {
  std::mt19937 rng(20240611);
  auto fill = [&](Bytes& b) {
    for (auto& x : b) x = uint8_t(rng());
  };
  // 29 blocks: whole runs of eight and a tail of five.
  constexpr size_t kBlocks = 29;
  for (int bits : {128, 192, 256}) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(testing::Message() << bits << " bits, key " << round);
      Bytes key(32), plain(16 * kBlocks);
      fill(key);
      fill(plain);
      CAesCipher fast, tables(false);
      ASSERT_TRUE(fast.SetKey(key.data(), bits));
      ASSERT_TRUE(tables.SetKey(key.data(), bits));
      ASSERT_FALSE(tables.UsesHardware());
      Bytes expect(plain.size()), got(plain.size());
      for (size_t i = 0; i < plain.size(); i += 16) tables.EncryptBlock(&plain[i], &expect[i]);
      fast.EncryptBlocks(plain.data(), got.data(), kBlocks);
      ASSERT_EQ(ToHex(got), ToHex(expect));
      for (size_t i = 0; i < plain.size(); i += 16) fast.EncryptBlock(&plain[i], &got[i]);
      ASSERT_EQ(ToHex(got), ToHex(expect));
      // Deciphering in place gives the plaintext back on both.
      fast.DecryptBlocks(got.data(), got.data(), kBlocks);
      ASSERT_EQ(ToHex(got), ToHex(plain));
      for (size_t i = 0; i < expect.size(); i += 16) tables.DecryptBlock(&expect[i], &expect[i]);
      ASSERT_EQ(ToHex(expect), ToHex(plain));
    }
  }
  CAesCipher probe;
  probe.SetKey(FromHex("000102030405060708090a0b0c0d0e0f").data(), 128);
  if (!probe.UsesHardware()) GTEST_SKIP() << "no AES instructions: only the table rounds ran";
}

TEST(AesCipher, KeyLengthInWordsRoundsUp) {
  const Bytes key = FromHex("000102030405060708090a0b0c0d0e0f1011121314151617");
  CAesCipher aes;
  EXPECT_TRUE(aes.SetKey(key.data(), 97));   // 4 words
  EXPECT_TRUE(aes.SetKey(key.data(), 161));  // 6 words
  for (int bits : {0, -8, 64, 96, 129, 160, 224, 257})
    EXPECT_FALSE(aes.SetKey(key.data(), bits)) << bits;
  EXPECT_FALSE(aes.SetKey(nullptr, 128));
}

TEST(CryptBuffer, SizesPaddingAndTheExtraBlock) {
  const Bytes& key = GameKey();
  CAesCipher aes;
  aes.SetKey(key.data(), 128);
  struct Case {
    uint32_t length, stored;
  } cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {32, 48}, {33, 48}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const Bytes plain = Pattern(c.length);
    uint32_t size = 0;
    ASSERT_EQ(CryptBuffer(key.data(), 128, plain.data(), c.length, nullptr, 0, &size, 0x101), 1);
    EXPECT_EQ(size, c.stored);
    Bytes sealed(size + 8, 0xEE);  // the tail must stay untouched
    ASSERT_EQ(CryptBuffer(key.data(), 128, plain.data(), c.length, sealed.data(), size, &size,
                          0x101), 1);
    for (size_t i = size; i < sealed.size(); ++i) ASSERT_EQ(sealed[i], 0xEE);
    // Whole blocks are plain ECB; a partial block is zero-padded; a length
    // that fills its blocks is followed by 16 zero bytes that are not enciphered.
    Bytes padded = plain;
    padded.resize(c.stored - (c.length % 16 == 0 ? 16 : 0), 0);
    for (size_t i = 0; i < padded.size(); i += 16) {
      uint8_t block[16];
      aes.EncryptBlock(padded.data() + i, block);
      EXPECT_TRUE(std::equal(block, block + 16, sealed.begin() + i)) << i;
    }
    if (c.length % 16 == 0) {
      EXPECT_EQ(ToHex(sealed.data() + c.length, 16), std::string(32, '0'));
    }
    // And back: the first `length` bytes are the plaintext again.
    uint32_t back_size = 0;
    ASSERT_EQ(CryptBuffer(key.data(), 128, sealed.data(), c.stored, nullptr, 0, &back_size,
                          0x102), 1);
    Bytes back(back_size);
    ASSERT_EQ(CryptBuffer(key.data(), 128, sealed.data(), c.stored, back.data(), back_size,
                          &back_size, 0x102), 1);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin()));
  }
}

TEST(CryptBuffer, RefusesWhatItCannotDoSafely) {
  const Bytes& key = GameKey();
  const Bytes data = Pattern(40);
  Bytes out(64, 0xEE);
  uint32_t size = 7;
  // Flags without the AES bit or without exactly one direction do nothing.
  for (uint32_t flags : {0x1u, 0x2u, 0x100u, 0x103u, 0x400u | 1u}) {
    EXPECT_EQ(CryptBuffer(key.data(), 128, data.data(), 32, out.data(), 64, &size, flags), 0);
    EXPECT_EQ(size, 7u);
  }
  // A key of a length AES does not have.
  EXPECT_EQ(CryptBuffer(key.data(), 64, data.data(), 32, out.data(), 64, &size, 0x101), 0);
  // Deciphering a length that is not whole blocks would read past the input.
  EXPECT_EQ(CryptBuffer(key.data(), 128, data.data(), 40, out.data(), 64, &size, 0x102), 0);
  // An output block smaller than the output length is never written.
  EXPECT_EQ(CryptBuffer(key.data(), 128, data.data(), 32, out.data(), 47, &size, 0x101), 0);
  EXPECT_EQ(size, 48u);
  for (uint8_t b : out) ASSERT_EQ(b, 0xEE);
}

TEST(Crc32Table, StandardCheckValueAndZlibAgreement) {
  const CCrc32Table& t = CCrc32Table::Shared();
  EXPECT_EQ(t.Compute("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(t.Compute(nullptr, 9), 0u);
  EXPECT_EQ(t.Compute("x", 0), 0u);
  EXPECT_EQ(t.Entry(1), 0x77073096u);
  const Bytes data = Pattern(100000);
  EXPECT_EQ(t.Compute(data.data(), data.size()), crc32(0, data.data(), uInt(data.size())));
  // Update carries a running value across pieces.
  uint32_t running = t.Update(data.data(), 333, 0xFFFFFFFFu);
  running = t.Update(data.data() + 333, data.size() - 333, running);
  EXPECT_EQ(~running, t.Compute(data.data(), data.size()));
}

}  // namespace cipher_test
