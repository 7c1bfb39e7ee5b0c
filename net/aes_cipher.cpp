/*
 * Enciphers and deciphers 16-byte blocks with AES, through the CPU's instructions or through
 * 32-bit lookup tables. SetKey comes first: it builds the process-wide tables once, expands the
 * key into enc_ and derives dec_ from that. The block methods only read the schedule and hand it,
 * with rounds_, to the path hardware_ selects. Both directions walk their schedule forwards,
 * because dec_ is stored in reverse round order with its middle keys already mixed. The hardware
 * path still needs the tables, since the key schedule is worked out with them.
 */
#include "net/aes_cipher.h"

#include <mutex>

#include "net/packet_records.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define AES_CIPHER_HARDWARE 1
#include <wmmintrin.h>
#endif

namespace {

// Words hold a column with its first byte lowest, so a block loads as four
// little-endian words.
struct AesTables {
  uint8_t sbox[256];
  uint8_t inv_sbox[256];
  // te[k] combines the S-box with MixColumns for a byte in row k, so one lookup does both steps;
  // td pairs the inverse S-box with InvMixColumns.
  uint32_t te[4][256];
  uint32_t td[4][256];
  uint8_t rcon[10];
};

AesTables g_tables;
// BuildTables runs once through this flag; after that the tables are only read, so the rounds take
// no lock.
std::once_flag g_tables_once;

// n must be 1 to 31: for n = 0 the shift by 32 is undefined, which is why BuildTables treats k = 0
// apart.
uint32_t Rotl(uint32_t w, int n) { return (w << n) | (w >> (32 - n)); }

// Doubles in AES's finite field: a bit shifted out of the top is folded back with 0x1B, so 0x80
// gives 0x1B and 0x57 gives 0xAE.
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
    // Zero has no inverse and stands for itself. The % 255 matters for i = 1, whose log of 0 would
    // otherwise index pow[255], which is never filled.
    const uint8_t inv = i == 0 ? 0 : pow[(255 - log[i]) % 255];
    uint8_t s = inv;
    // The affine step XORs the inverse with itself rotated left by 1 to 4 bits: for i = 1, 0x01
    // becomes 0x1F, and 0x63 then makes it 0x7C.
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

uint32_t SubWord(uint32_t w) {
  const uint8_t* s = g_tables.sbox;
  return uint32_t(s[w & 0xFF]) | uint32_t(s[(w >> 8) & 0xFF]) << 8 |
         uint32_t(s[(w >> 16) & 0xFF]) << 16 | uint32_t(s[w >> 24]) << 24;
}

// InvMixColumns of one round-key word, for the equivalent inverse cipher.
uint32_t InvMixWord(uint32_t w) {
  // td already contains the inverse S-box, so going through sbox first cancels it and leaves
  // InvMixColumns alone.
  const AesTables& t = g_tables;
  return t.td[0][t.sbox[w & 0xFF]] ^ t.td[1][t.sbox[(w >> 8) & 0xFF]] ^
         t.td[2][t.sbox[(w >> 16) & 0xFF]] ^ t.td[3][t.sbox[w >> 24]];
}

// One table round of each output column: column c takes row k from column
// c + k (encryption) or c - k (decryption).
inline uint32_t EncColumn(const AesTables& t, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                          uint32_t key) {
  return t.te[0][a & 0xFF] ^ t.te[1][(b >> 8) & 0xFF] ^ t.te[2][(c >> 16) & 0xFF] ^
         t.te[3][d >> 24] ^ key;
}

inline uint32_t EncLast(const AesTables& t, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                        uint32_t key) {
  return (uint32_t(t.sbox[a & 0xFF]) | uint32_t(t.sbox[(b >> 8) & 0xFF]) << 8 |
          uint32_t(t.sbox[(c >> 16) & 0xFF]) << 16 | uint32_t(t.sbox[d >> 24]) << 24) ^
         key;
}

inline uint32_t DecColumn(const AesTables& t, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                          uint32_t key) {
  return t.td[0][a & 0xFF] ^ t.td[1][(b >> 8) & 0xFF] ^ t.td[2][(c >> 16) & 0xFF] ^
         t.td[3][d >> 24] ^ key;
}

inline uint32_t DecLast(const AesTables& t, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                        uint32_t key) {
  return (uint32_t(t.inv_sbox[a & 0xFF]) | uint32_t(t.inv_sbox[(b >> 8) & 0xFF]) << 8 |
          uint32_t(t.inv_sbox[(c >> 16) & 0xFF]) << 16 | uint32_t(t.inv_sbox[d >> 24]) << 24) ^
         key;
}

void TableEncrypt(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
  const AesTables& t = g_tables;
  // All four input words are read before any output is written, so in and out may be the same
  // block.
  uint32_t s0 = ReadU32(in) ^ rk[0], s1 = ReadU32(in + 4) ^ rk[1];
  uint32_t s2 = ReadU32(in + 8) ^ rk[2], s3 = ReadU32(in + 12) ^ rk[3];
  for (int r = 1; r < rounds; ++r) {
    rk += 4;
    const uint32_t n0 = EncColumn(t, s0, s1, s2, s3, rk[0]);
    const uint32_t n1 = EncColumn(t, s1, s2, s3, s0, rk[1]);
    const uint32_t n2 = EncColumn(t, s2, s3, s0, s1, rk[2]);
    const uint32_t n3 = EncColumn(t, s3, s0, s1, s2, rk[3]);
    s0 = n0, s1 = n1, s2 = n2, s3 = n3;
  }
  rk += 4;
  WriteU32(out, EncLast(t, s0, s1, s2, s3, rk[0]));
  WriteU32(out + 4, EncLast(t, s1, s2, s3, s0, rk[1]));
  WriteU32(out + 8, EncLast(t, s2, s3, s0, s1, rk[2]));
  WriteU32(out + 12, EncLast(t, s3, s0, s1, s2, rk[3]));
}

void TableDecrypt(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
  const AesTables& t = g_tables;
  uint32_t s0 = ReadU32(in) ^ rk[0], s1 = ReadU32(in + 4) ^ rk[1];
  uint32_t s2 = ReadU32(in + 8) ^ rk[2], s3 = ReadU32(in + 12) ^ rk[3];
  for (int r = 1; r < rounds; ++r) {
    rk += 4;
    // The columns go the other way round from encryption (s0, s3, s2, s1), which undoes ShiftRows.
    const uint32_t n0 = DecColumn(t, s0, s3, s2, s1, rk[0]);
    const uint32_t n1 = DecColumn(t, s1, s0, s3, s2, rk[1]);
    const uint32_t n2 = DecColumn(t, s2, s1, s0, s3, rk[2]);
    const uint32_t n3 = DecColumn(t, s3, s2, s1, s0, rk[3]);
    s0 = n0, s1 = n1, s2 = n2, s3 = n3;
  }
  rk += 4;
  WriteU32(out, DecLast(t, s0, s3, s2, s1, rk[0]));
  WriteU32(out + 4, DecLast(t, s1, s0, s3, s2, rk[1]));
  WriteU32(out + 8, DecLast(t, s2, s1, s0, s3, rk[2]));
  WriteU32(out + 12, DecLast(t, s3, s2, s1, s0, rk[3]));
}

#ifdef AES_CIPHER_HARDWARE
// The round-key words hold each column's first byte lowest, which on this
// little-endian CPU is the byte order the AES instructions take, and the
// decryption schedule is already the one their inverse rounds expect.
#define AES_CIPHER_TARGET __attribute__((target("sse2,aes")))

// The functions below are compiled for the AES instructions whatever the build's own target, so
// they may run only once this has answered true.
bool CpuHasAes() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("aes") != 0;
  }();
  return has;
}

