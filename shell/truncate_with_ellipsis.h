// Cuts a GBK text to a byte width for a narrow column (the user list's
// names): a text that fits is copied, a longer one is cut on a character
// boundary and marked with "..".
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
