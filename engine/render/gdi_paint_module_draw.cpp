// The paint module's two ways into the blitter: a draw record into the work
// buffer, and a picture into the background.
#include <cmath>

#include "engine/core/image_holder.h"
#include "engine/render/blitter.h"
#include "engine/render/gdi_paint_module.h"

namespace {

// Whether the frame can be read from the record without leaving its pixels:
// a frame index outside the record or pixels shorter than the frames they
// claim would send the blitter past the end of the buffer.
bool FrameIsUsable(const ImageFrameRecord& f) {
  const ImageRecord* image = f.image;
  if (!image || !image->pixels || image->width == 0 || image->height == 0) return false;
  if (f.frame < 0 || f.frame >= std::max<int32_t>(1, image->frames)) return false;
  if (f.source_x < 0 || f.source_y < 0 || f.width <= 0 || f.height <= 0) return false;
  const uint64_t needed = uint64_t(image->width) * image->height *
                          std::max<uint16_t>(1, image->frames) * ImagePixelSize(*image);
  return needed <= image->size;
}

}  // namespace

void CGdiPaintModule::DrawRecord(::DrawRecord* record, CImageHolder* holder) {
  if (!record || !holder || !target_) return;
  ImageFrameRecord frame;
  holder->GetFrameRecord(&frame);
  if (!FrameIsUsable(frame)) return;
  const ObjectInfo& info = record->info;
  const SurfaceInfo destination{reinterpret_cast<uint8_t*>(target_), view_width_,
                                view_height_, screen_depth_ / 8, ENGINE_EMPTY_COLOUR};
  BlitRequest request{};
  request.angle = info.angle;
  // The record's point is already in window coordinates (the batch builder
  // took the view rect's corner off).  Taking the view centre off again, and
  // adding half the view back, only cancels while the view is centred on the
  // window: a moved view would move every picture twice as far.
  request.x = int32_t(info.x);
  request.y = int32_t(info.y);
  // The scene point places the clip rectangle, which objects keep in scene
  // coordinates: the view rect's corner is the centre less the rounded-up
  // half size (as the object module centres it).
  request.scene_x = request.x + (view_x_ - (view_width_ + 1) / 2);
  request.scene_y = request.y + (view_y_ - (view_height_ + 1) / 2);
  request.width = int32_t(info.width);
  request.height = int32_t(info.height);
  if (info.width > 0 && info.height > 0)
    request.radius = int32_t(std::sqrt((info.width / 2) * (info.width / 2) +
                                       (info.height / 2) * (info.height / 2)));
  request.flags = info.flags;
  request.clip = info.clip;
  request.over_opaque_destination = over_opaque_;
  if (draw_area_) {
    // The batch's rectangle, moved into scene coordinates as the clip is.
    const int32_t ox = request.scene_x - request.x, oy = request.scene_y - request.y;
    const RECT area{draw_area_->left + ox, draw_area_->top + oy, draw_area_->right + ox,
                    draw_area_->bottom + oy};
    request.clip = (request.flags & BLIT_FLAG_CLIP) ? IntersectRect(area, info.clip) : area;
    request.flags |= BLIT_FLAG_CLIP;
    if (IsRectEmpty(request.clip)) return;
  }
  BlitSurface(destination, &request, *frame.image, frame.source_x,
              frame.source_y + frame.frame * frame.image->height, frame.width, frame.height,
              info.alpha, frame.tint);
}

bool CGdiPaintModule::RecordCoversArea(::DrawRecord* record, const RECT& area) {
  CImageHolder* holder = record ? record->image : nullptr;
  if (!holder || !holder->GetImageRecord() || !holder->IsCurrent() || holder->SkipDraw() ||
      holder->IsKnownBlank())
    return false;
  const ObjectInfo& info = record->info;
  if (info.angle != 0.0 || !(info.alpha >= 1.0) ||
      (info.flags & (BLIT_FLAG_INVERT | BLIT_FLAG_OVER_OPAQUE)))
    return false;
  if (info.x != std::floor(info.x) || info.y != std::floor(info.y)) return false;
  ImageFrameRecord frame;
  holder->GetFrameRecord(&frame);
  if (!FrameIsUsable(frame) || double(frame.width) != info.width ||
      double(frame.height) != info.height)
    return false;
  const RECT box = GetObjectBoundRect(info);
  if (area.left < box.left || area.top < box.top || area.right > box.right ||
      area.bottom > box.bottom)
    return false;
  if (info.flags & BLIT_FLAG_CLIP) {
    // The clip is in scene coordinates (see DrawRecord).
    const int32_t ox = view_x_ - (view_width_ + 1) / 2, oy = view_y_ - (view_height_ + 1) / 2;
    if (area.left + ox < info.clip.left || area.top + oy < info.clip.top ||
        area.right + ox > info.clip.right || area.bottom + oy > info.clip.bottom)
      return false;
  }
  return holder->CoversWhole(area.left - box.left, area.top - box.top, area.right - box.left,
                             area.bottom - box.top);
}

void CGdiPaintModule::DrawImage(const ImageFrameRecord* frame, int32_t x, int32_t y,
                                int32_t width, int32_t height, double angle) {
  if (!frame || !background_ || !FrameIsUsable(*frame)) return;
  // Drawn pixels stay opaque; transparent ones may have been drawn on.
  if (background_opacity_ == Opacity::kNotOpaque) background_opacity_ = Opacity::kUnknown;
  const SurfaceInfo destination{reinterpret_cast<uint8_t*>(background_.get()), view_width_,
                                view_height_, screen_depth_ / 8, ENGINE_EMPTY_COLOUR};
  BlitRequest request{};
  request.angle = angle;
  // Rounded up, as the blitter's box is, so the top-left is exactly (x, y)
  // for odd sizes too; halves rounded down put odd pictures a pixel up and
  // left and leave the last column and row of a tiling bare.
  request.x = x + (width + 1) / 2;
  request.y = y + (height + 1) / 2;
  request.width = width;
  request.height = height;
  BlitSurface(destination, &request, *frame->image, frame->source_x,
              frame->source_y + frame->frame * frame->image->height, frame->width,
              frame->height, 1.0, frame->tint);
}
