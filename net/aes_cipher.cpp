#include "net/aes_cipher.h"

#include <mutex>

namespace {

// Words hold a column with its first byte lowest, so a block loads as four
// little-endian words.
struct AesTables {
  uint8_t sbox[256];
  uint8_t inv_sbox[256];
  uint32_t te[4][256];
  uint32_t td[4][256];
  uint8_t rcon[10];
};

AesTables g_tables;
std::once_flag g_tables_once;

uint32_t Rotl(uint32_t w, int n) { return (w << n) | (w >> (32 - n)); }

uint8_t Xtime(uint8_t a) { return uint8_t((a << 1) ^ ((a & 0x80) ? 0x1B : 0)); }

uint8_t Mul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = Xtime(a);
    b >>= 1;
  }
  return r;
}

void BuildTables() {
  AesTables& t = g_tables;
  // Powers and logarithms of the generator 3 give the multiplicative inverse.
  uint8_t pow[256], log[256] = {};
  uint8_t x = 1;
  for (int i = 0; i < 255; ++i) {
    pow[i] = x;
    log[x] = uint8_t(i);
    x = uint8_t(x ^ Xtime(x));
  }
  for (int i = 0; i < 256; ++i) {
    const uint8_t inv = i == 0 ? 0 : pow[(255 - log[i]) % 255];
    uint8_t s = inv;
    for (int k = 1; k <= 4; ++k) s ^= uint8_t((inv << k) | (inv >> (8 - k)));
    s ^= 0x63;
    t.sbox[i] = s;
    t.inv_sbox[s] = uint8_t(i);
  }
  for (int i = 0; i < 256; ++i) {
    const uint8_t s = t.sbox[i];
    const uint32_t e = uint32_t(Mul(s, 2)) | uint32_t(s) << 8 | uint32_t(s) << 16 |
                       uint32_t(Mul(s, 3)) << 24;
    const uint8_t v = t.inv_sbox[i];
    const uint32_t d = uint32_t(Mul(v, 14)) | uint32_t(Mul(v, 9)) << 8 |
                       uint32_t(Mul(v, 13)) << 16 | uint32_t(Mul(v, 11)) << 24;
    for (int k = 0; k < 4; ++k) {
      t.te[k][i] = k == 0 ? e : Rotl(e, 8 * k);
      t.td[k][i] = k == 0 ? d : Rotl(d, 8 * k);
    }
  }
  uint8_t r = 1;
  for (int i = 0; i < 10; ++i, r = Xtime(r)) t.rcon[i] = r;
}

uint32_t LoadWord(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreWord(uint8_t* p, uint32_t w) {
  p[0] = uint8_t(w);
  p[1] = uint8_t(w >> 8);
  p[2] = uint8_t(w >> 16);
  p[3] = uint8_t(w >> 24);
}

uint32_t SubWord(uint32_t w) {
  const uint8_t* s = g_tables.sbox;
  return uint32_t(s[w & 0xFF]) | uint32_t(s[(w >> 8) & 0xFF]) << 8 |
         uint32_t(s[(w >> 16) & 0xFF]) << 16 | uint32_t(s[w >> 24]) << 24;
}

// InvMixColumns of one round-key word, for the equivalent inverse cipher.
uint32_t InvMixWord(uint32_t w) {
  const AesTables& t = g_tables;
  return t.td[0][t.sbox[w & 0xFF]] ^ t.td[1][t.sbox[(w >> 8) & 0xFF]] ^
         t.td[2][t.sbox[(w >> 16) & 0xFF]] ^ t.td[3][t.sbox[w >> 24]];
}

uint8_t Byte(uint32_t w, int n) { return uint8_t(w >> (8 * n)); }

}  // namespace

