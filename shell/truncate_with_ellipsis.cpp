#include "shell/truncate_with_ellipsis.h"

#include <algorithm>
#include <cstring>

#include "engine/core/canvas_object.h"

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

std::string FitWithEllipsis(std::string_view text, int64_t width,
                            const std::function<int64_t(const char*)>& measure) {
  const std::string whole(text.substr(0, std::min(text.find('\0'), text.size())));
  if (measure(whole.c_str()) <= width) return whole;
  std::string cut(whole.size() + 1, '\0');
  for (int n = int(whole.size()); n >= 3; --n) {
    TruncateWithEllipsis(whole.c_str(), cut.data(), n);
    // Where a double-byte character takes the bytes before the NUL's, the
    // byte rule leaves room for one dot: that cut is passed over for the
    // next, which ends in both.
    const std::string_view got(cut.c_str());
    if (got.size() < 2 || got.substr(got.size() - 2) != "..") continue;
    if (measure(cut.c_str()) <= width) return std::string(got);
  }
  return {};
}

std::string FitWithEllipsis(const CCanvasObject& canvas, std::string_view text, int64_t width) {
  return FitWithEllipsis(text, width,
                         [&canvas](const char* t) { return canvas.EstimateTextWidth(t); });
}

PlacedName PlaceName(const CCanvasObject& canvas, std::string_view name, const NameBox& box) {
  PlacedName placed;
  const int64_t room = std::max<int64_t>(0, int64_t(box.right) - box.left);
  placed.text = FitWithEllipsis(canvas, name, room);
  const int64_t width = std::min(canvas.EstimateTextWidth(placed.text.c_str()), room);
  int64_t left = box.left;
  // A box turned inside out holds nothing, at its left.
  if (box.centre)
    left = std::clamp<int64_t>(int64_t(*box.centre) - width / 2, box.left,
                               std::max<int64_t>(box.left, int64_t(box.right) - width));
  placed.left = int32_t(left);
  placed.right = int32_t(left + width);
  return placed;
}

PlacedName DrawName(CCanvasObject& canvas, std::string_view name, const NameBox& box) {
  PlacedName placed = PlaceName(canvas, name, box);
  if (!placed.text.empty()) canvas.DrawPlainText(placed.left, box.top, placed.text.c_str());
  return placed;
}