// Eight blocks at once keep the AES unit busy while each round's result is
// still on its way.
constexpr size_t kLanes = 8;

AES_CIPHER_TARGET void HardwareEncrypt(const uint32_t* rk, int rounds, const uint8_t* in,
                                       uint8_t* out, size_t count) {
  const __m128i* k = reinterpret_cast<const __m128i*>(rk);
  // Each batch is loaded whole before it is stored, which keeps in-place work correct. 19 blocks
  // go as two batches of eight, then three singles in the loop below.
  for (; count >= kLanes; count -= kLanes, in += 16 * kLanes, out += 16 * kLanes) {
    __m128i b[kLanes];
    for (size_t i = 0; i < kLanes; ++i)
      b[i] = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in) + i), k[0]);
    for (int r = 1; r < rounds; ++r) {
      // This load needs a 16-byte aligned address, so rk must be aligned as enc_ and dec_ are.
      const __m128i key = _mm_load_si128(k + r);
      for (size_t i = 0; i < kLanes; ++i) b[i] = _mm_aesenc_si128(b[i], key);
    }
    for (size_t i = 0; i < kLanes; ++i)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out) + i, _mm_aesenclast_si128(b[i], k[rounds]));
  }
  for (; count > 0; --count, in += 16, out += 16) {
    __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), k[0]);
    for (int r = 1; r < rounds; ++r) b = _mm_aesenc_si128(b, _mm_load_si128(k + r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_aesenclast_si128(b, k[rounds]));
  }
}

