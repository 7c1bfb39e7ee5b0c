// Texts cut to a byte width with "..": ASCII and double-byte characters on
// either side of the last places (n - 4 and n - 3), texts as long as the
// width, and widths from 0 to 5.
#include "shell/truncate_with_ellipsis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace truncate_with_ellipsis_test {

struct CutCase {
  const char* name;
  const char* source;
  int n;
  std::string expected;  // the bytes up to and with the NUL; "" with n 0: untouched
};

TEST(TruncateWithEllipsisTest, Cases) {
  // 啊 is B0 A1 in GBK; the literals are GBK in the build.
  const CutCase cases[] = {
      {"width 0 writes nothing", "abc", 0, ""},
      {"width -1 writes nothing", "abc", -1, ""},
      {"width 1 keeps only the NUL", "abc", 1, std::string("\0", 1)},
      {"width 2, longer", "abc", 2, std::string("a\0", 2)},
      {"width 3, as long", "abc", 3, std::string("ab\0", 3)},
      {"width 3, four bytes", "abcd", 3, std::string("ab\0", 3)},
      {"width 3, longer than 4", "abcdef", 3, std::string("..\0", 3)},
      {"width 3, a character first", "啊bcdef", 3, std::string("..\0", 3)},
      {"width 2 does not split a character", "啊c", 2, std::string("\0", 1)},
      {"width 3 keeps a whole character", "啊c", 3, std::string("啊\0", 3)},
      {"width 4, as long", "abcd", 4, std::string("a..\0", 4)},
      {"width 4, a character at n - 4", "啊bc", 4, std::string("啊.\0", 4)},
      {"width 5, shorter", "abc", 5, std::string("abc\0", 4)},
      {"width 5, as long", "abcde", 5, std::string("ab..\0", 5)},
      {"a character ends at n - 3", "啊bcdef", 5, std::string("啊..\0", 5)},
      {"a character starts at n - 4", "a啊cdef", 5, std::string("a啊.\0", 5)},
      {"ASCII at n - 4 after a character", "啊bcdefg", 7, std::string("啊bc..\0", 7)},
      {"a character ends at n - 3 after another", "啊啊bcdef", 7, std::string("啊啊..\0", 7)},
      {"twelve ASCII bytes in ten", "abcdefghijkl", 10, std::string("abcdefg..\0", 10)},
      {"empty", "", 3, std::string("\0", 1)},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    char out[32];
    std::memset(out, 'X', sizeof out);
    TruncateWithEllipsis(c.source, out, c.n);
    if (c.expected.empty()) {
      EXPECT_EQ(out[0], 'X');
      continue;
    }
    EXPECT_EQ(std::string(out, c.expected.size()), c.expected);
    // Nothing past the width is touched, and the NUL lies within it.
    EXPECT_LE(c.expected.size(), size_t(c.n));
    for (size_t i = size_t(c.n); i < sizeof out; ++i) EXPECT_EQ(out[i], 'X') << i;
  }
}

}  // namespace truncate_with_ellipsis_test
