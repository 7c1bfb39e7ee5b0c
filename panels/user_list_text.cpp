/*
 * Runs TruncateWithEllipsis on a NUL-ended copy of the text, into a zeroed buffer of `n` bytes.
 */
#include "panels/user_list_text.h"

#include <vector>

#include "shell/truncate_with_ellipsis.h"

std::string CutWithDots(std::string_view text, int n) {
  if (n <= 0) return {};
  const std::string source(text);
  std::vector<char> out(size_t(n), '\0');
  TruncateWithEllipsis(source.c_str(), out.data(), n);
  return std::string(out.data());
}
