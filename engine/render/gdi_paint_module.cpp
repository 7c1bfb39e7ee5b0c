#include "engine/render/gdi_paint_module.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/engine_log.h"
#include "engine/core/game_core.h"
#include "engine/core/image_holder.h"
#include "engine/render/blitter.h"
#include "platform/presenter.h"
#include "platform/window.h"

namespace {

// Views larger than this many pixels are refused (a 16384 x 16384 desktop).
constexpr uint64_t kMaxViewPixels = uint64_t(16384) * 16384;

// Blue, green, red bytes one after the other, alpha dropped.
void ConvertTo24(const uint32_t* in, uint8_t* out, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i, out += 3) {
    out[0] = uint8_t(in[i]);
    out[1] = uint8_t(in[i] >> 8);
    out[2] = uint8_t(in[i] >> 16);
  }
}

// 5-6-5 words, truncating, no dithering.  A plain per-pixel loop, so the
// compiler vectorises it (see CMakeLists.txt).
void ConvertTo16(const uint32_t* in, uint8_t* bytes, size_t pixels) {
  auto* out = reinterpret_cast<uint16_t*>(bytes);
  for (size_t i = 0; i < pixels; ++i) {
    const uint32_t p = in[i];
    out[i] = uint16_t(((p & 0xF8) >> 3) | (((p >> 8) & 0xFC) << 3) | (((p >> 16) & 0xF8) << 8));
  }
}

}  // namespace

CGdiPaintModule::~CGdiPaintModule() = default;

int CGdiPaintModule::Init() {
  const int result = CPaintModule::Init();
  if (result) WriteRunLog("GDI PaintModule Load!");
  if (GetCore()) GetCore()->SetIntSetting(ENGINE_SETTING_PAINT_LOADED, 1);
  return result;
}

int CGdiPaintModule::Uninit() {
  FreeBuffers();
  return CPaintModule::Uninit();
}

int CGdiPaintModule::OnMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) {
  if (message == ORVALIS_MSG_PAINT) {
    BlitToWindow(reinterpret_cast<plat::PaintScope*>(wparam));
    return 0;
  }
  return CPaintModule::OnMessage(message, wparam, lparam);
}

void CGdiPaintModule::FreeBuffers() {
  alike_rows_.reset();
  work_stale_ = false;
  background_opacity_ = Opacity::kUnknown;
  picture_opaque_ = false;
  background_.reset();
  work_.reset();
  present_.reset();
  conversion_.reset();
}

void CGdiPaintModule::SetViewSize(int32_t width, int32_t height) {
  if (width == view_width_ && height == view_height_) return;
  const uint64_t pixels = uint64_t(uint32_t(width)) * uint32_t(height);
  if (width < 0 || height < 0 || pixels > kMaxViewPixels) {
    WriteGameLog("PaintModule: view size %dx%d refused", width, height);
    return;
  }
  // All or nothing: a failed allocation keeps the buffers and size in force.
  auto zeroed = [&] { return Pixels(static_cast<uint32_t*>(std::calloc(pixels ? pixels : 1, 4))); };
  Pixels background = zeroed();
  Pixels work = zeroed();
  Pixels present = zeroed();
  std::unique_ptr<uint8_t[]> conversion;
  const uint32_t bytes_per_pixel = screen_depth_ / 8;
  if (bytes_per_pixel != 4 && bytes_per_pixel != 0)
    conversion.reset(new (std::nothrow) uint8_t[pixels * bytes_per_pixel]());
  if (!background || !work || !present ||
      (bytes_per_pixel != 4 && bytes_per_pixel != 0 && !conversion)) {
    WriteGameLog("PaintModule: no memory for a %dx%d view", width, height);
    return;
  }
  view_width_ = width;
  view_height_ = height;
  work_stale_ = false;
  background_opacity_ = Opacity::kUnknown;
  picture_opaque_ = false;
  background_ = std::move(background);
  work_ = std::move(work);
  present_ = std::move(present);
  conversion_ = std::move(conversion);
}

