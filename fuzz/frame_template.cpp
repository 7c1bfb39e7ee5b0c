// Frame templates from skin packs: a picture of any size and pixel kind
// (32-bit, palette with a transparent index, palette with an alpha plane),
// any frame rectangle and any alpha mask, cut into nine slices and laid out
// for any centre size.  The slices always stay inside the picture and tile
// the template; the frame is exactly the centre plus the borders; nothing is
// read outside the pixels or the palette (the sanitizers watch exact-size
// copies).
//
// Input: kind, width, height, transparent index, frame x, y (int8), frame
// width, height (int16), centre width, height, then the pixels (as many as
// given, short or long).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/game_core.h"
#include "engine/core/object_module.h"
#include "engine/widgets/framed_panel.h"
#include "platform/glyph_source.h"

namespace {

constexpr size_t kHeader = 12;

bool Inside(const RECT& r, const RECT& outer) {
  return r.left <= r.right && r.top <= r.bottom && r.left >= outer.left &&
         r.right <= outer.right && r.top >= outer.top && r.bottom <= outer.bottom;
}

void Check(const RECT s[FRAME_RECT_COUNT], const ImageRecord& image) {
  const RECT& whole = s[FRAME_WHOLE];
  if (IsRectEmpty(whole)) {
    for (int i = 0; i < FRAME_RECT_COUNT; ++i)
      if (!(s[i] == RECT{})) std::abort();
    return;
  }
  if (!Inside(whole, RECT{0, 0, image.width, image.height})) std::abort();
  const RECT& c = s[FRAME_CENTRE];
  if (!Inside(c, whole)) std::abort();
  const RECT expected[FRAME_RECT_COUNT] = {
      whole,
      {whole.left, whole.top, c.left, c.top},
      {c.left, whole.top, c.right, c.top},
      {c.right, whole.top, whole.right, c.top},
      {whole.left, c.top, c.left, c.bottom},
      c,
      {c.right, c.top, whole.right, c.bottom},
      {whole.left, c.bottom, c.left, whole.bottom},
      {c.left, c.bottom, c.right, whole.bottom},
      {c.right, c.bottom, whole.right, whole.bottom}};
  for (int i = 0; i < FRAME_RECT_COUNT; ++i)
    if (!(s[i] == expected[i])) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader) return 0;
  static GameCore* core = [] {
    plat::use_box_glyphs_for_test();
    auto* c = new GameCore;
    c->LoadModule(new CObjectModule, 1, 0);
    return c;
  }();
  auto* objects = dynamic_cast<CObjectModule*>(core->GetModule(1002));
  if (!objects) std::abort();

  const uint8_t kind = data[0] % 3;
  int16_t frame_w, frame_h;
  std::memcpy(&frame_w, data + 6, 2);
  std::memcpy(&frame_h, data + 8, 2);
  // Exact-size copies: any read past them is caught.
  const std::vector<uint8_t> pixels(data + kHeader, data + size);
  std::vector<uint8_t> palette(16 * 3, 0x40);
  ImageRecord image;
  image.serial = 1;
  image.width = data[1];
  image.height = data[2];
  image.frames = 1;
  image.frames_per_row = 1;
  image.flags = kind == 0 ? IMAGE_FLAG_ALPHA
                          : IMAGE_FLAG_PALETTE | (kind == 2 ? IMAGE_FLAG_ALPHA : 0);
  image.transparent = data[3];
  image.pixels = pixels.empty() ? nullptr : const_cast<uint8_t*>(pixels.data());
  image.size = uint32_t(pixels.size());
  image.palette = palette.data();
  image.palette_count = 16;

  ImageFrameRecord frame;
  frame.serial = 1;
  frame.image = &image;
  frame.source_x = int8_t(data[4]);
  frame.source_y = int8_t(data[5]);
  frame.width = frame_w;
  frame.height = frame_h;
  frame.tint = ENGINE_EMPTY_COLOUR;

  RECT slices[FRAME_RECT_COUNT];
  FindTemplateSlices(frame, slices);
  Check(slices, image);

  // The panel cuts the same slices and sizes its frame from them.
  auto* panel = new CFramedPanel;
  objects->AddObject(panel, nullptr);
  const int32_t w = data[10], h = data[11];
  panel->Create(&frame, (size & 1) ? 0x336699 : ENGINE_EMPTY_COLOUR, w, h);
  const int32_t left = slices[FRAME_LEFT].right - slices[FRAME_LEFT].left;
  const int32_t right = slices[FRAME_RIGHT].right - slices[FRAME_RIGHT].left;
  const int32_t top = slices[FRAME_TOP].bottom - slices[FRAME_TOP].top;
  const int32_t bottom = slices[FRAME_BOTTOM].bottom - slices[FRAME_BOTTOM].top;
  if (!(panel->GetDestRect(FRAME_WHOLE) == RECT{0, 0, w + left + right, h + top + bottom}))
    std::abort();
  CCanvasObject* canvas = panel->GetFrameCanvas();
  if (!canvas || canvas->GetPixelWidth() != w + left + right ||
      canvas->GetPixelHeight() != h + top + bottom)
    std::abort();
  // A template change keeps the centre's size.
  panel->SetTemplate(nullptr);
  if (!(panel->GetDestRect(FRAME_WHOLE) == RECT{0, 0, w, h})) std::abort();
  objects->RemoveObject(panel->GetId());
  return 0;
}
