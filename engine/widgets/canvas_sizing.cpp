/*
 * Brings a canvas to a size in up to three steps: a resize, then scaling of the old pixels, then a
 * new buffer if either size has an empty side.
 */
#include "engine/widgets/canvas_sizing.h"

#include <algorithm>

#include "engine/core/canvas_object.h"
#include "engine/core/object_module.h"
#include "engine/scene/game_object.h"

void SizeCanvas(CGameObject* owner, CCanvasObject* canvas, int32_t width, int32_t height) {
  if (!canvas) return;
  width = std::clamp(width, 0, 0xFFFF);
  height = std::clamp(height, 0, 0xFFFF);
  canvas->Resize(width, height);
  if (canvas->GetPixelWidth() == width && canvas->GetPixelHeight() == height) return;
  if (width > 0 && height > 0 && canvas->GetPixelWidth() > 0 && canvas->GetPixelHeight() > 0) {
    canvas->ScalePixels(width, height);
    return;
  }
  // Remade: the text format starts afresh, the colours and key are kept.
  CObjectModule* objects = owner ? owner->GetObjectModule() : nullptr;
  // Read before Create and put back if Create changed it. Growing 0x0 to 100x20 comes this way, as
  // scaling needs pixels to start from.
  const uint32_t key = canvas->GetColourKey();
  canvas->Create(width, height, canvas->GetFillColour(),
                 objects ? objects->GetTextRenderer() : nullptr);
  if (key != canvas->GetColourKey()) canvas->SetColourKey(key);
  canvas->Invalidate();
}