void CGdiPaintModule::RestoreRect(RECT* r, const uint32_t* source, uint32_t* target) {
  // Every side is held inside the view, not only the ones the rectangle
  // crosses: a rectangle wholly left of or above the view would otherwise
  // keep a negative column and be handed on with it.
  r->left = std::clamp(r->left, 0, view_width_);
  r->right = std::clamp(r->right, 0, view_width_);
  r->top = std::clamp(r->top, 0, view_height_);
  r->bottom = std::clamp(r->bottom, 0, view_height_);
  if (r->left > r->right) r->left = r->right;
  if (r->top > r->bottom) r->top = r->bottom;
  if (!source || !target || r->left == r->right) return;
  const size_t stride = size_t(view_width_);
  const size_t bytes = size_t(r->right - r->left) * 4;
  for (int32_t y = r->top; y < r->bottom; ++y)
    std::memcpy(target + y * stride + r->left, source + y * stride + r->left, bytes);
}

bool CGdiPaintModule::BackgroundOpaque() {
  if (background_opacity_ == Opacity::kUnknown && background_) {
    const uint32_t* p = background_.get();
    const uint32_t* const end = p + size_t(view_width_) * view_height_;
    while (p != end && (*p >> 24) != 0) ++p;
    background_opacity_ = p == end ? Opacity::kOpaque : Opacity::kNotOpaque;
  }
  return background_opacity_ == Opacity::kOpaque;
}

void CGdiPaintModule::SyncWork() {
  if (!work_stale_) return;
  work_stale_ = false;
  if (work_ && present_)
    std::memcpy(work_.get(), present_.get(), size_t(view_width_) * view_height_ * 4);
}

void CGdiPaintModule::DrawBatch(::DrawBatch* batch) {
  if (!batch) return;
  view_x_ = batch->view_x;
  view_y_ = batch->view_y;
  std::vector<RECT> rects(batch->rects, batch->rects + (batch->rects ? batch->rect_count : 0));
  bool whole = false;
  for (RECT& r : rects) {
    RestoreRect(&r, nullptr, nullptr);  // clamps only
    whole = whole || (r.left == 0 && r.top == 0 && r.right == view_width_ &&
                      r.bottom == view_height_ && background_);
  }
  // A rectangle restored from a background that may hold transparent
  // pixels may bring them into the picture.
  if (picture_opaque_ && !BackgroundOpaque()) picture_opaque_ = false;
  // A scrolled object's area: its pixels moved in the picture where they
  // can be, else drawn anew.  The window is told of the moves before the
  // rectangles wait to be shown.
  std::vector<DrawScroll> moved;
  if (!whole) {
    for (const DrawScroll& s : batch->scrolls) {
      RECT moved_area;
      if (present_ && ScrollPicture(batch, s, &rects, &moved_area)) {
        moved.push_back(DrawScroll{s.image, moved_area, s.dy});
      } else {
        RECT area = s.area;
        RestoreRect(&area, nullptr, nullptr);
        if (!IsRectEmpty(area)) rects.push_back(area);
      }
    }
  }
  const int32_t count = int32_t(rects.size());
  // A batch with rectangles draws straight into the finished picture: what
  // it draws is shown, and only there (the picture drawn in the work buffer
  // and copied over, rectangle by rectangle, cost a chat line a second pass
  // over the pane).  One without draws in the work buffer, and shows
  // nothing.
  if ((count > 0 || !moved.empty()) && present_) {
    target_ = present_.get();
    work_stale_ = true;
  } else {
    SyncWork();
    target_ = work_.get();
  }
  // Each rectangle is restored and its records drawn cut to it: a picture
  // drawn whole, for a change in a corner of it, cost its whole area (a tall
  // side picture behind the chat blended hundreds of thousands of pixels
  // for one line).  Rectangles may overlap; each is drawn anew from the
  // background, so an overlap is not blended twice.
  if (whole || (count == 0 && moved.empty())) {
    const RECT view{0, 0, view_width_, view_height_};
    for (RECT& r : rects) RestoreRect(&r, background_.get(), target_);
    draw_area_ = whole ? &view : nullptr;
    over_opaque_ = whole ? BackgroundOpaque() : picture_opaque_;
    for (::DrawRecord* r = batch->first; r; r = r->next) DrawBatchRecord(r, r->image);
  } else {
    for (RECT& area : rects) {
      RestoreRect(&area, nullptr, nullptr);  // clamps only
      if (IsRectEmpty(area)) continue;
      // Over a picture without a transparent pixel, the topmost record that
      // covers the whole rectangle opaquely draws the same pixels whatever
      // lies below it: the background and the records under it are passed
      // over (a panel's face under the chat's text was blended for every
      // line, over the skin restored for nothing).
      ::DrawRecord* from = batch->first;
      bool covered = false;
      if (picture_opaque_) {
        for (::DrawRecord* r = batch->first; r; r = r->next)
          if (RecordCoversArea(r, area)) {
            from = r;
            covered = true;
          }
      }
      if (!covered) RestoreRect(&area, background_.get(), target_);
      draw_area_ = &area;
      over_opaque_ = covered || BackgroundOpaque();
      for (::DrawRecord* r = from; r; r = r->next)
        if (ObjectMeetsRect(area, r->info)) DrawBatchRecord(r, r->image);
    }
  }
  draw_area_ = nullptr;
  over_opaque_ = false;
  target_ = nullptr;
  // Every pixel was restored from the opaque background and drawn on.
  if (whole && BackgroundOpaque()) picture_opaque_ = true;
  Present();
  const plat::Hwnd window = GetCore() ? GetCore()->GetWindowHandle() : 0;
  // The window moves what it shows of a moved area itself where it can (the
  // rows that came in are among the rectangles); the moves go first, before
  // the rectangles drawn after them wait to be shown.
  for (size_t i = 0; i < moved.size() && window; ++i) {
    const RECT& r = moved[i].area;
    plat::scroll_window(window, plat::Rect{r.left, r.top, r.right, r.bottom}, moved[i].dy);
  }
  for (size_t i = 0; i < rects.size() && window; ++i) {
    const RECT& r = rects[i];
    const plat::Rect dirty{r.left, r.top, r.right, r.bottom};
    plat::invalidate(window, &dirty);
  }
  FreeDrawBatch(batch);
}

