/*
 * Cuts a template picture into nine slices around its transparent hole and stretches them round a
 * content area of a chosen size. FindTemplateSlices fills source_, ComputeSlices derives dest_
 * from the border widths and the content size, and Layout sizes the canvases, places title and
 * content and redraws. A change of template or size after Build goes through ComputeSlices and so
 * ends in Layout. The content is held by id and looked up at each use.
 */
#include "engine/widgets/framed_panel.h"

#include <algorithm>

#include "engine/core/canvas_object.h"
#include "engine/core/image_holder.h"
#include "engine/widgets/canvas_sizing.h"

namespace {

constexpr int32_t kMaxSide = 0xFFFF;

int32_t RectWidth(const RECT& r) { return r.right - r.left; }
int32_t RectHeight(const RECT& r) { return r.bottom - r.top; }

}  // namespace

// Finds the hole by walking outwards from a transparent pixel in the middle column. A 30x30
// picture with an opaque 10-pixel border gives cx 15 and cy 10, then x1 and y1 10, x2 and y2 20,
// so the centre is {10, 10, 20, 20}. Without a picture, or with nothing left after the cut, all
// ten rectangles stay empty.
void FindTemplateSlices(const ImageFrameRecord& frame, RECT out[FRAME_RECT_COUNT]) {
  std::fill(out, out + FRAME_RECT_COUNT, RECT{});
  const ImageRecord* image = frame.image;
  if (!image) return;
  // The rectangle is cut to the picture: a skin's record may name pixels
  // that are not there, and the sums below must not overflow.
  const int32_t L = std::clamp(frame.source_x, 0, int32_t(image->width));
  const int32_t T = std::clamp(frame.source_y, 0, int32_t(image->height));
  // Added in 64 bits and held to at least L, so a negative width ends as an empty rectangle and
  // returns below.
  const int32_t R = int32_t(std::clamp<int64_t>(int64_t(frame.source_x) + frame.width, L,
                                                image->width));
  const int32_t B = int32_t(std::clamp<int64_t>(int64_t(frame.source_y) + frame.height, T,
                                                image->height));
  if (R <= L || B <= T) return;

  CImageHolder holder;
  holder.SetFrameRecord(&frame);
  auto clear = [&holder](int32_t x, int32_t y) { return holder.GetPixelAlpha(x, y) == 0; };

  const int32_t cx = L + (R - L) / 2;
  // The middle column without its transparent ends.
  int32_t t = T, b = B;
  while (t < B && clear(cx, t)) ++t;
  while (t < b - 1 && clear(cx, b - 1)) --b;
  // The hole's row: the first transparent pixel between the ends.
  int32_t cy = T + (B - T) / 2;
  // In a fully opaque picture cy stays the middle row; the hole is then empty and the four corners
  // share the picture.
  for (int32_t y = t; y < b; ++y) {
    if (clear(cx, y)) {
      cy = y;
      break;
    }
  }
  // x1 and y1 stop on the hole's first pixel, x2 and y2 one past its last, as a RECT's right and
  // bottom are exclusive.
  int32_t x1 = cx, x2 = cx, y1 = cy, y2 = cy;
  while (x1 - 1 >= L && clear(x1 - 1, cy)) --x1;
  while (x2 < R && clear(x2, cy)) ++x2;
  while (y1 - 1 >= T && clear(cx, y1 - 1)) --y1;
  while (y2 < B && clear(cx, y2)) ++y2;

  out[FRAME_WHOLE] = {L, T, R, B};
  out[FRAME_TOP_LEFT] = {L, T, x1, y1};
  out[FRAME_TOP] = {x1, T, x2, y1};
  out[FRAME_TOP_RIGHT] = {x2, T, R, y1};
  out[FRAME_LEFT] = {L, y1, x1, y2};
  out[FRAME_CENTRE] = {x1, y1, x2, y2};
  out[FRAME_RIGHT] = {x2, y1, R, y2};
  out[FRAME_BOTTOM_LEFT] = {L, y2, x1, B};
  out[FRAME_BOTTOM] = {x1, y2, x2, B};
  out[FRAME_BOTTOM_RIGHT] = {x2, y2, R, B};
}

void CFramedPanel::CreateEx(const ImageFrameRecord* frame, const ImageFrameRecord* centre,
                            int32_t w, int32_t h) {
  // Set before Build, which already draws the centre.
  background_frame_ = centre ? *centre : ImageFrameRecord{};
  Build(frame, w, h);
}

