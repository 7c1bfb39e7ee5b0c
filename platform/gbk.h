// The one place where GBK meets Unicode.  The program's text is GBK bytes; it
// is converted only at the edges (glyphs, typed text, clipboard, titles,
// boxes, file names, log files).
//
// A character is one byte below 0x81 (0x80 is the euro sign, 0xFF has no
// form), or a lead byte 0x81..0xFE with the trail byte after it when that is
// a trail (0x40..0x7E, 0x80..0xFE).  A lead byte without a trail is a
// character of its own with no form, so a cut never swallows the next ASCII
// byte.  Conversions are table lookups (filled once through iconv on first
// use), safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat::gbk {

bool is_lead(uint8_t b);   // 0x81..0xFE
bool is_trail(uint8_t b);  // 0x40..0x7E, 0x80..0xFE

// Bytes of the character that starts at s[pos] (1 or 2; 0 at the end).
size_t char_size(std::string_view s, size_t pos);
// The largest character boundary <= max_bytes (and <= s.size()).
size_t cut(std::string_view s, size_t max_bytes);

// A single byte, or lead << 8 | trail; U+FFFD when it has no Unicode form.
char32_t decode(uint16_t code);

// Characters with no form become U+FFFD.
std::string to_utf8(std::string_view gbk);
std::u32string to_utf32(std::string_view gbk);
// Characters with no GBK form, and bytes that are not UTF-8, become
// `replacement`.
std::string from_utf8(std::string_view utf8, char replacement = '?');

// Fills the tables now rather than on first use (start-up).
void load_tables();

// Whether `s` begins with `lower_prefix`, an ASCII text in lower case, with
// ASCII letters of `s` compared case-insensitively. Safe on GBK text: a
// prefix of ASCII bytes never matches the lead byte before a trail byte.
bool starts_with_ascii_nocase(std::string_view s, std::string_view lower_prefix);

}  // namespace plat::gbk
