// FitTextToBox: the size, spacing and start point that make a caption fill a
// box, on one line or (Chinese captions) two.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/render/text_renderer.h"
#include "platform/gbk.h"

namespace {

struct Counts {
  int64_t single = 0;  // a
  int64_t dual = 0;    // b
  bool first_dual = false;
};

Counts CountCharacters(const char* caption, size_t n) {
  Counts k;
  const std::string_view s(caption, n);
  for (size_t i = 0; i < n;) {
    const size_t bytes = plat::gbk::char_size(s, i);
    if (i == 0) k.first_dual = bytes == 2;
    (bytes == 2 ? k.dual : k.single) += 1;
    i += bytes;
  }
  return k;
}

// Ends the caption (at least 3 bytes) in "..", 1 or 2 bytes shorter than it
// was.  The cut walks characters: counting high bytes among the last few, as
// a byte scan would, splits characters whose trail byte is below 0x80.
size_t ShortenWithDots(char* caption, size_t n) {
  // With n = 10 the cut falls at 7, or at 6 when a two-byte character takes bytes 6 and 7; the new
  // end still lies inside the old text.
  const size_t keep = plat::gbk::cut(std::string_view(caption, n), n - 3);
  caption[keep] = '.';
  caption[keep + 1] = '.';
  caption[keep + 2] = 0;
  return keep + 2;
}

int32_t Clamp(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

TextOrigin FitTextToBox(int32_t box_w, int32_t box_h, char* caption, TextStyle* style,
                        int32_t pad_x, int32_t pad_y, int32_t fixed_size) {
  TextOrigin origin;
  if (!caption || !style) return origin;
  size_t n = std::strlen(caption);
  if (n == 0) return origin;
  const int64_t w = box_w, h = box_h;
  const bool has_pad_x = pad_x > 0, has_pad_y = pad_y > 0, fixed = fixed_size > 0;
  bool shortened = false;

  for (;;) {
    int64_t px = has_pad_x ? pad_x : 0, py = has_pad_y ? pad_y : 0;
    int64_t nn = int64_t(n);
    // A byte is half the size wide. Without a given pad, s / 2 stays free on each side, as if the
    // text had two more bytes: w = 200 and n = 8 give s = 40, so 160 of text and 20 on each side.
    int64_t s = has_pad_x ? 2 * (w - 2 * px) / nn : 2 * w / (nn + 2);
    const int64_t t = has_pad_y ? h - 2 * py : h * 2 / 3;
    s = std::min(s, t);
    if (!has_pad_x) px = s / 2;
    if (!has_pad_y) py = s / 4;
    int64_t size = fixed ? fixed_size : s;
    size = size / 2 * 2;
    const int64_t minimum = std::max<int64_t>(12, std::min(h, w) / 5);

    if (fixed) {
      // A fixed size cannot shrink, so the text does, and n falls on each pass: over 4 bytes to a
      // dotted text, at 3 or 4 to the first character, and below that to an empty caption and the
      // default origin.
      while ((w - 2 * px) - size * int64_t(n) / 2 < 0) {
        if (n < 3) {
          caption[0] = 0;
          return origin;
        }
        if (n <= 4) {
          n = plat::gbk::char_size(std::string_view(caption, n), 0);
          caption[n] = 0;
        } else {
          n = ShortenWithDots(caption, n);
          shortened = true;
        }
      }
      nn = int64_t(n);
    }

    Counts k = CountCharacters(caption, n);
    const bool all_dual = k.single == 0;
    const bool has_single = k.single > 0;
    (k.first_dual ? k.dual : k.single) -= 1;
    int64_t a = k.single, b = k.dual;
    int64_t x = std::max(px, (w - size * nn / 2) / (a + 2 + 2 * b));
    int64_t y = (h - size) / 2;
    int64_t pitch = 0;
    if ((nn > 2 || (nn > 1 && has_single)) && a + 2 * b > 0)
      pitch = ((w - 2 * x) - size * nn / 2) / (a + 2 * b);
    int64_t rowspace = 0;
    // The pitch was rounded, so x is taken again to split what is left evenly.
    x = ((w - pitch * (a + 2 * b)) - size * nn / 2) / 2;

    // Two lines for a Chinese caption of an even count of characters.
    if (all_dual && nn % 4 == 0 && !shortened && !fixed) {
      // Each line holds nn / 2 bytes. With w = 100, h = 90, nn = 8 and no pads, one line gives 20
      // and two give min(33, 30) = 30, so two lines are taken.
      int64_t s2 = has_pad_x ? 4 * (w - 2 * px) / nn : 2 * w / (nn / 2 + 2);
      const int64_t t2 = has_pad_y ? (h - 2 * py) / 2 : h / 3;
      s2 = std::min(s2, t2);
      if (!has_pad_x) px = s2 / 2;
      if (!has_pad_y) py = s2 / 2;
      if (size <= s2) {
        size = s2 / 2 * 2;
        a = a == 0 ? 2 * b - 2 : a - 1;
        x = std::max(px, (w - size * nn / 4) / (a / 2 + 2));
        y = std::max<int64_t>(has_pad_y ? pad_y : 0, (h - 2 * size) / 3);
        pitch = (nn < 5 || a / 2 <= 0) ? 0 : ((w - 2 * x) - size * nn / 4) / (a / 2);
        rowspace = h - 2 * y - 2 * size;
        x = ((w - pitch * (a / 2)) - size * nn / 4) / 2;
      }
    }

    // A shorter text may allow a larger size, so the fit starts over. At 4 bytes or fewer a size
    // under the minimum is accepted.
    if (size < minimum && n > 4 && !fixed) {
      n = ShortenWithDots(caption, n);
      shortened = true;
      continue;
    }
    style->size = Clamp(size);
    style->pitch = Clamp(pitch);
    style->rowspace = Clamp(rowspace);
    style->left_margin = Clamp(x);
    origin.x = Clamp(x);
    origin.y = Clamp(y);
    return origin;
  }
}
