// Cuts a GBK text to a byte width for a narrow column (the user list's
// names): a text that fits is copied, a longer one is cut on a character
// boundary and marked with "..".  Below it, the one way a player's name is
// fitted to its box wherever it is drawn: seat plates, the result board,
// menus, lists.
#pragma once

// Writes at most `n` bytes to `destination` and always ends them with a NUL
// within those `n` (nothing at all when `n` is 0 or less).  A source shorter
// than `n` is copied whole.  Otherwise, for `n` of 4 or more, the result is
// `n` bytes: the source's first characters, then "..", or ".", when a
// double-byte character takes bytes n - 4 and n - 3, and the NUL last; for
// `n` 3 and a source longer than 4 bytes, ".." and the NUL; for `n` 1 or 2,
// or 3 with a source of 3 or 4 bytes, the first n - 1 bytes cut back to a
// character boundary.
void TruncateWithEllipsis(const char* source, char* destination, int n);

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class CCanvasObject;

// The text as it fits `width` pixels, measured by `measure`: whole when it
// fits, else the longest cut of TruncateWithEllipsis (ending in "..") that
// fits; empty when not even the dots fit.
std::string FitWithEllipsis(std::string_view text, int64_t width,
                            const std::function<int64_t(const char*)>& measure);
// The same measured in the canvas's current font.
std::string FitWithEllipsis(const CCanvasObject& canvas, std::string_view text, int64_t width);

// ---- a name in its box ----

// The columns a name may take on its canvas (right exclusive) and the row
// of its top.  With `centre` the name is centred on that column as far as
// the box allows; without it the name starts at the box's left.
struct NameBox {
  int32_t left = 0, right = 0;
  int32_t top = 0;
  std::optional<int32_t> centre;
};

// Where a name stands in its box: its text (whole, or cut on a character
// boundary and ended with "..", as FitWithEllipsis gives it) and the
// columns it takes (right exclusive; left == right for nothing).
struct PlacedName {
  std::string text;
  int32_t left = 0, right = 0;
};

// Measured in the canvas's current font as the plain path draws it: every
// byte shows as written, so a name that looks like markup is measured as
// it shows.  The name ends at its first NUL.
PlacedName PlaceName(const CCanvasObject& canvas, std::string_view name, const NameBox& box);
// Draws it there through the plain path, so that no tag in the name changes
// what is drawn; answers where it went.
PlacedName DrawName(CCanvasObject& canvas, std::string_view name, const NameBox& box);