RECT CGdiPaintModule::DrawnBox(const ::DrawRecord& record) const {
  const ObjectInfo& info = record.info;
  RECT box = GetObjectBoundRect(info);
  if (info.angle != 0.0 || (info.flags & BLIT_FLAG_INVERT)) {
    // A turned picture (and an inverting one, which the blitter turns even
    // at no angle) stays inside the square round its centre that the
    // blitter draws in, and inside its turned box, given two pixels for the
    // sampling's rounding.
    const int32_t cx = int32_t(info.x), cy = int32_t(info.y);
    const int32_t r = int32_t(std::sqrt((info.width / 2) * (info.width / 2) +
                                        (info.height / 2) * (info.height / 2)));
    box = RECT{cx - r, cy - r, cx + r, cy + r};
    if (std::isfinite(info.angle)) {
      const double turn = std::fmod(info.angle, 360.0) * 3.14159 / 180;
      const double c = std::fabs(std::cos(turn)), s = std::fabs(std::sin(turn));
      const int32_t hw = int32_t(std::ceil(info.width / 2 * c + info.height / 2 * s)) + 2;
      const int32_t hh = int32_t(std::ceil(info.width / 2 * s + info.height / 2 * c)) + 2;
      box = IntersectRect(box, RECT{cx - hw, cy - hh, cx + hw, cy + hh});
    }
  }
  box = IntersectRect(box, RECT{0, 0, view_width_, view_height_});
  if (info.flags & OBJECT_FLAG_CLIP) {
    // The clip is in scene coordinates (see DrawRecord).
    const int32_t ox = view_x_ - (view_width_ + 1) / 2, oy = view_y_ - (view_height_ + 1) / 2;
    box = IntersectRect(box, RECT{info.clip.left - ox, info.clip.top - oy, info.clip.right - ox,
                                  info.clip.bottom - oy});
  }
  return box;
}

