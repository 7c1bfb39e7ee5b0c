// Words of what the local server reads: the fixed 32-bit words of a message
// body, and the blank-separated words of its own text files (the table
// description, the safe-box store).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/packet_records.h"

namespace game_server {

// The 32-bit word `index` of a message body (least significant byte first).
inline int32_t Word(const uint8_t* body, size_t index) {
  return int32_t(ReadU32(body + index * 4));
}

// `s` without the blanks, tabs and carriage returns at either end.
inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Takes the next blank-separated word off the front of `s`.
inline std::string_view NextWord(std::string_view& s) {
  s = Trim(s);
  size_t n = 0;
  while (n < s.size() && s[n] != ' ' && s[n] != '\t') ++n;
  const std::string_view w = s.substr(0, n);
  s.remove_prefix(n);
  return w;
}

}  // namespace game_server