AES_CIPHER_TARGET void HardwareDecrypt(const uint32_t* rk, int rounds, const uint8_t* in,
                                       uint8_t* out, size_t count) {
  const __m128i* k = reinterpret_cast<const __m128i*>(rk);
  for (; count >= kLanes; count -= kLanes, in += 16 * kLanes, out += 16 * kLanes) {
    __m128i b[kLanes];
    for (size_t i = 0; i < kLanes; ++i)
      b[i] = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in) + i), k[0]);
    // The aesdec rounds expect middle keys that have been through InvMixColumns, so rk must be
    // dec_, not enc_.
    for (int r = 1; r < rounds; ++r) {
      const __m128i key = _mm_load_si128(k + r);
      for (size_t i = 0; i < kLanes; ++i) b[i] = _mm_aesdec_si128(b[i], key);
    }
    for (size_t i = 0; i < kLanes; ++i)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out) + i, _mm_aesdeclast_si128(b[i], k[rounds]));
  }
  for (; count > 0; --count, in += 16, out += 16) {
    __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), k[0]);
    for (int r = 1; r < rounds; ++r) b = _mm_aesdec_si128(b, _mm_load_si128(k + r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_aesdeclast_si128(b, k[rounds]));
  }
}
#endif

}  // namespace

bool CAesCipher::KeyFits(const uint8_t* key, int key_bits) {
  if (!key || key_bits <= 0) return false;
  // Rounds up to whole 32-bit words: 100 bits count as 4 words, so 16 key bytes are read.
  const int nk = (key_bits + 31) / 32;
  return nk == 4 || nk == 6 || nk == 8;
}

bool CAesCipher::SetKey(const uint8_t* key, int key_bits) {
  // Cleared first, so a refused key leaves HasKey() false instead of keeping the old schedule in
  // use.
  rounds_ = 0;
  hardware_ = false;
  if (!KeyFits(key, key_bits)) return false;
  const int nk = (key_bits + 31) / 32;
  std::call_once(g_tables_once, BuildTables);

  // 4, 6 or 8 key words give 10, 12 or 14 rounds, so total is 44, 52 or 60 words; 60 is the size
  // of enc_ and dec_.
  const int rounds = nk + 6;
  const int total = 4 * (rounds + 1);
  for (int i = 0; i < nk; ++i) enc_[i] = ReadU32(key + 4 * i);
  for (int i = nk; i < total; ++i) {
    uint32_t temp = enc_[i - 1];
    // With the first byte lowest, a left rotation by 24 is RotWord, and the round constant goes
    // into the low byte. For 4 key words i / nk - 1 runs from 0 to 9, the whole of rcon. 8-word
    // keys get an extra SubWord halfway through each group.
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
      // The first and last keys stay unmixed because no InvMixColumns step lies between them and
      // the block's ends.
      dec_[4 * r + c] = (r == 0 || r == rounds) ? w : InvMixWord(w);
    }
  }
  rounds_ = rounds;
#ifdef AES_CIPHER_HARDWARE
  hardware_ = allow_hardware_ && CpuHasAes();
#endif
  return true;
}

void CAesCipher::EncryptBlock(const uint8_t in[16], uint8_t out[16]) const {
  EncryptBlocks(in, out, 1);
}

void CAesCipher::DecryptBlock(const uint8_t in[16], uint8_t out[16]) const {
  DecryptBlocks(in, out, 1);
}

void CAesCipher::EncryptBlocks(const uint8_t* in, uint8_t* out, size_t count) const {
#ifdef AES_CIPHER_HARDWARE
  if (hardware_) return HardwareEncrypt(enc_, rounds_, in, out, count);
#endif
  for (size_t i = 0; i < count; ++i) TableEncrypt(enc_, rounds_, in + 16 * i, out + 16 * i);
}

void CAesCipher::DecryptBlocks(const uint8_t* in, uint8_t* out, size_t count) const {
#ifdef AES_CIPHER_HARDWARE
  if (hardware_) return HardwareDecrypt(dec_, rounds_, in, out, count);
#endif
  for (size_t i = 0; i < count; ++i) TableDecrypt(dec_, rounds_, in + 16 * i, out + 16 * i);
}