bool CGdiPaintModule::ScrollPicture(::DrawBatch* batch, const DrawScroll& scroll,
                                    std::vector<RECT>* rects, RECT* moved) {
  if (!picture_opaque_ || !present_) return false;
  // The scrolled object's record, drawn one to one.
  ::DrawRecord* moving = nullptr;
  for (::DrawRecord* r = batch->first; r; r = r->next)
    if (r->image == scroll.image) {
      if (moving) return false;
      moving = r;
    }
  if (!moving) return false;
  const ObjectInfo& info = moving->info;
  CImageHolder* holder = moving->image;
  if (info.angle != 0.0 || (info.flags & BLIT_FLAG_INVERT) || info.x != std::floor(info.x) ||
      info.y != std::floor(info.y) || !holder->GetImageRecord() || !holder->IsCurrent() ||
      double(holder->GetWidth()) != info.width || double(holder->GetHeight()) != info.height)
    return false;
  RECT a = scroll.area;
  RestoreRect(&a, nullptr, nullptr);
  a = IntersectRect(a, DrawnBox(*moving));
  const int32_t dy = scroll.dy;
  if (IsRectEmpty(a) || dy == 0 || std::abs(dy) >= a.bottom - a.top) return false;
  // Under it, one picture covering the area opaquely, nothing between.
  ::DrawRecord* under = nullptr;
  for (::DrawRecord* r = batch->first; r != moving; r = r->next)
    if (RecordCoversArea(r, a)) under = r;
  if (!under) return false;
  for (::DrawRecord* r = under->next; r != moving; r = r->next)
    if (Overlap(DrawnBox(*r), a)) return false;
  // Its rows the move brings together are alike.
  ImageFrameRecord frame;
  under->image->GetFrameRecord(&frame);
  if (ImagePixelSize(*frame.image) != 4) return false;
  const RECT under_box = GetObjectBoundRect(under->info);
  const auto* face = reinterpret_cast<const uint32_t*>(frame.image->pixels);
  const size_t face_stride = frame.image->width;
  const int64_t face_top = int64_t(frame.source_y) + int64_t(frame.frame) * frame.image->height -
                           under_box.top;
  const int64_t face_left = int64_t(frame.source_x) + a.left - under_box.left;
  const size_t row_bytes = size_t(a.right - a.left) * 4;
  const int32_t first = std::max(a.top, a.top - dy), last = std::min(a.bottom, a.bottom - dy);
  // The verdict on the same rows of the same unchanged pixels is the last
  // one (a chat line compared the face's rows under the whole pane).
  const AlikeRows asked{under->image,     under->image->GetChangeStamp(),
                        frame.image,      frame.image->pixels,
                        frame.image->serial, face_stride,
                        face_top + first, face_left,
                        last - first,     row_bytes,
                        dy,               false};
  if (!alike_rows_ || !alike_rows_->SameRows(asked)) {
    bool alike = true;
    for (int32_t y = first; y < last && alike; ++y) {
      const uint32_t* row = face + size_t(face_top + y) * face_stride + face_left;
      const uint32_t* other = face + size_t(face_top + y + dy) * face_stride + face_left;
      alike = std::memcmp(row, other, row_bytes) == 0;
    }
    alike_rows_ = asked;
    alike_rows_->alike = alike;
  }
  if (!alike_rows_->alike) return false;
  // What lies over it stays in place: its pixels where the move took them
  // are drawn again, and it over the rows moved under it.
  std::vector<RECT> added;
  auto add = [&](const RECT& r) {
    const RECT cut = IntersectRect(r, a);
    if (!IsRectEmpty(cut)) added.push_back(cut);
  };
  for (::DrawRecord* r = moving->next; r; r = r->next) {
    // A picture without a pixel that draws (an empty selection) draws nothing.
    if (r->image && r->image->IsCurrent() && (r->image->SkipDraw() || r->image->IsKnownBlank()))
      continue;
    const RECT box = IntersectRect(DrawnBox(*r), a);
    if (IsRectEmpty(box)) continue;
    add(box);
    add(RECT{box.left, box.top - dy, box.right, box.bottom - dy});
  }
  // What a rectangle changed was there before the move too.
  for (const RECT& r : *rects)
    if (Overlap(r, a)) add(RECT{r.left, r.top - dy, r.right, r.bottom - dy});
  // The rows that came in.
  add(dy > 0 ? RECT{a.left, a.bottom - dy, a.right, a.bottom}
             : RECT{a.left, a.top, a.right, a.top - dy});
  // The move.
  const size_t stride = size_t(view_width_);
  uint32_t* picture = present_.get();
  if (dy > 0) {
    for (int32_t y = a.top; y < a.bottom - dy; ++y)
      std::memmove(picture + size_t(y) * stride + a.left,
                   picture + size_t(y + dy) * stride + a.left, row_bytes);
  } else {
    for (int32_t y = a.bottom - 1; y >= a.top - dy; --y)
      std::memmove(picture + size_t(y) * stride + a.left,
                   picture + size_t(y + dy) * stride + a.left, row_bytes);
  }
  // A rectangle inside one already to be drawn is not drawn twice.
  for (const RECT& r : added) {
    bool inside = false;
    for (const RECT& k : *rects)
      inside = inside || (r.left >= k.left && r.top >= k.top && r.right <= k.right &&
                          r.bottom <= k.bottom);
    if (!inside) rects->push_back(r);
  }
  *moved = a;
  return true;
}

