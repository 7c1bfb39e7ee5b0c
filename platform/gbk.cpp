/*
 * Converts between GBK and Unicode through tables that are built once with iconv and only read
 * afterwards. Going out of GBK, for_each_char splits the text with char_size and looks each
 * character up with decode; coming in, next_utf8 reads one code point and the encode table gives
 * its GBK code. Malformed input never stops a conversion: it advances by one byte and yields a
 * substitute.
 */
#include "platform/gbk.h"

#include <iconv.h>

#include <array>
#include <memory>

namespace plat::gbk {
namespace {

constexpr char32_t kNoForm = 0xFFFD;
constexpr int kLeads = 0xFE - 0x81 + 1;
constexpr int kTrails = 0xFE - 0x40 + 1;  // 0x7F is never a trail; its slot stays empty

struct Tables {
  std::array<char32_t, 256> single{};
  std::array<char32_t, kLeads * kTrails> pair{};  // [lead - 0x81][trail - 0x40]
  std::array<uint16_t, 0x10000> encode{};         // BMP -> GBK; 0 = none (but U+0000)
};

// Succeeds only when iconv consumes all the input and writes exactly four bytes, one UTF-32 unit;
// any other outcome counts as no form.
char32_t convert_one(iconv_t cd, const unsigned char* bytes, size_t count) {
  char in[2] = {char(bytes[0]), count > 1 ? char(bytes[1]) : '\0'};
  unsigned char out[8] = {};
  char* inp = in;
  char* outp = reinterpret_cast<char*>(out);
  size_t in_left = count;
  size_t out_left = sizeof out;
  // Resets the descriptor, so a sequence that failed before cannot affect this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inp, &in_left, &outp, &out_left) == size_t(-1) || in_left != 0 ||
      out_left != sizeof out - 4) {
    return kNoForm;
  }
  return char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 |
         char32_t(out[3]) << 24;
}

std::unique_ptr<Tables> build_tables() {
  auto t = std::make_unique<Tables>();
  t->single.fill(kNoForm);
  t->pair.fill(kNoForm);
  // Filled without iconv, so ASCII still converts when iconv_open fails.
  for (int b = 0; b < 0x80; ++b) t->single[b] = char32_t(b);
  // A BOM-less form, so each call yields exactly one code point.
  iconv_t cd = iconv_open("UTF-32LE", "GBK");
  if (cd == iconv_t(-1)) return t;  // ASCII only: everything else has no form
  const unsigned char euro = 0x80;
  t->single[0x80] = convert_one(cd, &euro, 1);
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (!is_trail(uint8_t(trail))) continue;
      const unsigned char bytes[2] = {uint8_t(lead), uint8_t(trail)};
      t->pair[(lead - 0x81) * kTrails + (trail - 0x40)] = convert_one(cd, bytes, 2);
    }
  }
  iconv_close(cd);

  // The reverse table; where two codes share a character the first one wins.
  for (int b = 0; b < 0x100; ++b) {
    const char32_t u = t->single[b];
    // Single bytes are entered before pairs, so a character with both forms gets the shorter one.
    if (u != kNoForm && u < 0x10000 && (t->encode[u] == 0 && u != 0)) t->encode[u] = uint16_t(b);
  }
  for (int i = 0; i < kLeads * kTrails; ++i) {
    const char32_t u = t->pair[i];
    if (u == kNoForm || u >= 0x10000 || t->encode[u] != 0 || u == 0) continue;
    // Undoes the index formula: for i = 16379, 16379 / 191 = 85 and the remainder is 144, giving
    // lead 0xD6, trail 0xD0 and code 0xD6D0.
    t->encode[u] = uint16_t((0x81 + i / kTrails) << 8 | (0x40 + i % kTrails));
  }
  return t;
}

const Tables& tables() {
  static const std::unique_ptr<Tables> t = build_tables();
  return *t;
}