bool CAesCipher::SetKey(const uint8_t* key, int key_bits) {
  rounds_ = 0;
  if (!key || key_bits <= 0) return false;
  const int nk = (key_bits + 31) / 32;
  if (nk != 4 && nk != 6 && nk != 8) return false;
  std::call_once(g_tables_once, BuildTables);

  const int rounds = nk + 6;
  const int total = 4 * (rounds + 1);
  for (int i = 0; i < nk; ++i) enc_[i] = LoadWord(key + 4 * i);
  for (int i = nk; i < total; ++i) {
    uint32_t temp = enc_[i - 1];
    if (i % nk == 0)
      temp = SubWord(Rotl(temp, 24)) ^ g_tables.rcon[i / nk - 1];
    else if (nk > 6 && i % nk == 4)
      temp = SubWord(temp);
    enc_[i] = enc_[i - nk] ^ temp;
  }
  // Decryption runs the rounds backwards with mixed round keys in between.
  for (int r = 0; r <= rounds; ++r) {
    for (int c = 0; c < 4; ++c) {
      const uint32_t w = enc_[4 * (rounds - r) + c];
      dec_[4 * r + c] = (r == 0 || r == rounds) ? w : InvMixWord(w);
    }
  }
  rounds_ = rounds;
  return true;
}

void CAesCipher::EncryptBlock(const uint8_t in[16], uint8_t out[16]) const {
  const AesTables& t = g_tables;
  const uint32_t* rk = enc_;
  uint32_t s[4], n[4];
  for (int c = 0; c < 4; ++c) s[c] = LoadWord(in + 4 * c) ^ rk[c];
  for (int r = 1; r < rounds_; ++r) {
    rk += 4;
    for (int c = 0; c < 4; ++c)
      n[c] = t.te[0][Byte(s[c], 0)] ^ t.te[1][Byte(s[(c + 1) & 3], 1)] ^
             t.te[2][Byte(s[(c + 2) & 3], 2)] ^ t.te[3][Byte(s[(c + 3) & 3], 3)] ^ rk[c];
    for (int c = 0; c < 4; ++c) s[c] = n[c];
  }
  rk += 4;
  for (int c = 0; c < 4; ++c) {
    const uint32_t w = uint32_t(t.sbox[Byte(s[c], 0)]) |
                       uint32_t(t.sbox[Byte(s[(c + 1) & 3], 1)]) << 8 |
                       uint32_t(t.sbox[Byte(s[(c + 2) & 3], 2)]) << 16 |
                       uint32_t(t.sbox[Byte(s[(c + 3) & 3], 3)]) << 24;
    StoreWord(out + 4 * c, w ^ rk[c]);
  }
}

void CAesCipher::DecryptBlock(const uint8_t in[16], uint8_t out[16]) const {
  const AesTables& t = g_tables;
  const uint32_t* rk = dec_;
  uint32_t s[4], n[4];
  for (int c = 0; c < 4; ++c) s[c] = LoadWord(in + 4 * c) ^ rk[c];
  for (int r = 1; r < rounds_; ++r) {
    rk += 4;
    for (int c = 0; c < 4; ++c)
      n[c] = t.td[0][Byte(s[c], 0)] ^ t.td[1][Byte(s[(c + 3) & 3], 1)] ^
             t.td[2][Byte(s[(c + 2) & 3], 2)] ^ t.td[3][Byte(s[(c + 1) & 3], 3)] ^ rk[c];
    for (int c = 0; c < 4; ++c) s[c] = n[c];
  }
  rk += 4;
  for (int c = 0; c < 4; ++c) {
    const uint32_t w = uint32_t(t.inv_sbox[Byte(s[c], 0)]) |
                       uint32_t(t.inv_sbox[Byte(s[(c + 3) & 3], 1)]) << 8 |
                       uint32_t(t.inv_sbox[Byte(s[(c + 2) & 3], 2)]) << 16 |
                       uint32_t(t.inv_sbox[Byte(s[(c + 1) & 3], 3)]) << 24;
    StoreWord(out + 4 * c, w ^ rk[c]);
  }
}