void CFramedPanel::Create(const ImageFrameRecord* frame, uint32_t colour, int32_t w, int32_t h) {
  centre_colour_ = colour;
  Build(frame, w, h);
}

void CFramedPanel::Build(const ImageFrameRecord* frame, int32_t w, int32_t h) {
  if (frame_canvas_) return;  // built once
  SetTemplate(frame);
  ComputeSlices(w, h);  // lays nothing out yet: the canvases do not exist
  // Both sizes are provisional; Layout sets the real ones from dest_.
  frame_canvas_ = CreateCanvas(100, 100, ENGINE_EMPTY_COLOUR);
  title_canvas_ = CreateCanvas(0, 0, ENGINE_EMPTY_COLOUR);
  if (!frame_canvas_ || !title_canvas_) return;
  frame_canvas_->SetTopmost();
  title_canvas_->SetTopmost();
  Layout();
  title_canvas_->SetZ(frame_canvas_->GetZ() + 0.01);
  frame_canvas_->AddChild(title_canvas_, FRAME_CHILD_LINK);
  SetBody(frame_canvas_, FRAME_CHILD_LINK);
}

void CFramedPanel::SetTitle(const char* text) {
  title_ = text ? text : "";
  DrawTitle();
}

void CFramedPanel::SetTemplate(const ImageFrameRecord* frame) {
  template_frame_ = frame ? *frame : ImageFrameRecord{};
  FindTemplateSlices(template_frame_, source_);
  // A new template keeps the content area's size: the frame's total size
  // passed as the centre would grow the panel by the borders at each change.
  if (frame_canvas_) ComputeSlices(RectWidth(dest_[FRAME_CENTRE]), RectHeight(dest_[FRAME_CENTRE]));
}

// w and h are the content area's size; the borders are added outside it. With 10-pixel borders,
// 200x100 gives a 220x120 panel, a top edge of {10, 0, 210, 10} and a centre of {10, 10, 210,
// 110}. Corners keep their template size and edges stretch along one axis only.
void CFramedPanel::ComputeSlices(int32_t w, int32_t h) {
  w = std::clamp(w, 0, kMaxSide);
  h = std::clamp(h, 0, kMaxSide);
  const int32_t left = RectWidth(source_[FRAME_LEFT]);
  const int32_t right = RectWidth(source_[FRAME_RIGHT]);
  const int32_t top = RectHeight(source_[FRAME_TOP]);
  const int32_t bottom = RectHeight(source_[FRAME_BOTTOM]);
  const int32_t W = w + left + right, H = h + top + bottom;
  dest_[FRAME_WHOLE] = {0, 0, W, H};
  dest_[FRAME_TOP_LEFT] = {0, 0, left, top};
  dest_[FRAME_TOP] = {left, 0, W - right, top};
  dest_[FRAME_TOP_RIGHT] = {W - right, 0, W, top};
  dest_[FRAME_LEFT] = {0, top, left, H - bottom};
  dest_[FRAME_CENTRE] = {left, top, W - right, H - bottom};
  dest_[FRAME_RIGHT] = {W - right, top, W, H - bottom};
  dest_[FRAME_BOTTOM_LEFT] = {0, H - bottom, left, H};
  dest_[FRAME_BOTTOM] = {left, H - bottom, W - right, H};
  dest_[FRAME_BOTTOM_RIGHT] = {W - right, H - bottom, W, H};
  Layout();
}

void CFramedPanel::Resize(int32_t w, int32_t h) { ComputeSlices(w, h); }

void CFramedPanel::DrawTitle() {
  if (!title_canvas_) return;
  title_canvas_->Clear();
  title_canvas_->SetFont(FRAME_TITLE_FONT_SIZE, 400, "宋体");
  title_canvas_->DrawText(FRAME_TITLE_X, FRAME_TITLE_Y, title_.c_str());
  title_canvas_->Invalidate();
}

// MoveTo takes an object's centre, hence the added half sizes: with the frame at 100, a slice at
// 10 and a width of 200, x is 210. The object must have its final size before this call.
void CFramedPanel::CentreOnSlice(CEngineObject* object, int slice) {
  const RECT& r = dest_[slice];
  object->MoveTo(frame_canvas_->GetLeft() + r.left + object->GetWidth() / 2,
                 frame_canvas_->GetTop() + r.top + object->GetHeight() / 2);
}