void CGdiPaintModule::DrawBatchRecord(::DrawRecord* record, CImageHolder* holder) {
  if (!record || !holder || !holder->GetImageRecord()) return;
  if (!holder->IsCurrent() && RevalidateImage(holder) == 0) return;
  // A picture without a pixel that draws (a cleared canvas) changes nothing.
  if (holder->SkipDraw() || holder->IsKnownBlank()) return;
  DrawRecord(record, holder);
}

void CGdiPaintModule::ClearBackBuffer(uint32_t colour) {
  if (!background_) return;
  const uint32_t pixel = 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) |
                         (colour >> 16 & 0xFF);
  std::fill_n(background_.get(), size_t(view_width_) * view_height_, pixel);
  if (background_opacity_ != Opacity::kHandedOut) background_opacity_ = Opacity::kOpaque;
}

SurfaceInfo* CGdiPaintModule::GetBackBuffer(SurfaceInfo* out) {
  if (!out) return out;
  // Whoever takes the pixels may write transparent ones at any time.
  background_opacity_ = Opacity::kHandedOut;
  picture_opaque_ = false;
  *out = SurfaceInfo{reinterpret_cast<uint8_t*>(background_.get()), view_width_, view_height_,
                     screen_depth_, ENGINE_EMPTY_COLOUR};
  return out;
}

const uint8_t* CGdiPaintModule::Presentation() const {
  if (screen_depth_ == 32) return reinterpret_cast<const uint8_t*>(present_.get());
  return conversion_.get();
}

void CGdiPaintModule::Present() {
  if (!present_) return;
  const size_t pixels = size_t(view_width_) * view_height_;
  const uint32_t* in = present_.get();
  switch (screen_depth_) {
    case 32:  // the finished picture is shown as it is
      return;
    case 24:
      ConvertTo24(in, conversion_.get(), pixels);
      return;
    case 16:
      ConvertTo16(in, conversion_.get(), pixels);
      return;
    default:
      SendModuleMessage(ORVALIS_MODULE_ERROR_SINK, ORVALIS_MSG_BAD_COLOR_DEPTH, 0, 0);
      return;
  }
}

void CGdiPaintModule::BlitToWindow(plat::PaintScope* scope) {
  const uint8_t* bits = Presentation();
  if (!bits) return;
  const int bytes_per_pixel = int(screen_depth_ / 8);
  const plat::PixelView view{bits, view_width_, view_height_, view_width_ * bytes_per_pixel,
                             int(screen_depth_)};
  if (scope) {
    scope->present(view);
    return;
  }
  const plat::Hwnd window = GetCore() ? GetCore()->GetWindowHandle() : 0;
  if (!window) return;
  plat::begin_paint(window).present(view);
}
