// Texts cut to a byte width with "..": ASCII and double-byte characters on
// either side of the last places (n - 4 and n - 3), texts as long as the
// width, and widths from 0 to 5.  Texts fitted to a width in pixels, and
// names placed in their boxes.
#include "shell/truncate_with_ellipsis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/canvas_object.h"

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

// A font whose double-byte characters are 14 pixels wide and the others 7.
int64_t Measure(const char* text) {
  int64_t w = 0;
  for (size_t i = 0; text[i];) {
    const bool wide = static_cast<unsigned char>(text[i]) >= 0x81 && text[i + 1];
    w += wide ? 14 : 7;
    i += wide ? 2 : 1;
  }
  return w;
}

TEST(FitWithEllipsisTest, TheLongestCutThatFitsAlwaysEndsInTwoDots) {
  const struct {
    const char* name;
    std::string_view text;
    int64_t width;
    std::string expected;
  } cases[] = {
      {"fits whole", "abc", 21, "abc"},
      {"fits whole to the pixel", "啊啊", 28, "啊啊"},
      {"a pixel short of the next cut", "abcdef", 34, "ab.."},
      // "啊啊啊." (49 pixels) is the byte rule's cut for 8 bytes: one dot.
      {"never a single dot", "啊啊啊啊", 49, "啊啊.."},
      {"only the dots", "abcdef", 14, ".."},
      {"not even the dots", "abcdef", 13, ""},
      {"nothing at all", "abc", 0, ""},
      {"the text ends at its NUL", std::string_view("ab\0cdef", 6), 14, "ab"},
      {"tags measured as they show", "<c=255>x", 56, "<c=255>x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitWithEllipsis(c.text, c.width, Measure), c.expected);
  }
}

// On a canvas in 宋体 14 (double-byte characters 14 wide, others 7).
TEST(PlaceNameTest, ANameStartsAtItsBoxOrCentresAsFarAsTheBoxAllows) {
  CCanvasObject canvas;
  canvas.SetFont(14, 400, "宋体");
  const struct {
    const char* name;
    const char* text;
    NameBox box;
    PlacedName expected;
  } cases[] = {
      {"from the left", "Bob", {10, 100, 0, std::nullopt}, {"Bob", 10, 31}},
      {"centred", "Bob", {10, 100, 0, 50}, {"Bob", 40, 61}},
      {"pushed right of the box's left", "Bob", {45, 100, 0, 50}, {"Bob", 45, 66}},
      {"pushed left of the box's right", "Bob", {10, 60, 0, 55}, {"Bob", 39, 60}},
      {"cut to the box", "长长长长长长长长", {80, 168, 0, 88}, {"长长长长长..", 80, 164}},
      {"a box turned inside out", "Bob", {50, 40, 0, 45}, {"", 50, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PlacedName got = PlaceName(canvas, c.text, c.box);
    EXPECT_EQ(got.text, c.expected.text);
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.right, c.expected.right);
  }
}

}  // namespace truncate_with_ellipsis_test