void CFramedPanel::Layout() {
  if (!frame_canvas_ || !title_canvas_) return;
  // The frame first: its children follow its size, and are then set.
  SizeCanvas(this, frame_canvas_, RectWidth(dest_[FRAME_WHOLE]), RectHeight(dest_[FRAME_WHOLE]));
  SizeCanvas(this, title_canvas_, RectWidth(dest_[FRAME_TOP]), RectHeight(dest_[FRAME_TOP]));
  if (CEngineObject* content = GetContent()) {
    const int32_t w = RectWidth(dest_[FRAME_CENTRE]), h = RectHeight(dest_[FRAME_CENTRE]);
    // Kind 3 is handled as a canvas, whose pixel buffer must be brought to the new size along with
    // its extent.
    if (content->GetKind() == 3)
      SizeCanvas(this, static_cast<CCanvasObject*>(content), w, h);
    else
      content->Resize(w, h);
    CentreOnSlice(content, FRAME_CENTRE);
  }
  // Sizing may have scaled or remade the title's pixels, so the text is drawn anew.
  DrawTitle();
  CentreOnSlice(title_canvas_, FRAME_TOP);
  DrawSlices();
  frame_canvas_->Invalidate();
}

void CFramedPanel::DrawSlices() {
  frame_canvas_->Clear();
  for (int i = FRAME_TOP_LEFT; i <= FRAME_BOTTOM_RIGHT; ++i) {
    if (i == FRAME_CENTRE) continue;
    const RECT& from = source_[i];
    const RECT& to = dest_[i];
    // An empty slice draws nothing (a size of 0 would mean the whole canvas).
    if (IsRectEmpty(from) || IsRectEmpty(to) || !template_frame_.image) continue;
    // Each piece is the template record narrowed to one slice, which DrawImage stretches to the
    // target rectangle.
    ImageFrameRecord piece = template_frame_;
    piece.source_x = from.left;
    piece.source_y = from.top;
    piece.width = RectWidth(from);
    piece.height = RectHeight(from);
    frame_canvas_->DrawImage(&piece, to.left, to.top, RectWidth(to), RectHeight(to), 0, 1.0);
  }
  const RECT& centre = dest_[FRAME_CENTRE];
  if (IsRectEmpty(centre)) return;
  if (!background_frame_.image) {
    // The fill colour is borrowed for one rectangle and put back, since SizeCanvas reuses it when
    // it remakes a canvas.
    const uint32_t saved = frame_canvas_->GetFillColour();
    frame_canvas_->SetFillColour(centre_colour_);
    frame_canvas_->FillRect(centre.left, centre.top, centre.right, centre.bottom);
    frame_canvas_->SetFillColour(saved);
  } else {
    frame_canvas_->DrawImage(&background_frame_, centre.left, centre.top, RectWidth(centre),
                             RectHeight(centre), 0, 1.0);
  }
}

CEngineObject* CFramedPanel::GetContent() {
  if (!content_) return nullptr;
  CEngineObject* content = FindObjectById(content_);
  // The object has gone, so its id is dropped and later calls return null without a search.
  if (!content) content_ = 0;
  return content;
}

void CFramedPanel::SetContent(CEngineObject* object) {
  CEngineObject* old = GetContent();
  // Setting the same object again must stop here, or it would be destroyed and then used. Passing
  // null just removes the old content.
  if (old == object) return;
  if (old) DestroyObject(old, false);
  content_ = 0;
  if (!object || !frame_canvas_) return;
  content_ = object->GetId();
  object->SetZ(frame_canvas_->GetZ() + 0.01);
  if (IsVisible()) object->Show();
  object->Invalidate();
  frame_canvas_->AddChild(object, FRAME_CHILD_LINK);
}

CEngineObject* CFramedPanel::EnsureContent() {
  if (CEngineObject* content = GetContent()) return content;
  if (!frame_canvas_) return nullptr;
  const RECT& centre = dest_[FRAME_CENTRE];
  // Made at the centre slice's current size, so it fits without a new Layout.
  CCanvasObject* canvas = CreateCanvas(RectWidth(centre), RectHeight(centre), ENGINE_EMPTY_COLOUR);
  if (!canvas) return nullptr;
  canvas->SetTopmost();
  CentreOnSlice(canvas, FRAME_CENTRE);
  canvas->SetZ(frame_canvas_->GetZ() + 0.01);
  if (IsVisible()) canvas->Show();
  frame_canvas_->AddChild(canvas, FRAME_CHILD_LINK);
  content_ = canvas->GetId();
  return canvas;
}

void CFramedPanel::GetLayoutRect(RECT* out) const {
  // Measured from the frame canvas's top left corner, as dest_ starts at 0, 0.
  if (out) *out = dest_[FRAME_CENTRE];
}
