#include "engine/render/gdi_paint_module.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/engine_log.h"
#include "engine/core/game_core.h"
#include "engine/core/image_holder.h"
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
  const int32_t count = batch->rects ? batch->rect_count : 0;
  bool whole = false;
  for (int32_t i = 0; i < count; ++i) {
    RestoreRect(&batch->rects[i], nullptr, nullptr);  // clamps only
    const RECT& r = batch->rects[i];
    whole = whole || (r.left == 0 && r.top == 0 && r.right == view_width_ &&
                      r.bottom == view_height_ && background_);
  }
  // A rectangle restored from a background that may hold transparent
  // pixels may bring them into the picture.
  if (picture_opaque_ && !BackgroundOpaque()) picture_opaque_ = false;
  // A batch with rectangles draws straight into the finished picture: what
  // it draws is shown, and only there (the picture drawn in the work buffer
  // and copied over, rectangle by rectangle, cost a chat line a second pass
  // over the pane).  One without draws in the work buffer, and shows
  // nothing.
  if (count > 0 && present_) {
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
  if (whole || count == 0) {
    const RECT view{0, 0, view_width_, view_height_};
    for (int32_t i = 0; i < count; ++i) RestoreRect(&batch->rects[i], background_.get(), target_);
    draw_area_ = whole ? &view : nullptr;
    over_opaque_ = whole ? BackgroundOpaque() : picture_opaque_;
    for (::DrawRecord* r = batch->first; r; r = r->next) DrawBatchRecord(r, r->image);
  } else {
    for (int32_t i = 0; i < count; ++i) {
      RECT& area = batch->rects[i];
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
  for (int32_t i = 0; i < count && window; ++i) {
    const RECT& r = batch->rects[i];
    const plat::Rect dirty{r.left, r.top, r.right, r.bottom};
    plat::invalidate(window, &dirty);
  }
  FreeDrawBatch(batch);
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
