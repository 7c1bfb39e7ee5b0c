// Text and tags from outside (chat, names) laid out and drawn into a small
// buffer with box glyphs, measured, and fitted to a box: the layout always
// ends, stays inside the buffer and leaves a well-formed style behind.
//
// Input: width, height, size, flags (wrap, underline), right margin, then
// the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/text_renderer.h"
#include "platform/glyph_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  static CTextRenderer* renderer = [] {
    plat::use_box_glyphs_for_test();
    return new CTextRenderer;
  }();
  const int32_t width = data[0] % 64, height = data[1] % 64;
  TextStyle style{};
  std::strcpy(style.face, "宋体");
  style.size = int8_t(data[2]);  // negative sizes too
  style.full_advance = style.size;
  style.weight = 400;
  style.wrap = data[3] & 1;
  style.underline = data[3] >> 1 & 1;
  style.pitch = (data[3] >> 2) % 4 - 1;
  style.right_margin = int8_t(data[4]) / 8;
  style.alpha = 255;
  style.colour = 0x123456;
  const std::string text(reinterpret_cast<const char*>(data + 5), size - 5);  // cut at a NUL

  // Red zone either side of the target: the blend must stay inside.
  std::vector<uint8_t> pixels(size_t(width) * height * 4 + 64, 0xA5);
  renderer->RecreateFont(&style);
  renderer->DrawText(pixels.data() + 32, width, height, int8_t(data[0]) / 8, int8_t(data[1]) / 8,
                     text.c_str());
  for (int i = 0; i < 32; ++i)
    if (pixels[i] != 0xA5 || pixels[pixels.size() - 1 - i] != 0xA5) std::abort();

  TextStyle after;
  renderer->GetMetrics(&after);
  if (std::memchr(after.face, 0, sizeof after.face) == nullptr || after.size > kTextMaxSize)
    std::abort();

  renderer->RecreateFont(&style);
  renderer->MeasureText(width, text.c_str());
  renderer->RecreateFont(&style);
  int32_t w = 0, h = 0;
  renderer->MeasureTextSize(0, 0, text.c_str(), &w, &h);

  std::string caption = text.substr(0, 40);
  const size_t before = std::strlen(caption.c_str());
  caption.resize(before);
  FitTextToBox(width * 4, height * 4, caption.data(), &style, data[4] & 3, data[4] >> 2 & 3,
               (data[3] >> 4) * 4);
  if (std::strlen(caption.c_str()) > before) std::abort();
  return 0;
}
