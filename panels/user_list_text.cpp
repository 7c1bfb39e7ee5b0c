#include "panels/user_list_text.h"

#include <vector>

#include "platform/gbk.h"

std::string CutWithDots(std::string_view text, int n) {
  if (n <= 0) return {};
  if (text.size() < size_t(n)) return std::string(text);
  if (n <= 3) return std::string(text.substr(0, plat::gbk::cut(text, size_t(n) - 1)));
  // The first characters before n - 4, then the character at n - 4 when it
  // fits with one dot, then the dots.
  const size_t width = size_t(n);
  size_t i = 0;
  while (i < width - 4) i += uint8_t(text[i]) >= 0x81 ? 2 : 1;
  std::string out(text.substr(0, i));
  if (i == width - 4) {
    out += text[width - 4];
    out += uint8_t(text[width - 4]) >= 0x81 ? text[width - 3] : '.';
  } else {
    out += '.';
  }
  out += '.';
  return out;
}