// U+4E2D takes the three-byte branch and becomes E4 B8 AD. The caller must pass no value above
// U+10FFFF; there is no check here.
void append_utf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | u >> 6);
    out += char(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += char(0xE0 | u >> 12);
    out += char(0x80 | (u >> 6 & 0x3F));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xF0 | u >> 18);
    out += char(0x80 | (u >> 12 & 0x3F));
    out += char(0x80 | (u >> 6 & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

// The code point at utf8[pos] and its length; kNoForm with length 1 for a
// byte that does not start a well-formed sequence.
char32_t next_utf8(std::string_view s, size_t pos, size_t& length) {
  const uint8_t b = uint8_t(s[pos]);
  length = 1;
  if (b < 0x80) return b;
  size_t n;
  char32_t u;
  char32_t min;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2, u = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, u = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, u = b & 0x07, min = 0x10000;
  } else {
    return kNoForm;
  }
  // A sequence cut off by the end of the text fails with length 1, so E4 B8 at the end yields two
  // substitutes, one per byte.
  if (pos + n > s.size()) return kNoForm;
  for (size_t i = 1; i < n; ++i) {
    const uint8_t c = uint8_t(s[pos + i]);
    if ((c & 0xC0) != 0x80) return kNoForm;
    u = u << 6 | (c & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 gives 0, below the minimum 0x800), surrogates and values past
  // the Unicode range.
  if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return kNoForm;
  length = n;
  return u;
}

template <typename Emit>
void for_each_char(std::string_view gbk, Emit emit) {
  for (size_t i = 0; i < gbk.size();) {
    const size_t n = char_size(gbk, i);
    const uint8_t lead = uint8_t(gbk[i]);
    emit(n == 2 ? decode(uint16_t(lead << 8 | uint8_t(gbk[i + 1]))) : decode(lead));
    i += n;
  }
}

}  // namespace

bool is_lead(uint8_t b) { return b >= 0x81 && b <= 0xFE; }
bool is_trail(uint8_t b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

size_t char_size(std::string_view s, size_t pos) {
  if (pos >= s.size()) return 0;
  if (is_lead(uint8_t(s[pos])) && pos + 1 < s.size() && is_trail(uint8_t(s[pos + 1]))) return 2;
  return 1;
}

// Walks from the start because a byte such as 0xD0 can be a lead or a trail, which only the bytes
// before it decide. For D6 D0 41, a limit of 1 gives 0 and a limit of 2 gives 2.
size_t cut(std::string_view s, size_t max_bytes) {
  size_t pos = 0;
  while (pos < s.size()) {
    const size_t next = pos + char_size(s, pos);
    if (next > max_bytes) break;
    pos = next;
  }
  return pos;
}

char32_t decode(uint16_t code) {
  const Tables& t = tables();
  if (code < 0x100) return t.single[code];
  const int lead = code >> 8;
  const int trail = code & 0xFF;
  // Keeps the index inside the pair table; without it a code such as 0x8130 would land outside its
  // row.
  if (!is_lead(uint8_t(lead)) || !is_trail(uint8_t(trail))) return kNoForm;
  return t.pair[(lead - 0x81) * kTrails + (trail - 0x40)];
}

std::string to_utf8(std::string_view gbk) {
  std::string out;
  // Two GBK bytes usually become three in UTF-8; this is only a hint, and the string grows if more
  // are needed.
  out.reserve(gbk.size() * 3 / 2);
  for_each_char(gbk, [&](char32_t u) { append_utf8(out, u); });
  return out;
}

std::u32string to_utf32(std::string_view gbk) {
  std::u32string out;
  out.reserve(gbk.size());
  for_each_char(gbk, [&](char32_t u) { out += u; });
  return out;
}

std::string from_utf8(std::string_view utf8, char replacement) {
  const Tables& t = tables();
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    size_t n = 1;
    const char32_t u = next_utf8(utf8, i, n);
    i += n;
    const uint16_t code = u < 0x10000 ? t.encode[u] : 0;
    // Tested before code, since an encode entry of 0 also means no form. Malformed bytes arrive as
    // U+FFFD, whose entry stays 0, so they end up as the replacement.
    if (u == 0) {
      out += '\0';
    } else if (code == 0) {
      out += replacement;
    } else if (code < 0x100) {
      out += char(code);
    } else {
      out += char(code >> 8);
      out += char(code & 0xFF);
    }
  }
  return out;
}

void load_tables() { tables(); }

bool starts_with_ascii_nocase(std::string_view s, std::string_view lower_prefix) {
  if (s.size() < lower_prefix.size()) return false;
  for (size_t i = 0; i < lower_prefix.size(); ++i) {
    char c = s[i];
    // Lowered by hand, so the locale plays no part and bytes from 0x80 up are compared unchanged.
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != lower_prefix[i]) return false;
  }
  return true;
}

}  // namespace plat::gbk
