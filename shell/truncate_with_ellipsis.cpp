#include "shell/truncate_with_ellipsis.h"

#include <cstring>

#include "platform/gbk.h"

void TruncateWithEllipsis(const char* source, char* destination, int n) {
  if (n <= 0 || !destination) return;
  if (!source) {
    destination[0] = '\0';
    return;
  }
  const auto* s = reinterpret_cast<const unsigned char*>(source);
  const size_t len = std::strlen(source);
  const size_t width = size_t(n);
  if (len < width) {
    std::memcpy(destination, source, len + 1);
    return;
  }
  // A text of exactly n bytes, or one of at most 4 bytes under a width of
  // at most 3, used to leave the destination without a NUL: both are cut.
  // A longer text under a width of 3 takes the steps below: "..".
  if (n < 3 || (n == 3 && len <= 4)) {
    const size_t keep = plat::gbk::cut(std::string_view(source, len), width - 1);
    std::memcpy(destination, source, keep);
    destination[keep] = '\0';
    return;
  }
  if (n == 3) {  // the walk stops at once, at n - 3
    std::memcpy(destination, "..", 3);
    return;
  }
  size_t i = 0;
  while (i < width - 4) i += s[i] >= 0x81 ? 2 : 1;
  std::memcpy(destination, source, i);
  if (i == width - 4) {
    destination[width - 4] = source[width - 4];
    // A lead byte takes its trail with it, leaving room for one dot.
    destination[width - 3] = s[width - 4] >= 0x81 ? source[width - 3] : '.';
  } else {  // a double-byte character ended at n - 3
    destination[width - 3] = '.';
  }
  destination[width - 2] = '.';
  destination[width - 1] = '\0';
}
