/*
 * Builds and resizes a framed text input out of three layers: a body canvas, a frame canvas over
 * it and a text field on top. Build makes the layers once at the picture's size. The size setters
 * store their value and go through Layout, which redraws the frame from nine slices so that the
 * corners keep their scale while the edges and the middle stretch. Text calls are passed on to the
 * field and do nothing while there is none.
 */
#include "panels/input_box.h"

#include <algorithm>

#include "engine/core/canvas_object.h"
#include "engine/widgets/canvas_sizing.h"
#include "panels/text_field.h"

namespace {

// Depths are added to the owner's own: the frame lies 0.1 above it and the field 0.2, so the field
// stays over its frame.
constexpr double kInputFrameRise = 0.1;
constexpr double kInputFieldRise = 0.2;
constexpr int32_t kInset = 2;  // the frame's border round the field

}  // namespace

void DrawFrameSlice(CCanvasObject* canvas, const ImageFrameRecord& picture, int32_t sx,
                    int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy, int32_t dw,
                    int32_t dh) {
  if (!canvas || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || !picture.image) return;
  // The slice is given relative to the picture, so the picture's own origin in its image is added:
  // a picture starting at x 40 with sx 10 is read from x 50. The caller's record stays unchanged.
  ImageFrameRecord piece = picture;
  piece.source_x = picture.source_x + sx;
  piece.source_y = picture.source_y + sy;
  piece.width = sw;
  piece.height = sh;
  canvas->DrawImage(&piece, dx, dy, dw, dh, 0, 1.0);
}

CTextField* MakeInputField(CPanelObject* owner, int32_t width, int32_t height, double depth) {
  auto* field = new CTextField;
  owner->AddObject(field);
  // A field that was not attached has no other owner and is deleted here; once attached it belongs
  // to the object module and must not be deleted by the box.
  if (!field->IsAttached()) {
    delete field;
    return nullptr;
  }
  // Without a skin picture the caller's size minus the inset is negative (0 - 4 = -4), hence the
  // clamp to 0.
  field->CreateEdit(std::max(width, 0), std::max(height, 0), INPUT_BOX_FIELD_FLAGS);
  field->SetBackgroundColour(INPUT_BOX_FIELD_COLOUR);
  field->SetZ(depth);
  field->TakeFocus();
  owner->AddChild(field, INPUT_BOX_PART_LINK);
  return field;
}

void SizeInputField(CTextField* field, int32_t width, int32_t height) {
  // A box no larger than its two insets leaves nothing for the field, which then keeps its former
  // size.
  if (!field || width <= 0 || height <= 0) return;
  field->SetBackgroundSize(width, height);
  field->ResizeTextArea(width, height);
  field->RequestRedraw();
}

ImageFrameRecord BuildInputFrame(CPanelObject* owner, CCanvasObject*& body,
                                 CCanvasObject*& frame) {
  const ImageFrameRecord picture = owner->LoadResource(INPUT_BOX_IMAGE, 0);
  const int32_t w0 = picture.image ? picture.width : 0;
  const int32_t h0 = picture.image ? picture.height : 0;

  body = owner->CreateCanvas(w0, h0, ENGINE_EMPTY_COLOUR);
  // The body is made first because the frame takes its position; either early return leaves the
  // later pointer as the caller passed it.
  if (!body) return picture;
  body->Show();
  owner->SetBody(body, INPUT_BOX_BODY_LINK);

  frame = owner->CreateCanvas(w0, h0, ENGINE_EMPTY_COLOUR);
  if (!frame) return picture;
  frame->DrawImage(&picture, 0, 0, 0, 0, 0, 1.0);
  frame->SetZ(owner->GetZ() + kInputFrameRise);
  frame->MoveTo(body->GetX(), body->GetY());
  owner->AddChild(frame, INPUT_BOX_PART_LINK);
  return picture;
}

void CInputBox::Build() {
  if (body_) return;  // built once
  const ImageFrameRecord picture = BuildInputFrame(this, body_, frame_);
  if (!body_ || !frame_) return;
  const int32_t w0 = picture.image ? picture.width : 0;
  const int32_t h0 = picture.image ? picture.height : 0;

  // The inset is taken off on both sides: a picture 100 x 30 gives a field of 96 x 26.
  field_ = MakeInputField(this, w0 - 2 * kInset, h0 - 2 * kInset, GetZ() + kInputFieldRise);
  if (field_) field_->MoveTo(body_->GetX(), body_->GetY());
  // The frame's inside takes the field's colour, so no part of the picture's middle shows round
  // the field. For 100 x 30 this fills x 2 to 97 and y 2 to 27.
  if (field_)
    FillFrameRect(kInset, kInset, frame_->GetPixelWidth() - kInset,
                  frame_->GetPixelHeight() - kInset, field_->GetBackgroundCanvas()->GetFillColour());
}

void CInputBox::SetSize(int32_t width, int32_t height) {
  if (width < 0 || height < 0) return;
  width_ = width;
  height_ = height;
  Layout();
}

void CInputBox::SetWidth(int32_t width) {
  if (width < 0) return;
  width_ = width;
  Layout();
}

void CInputBox::SetHeight(int32_t height) {
  if (height < 0) return;
  height_ = height;
  Layout();
}

void CInputBox::Layout() {
  // A size set before Build is only stored; it takes effect at the next Layout once the canvases
  // exist.
  if (!body_ || !frame_) return;
  const ImageFrameRecord picture = LoadResource(INPUT_BOX_IMAGE, 0);
  const int32_t iw = picture.image ? picture.width : 0;
  const int32_t ih = picture.image ? picture.height : 0;
  const int32_t W = width_ ? width_ : iw;
  const int32_t H = height_ ? height_ : ih;

  SizeCanvas(this, body_, W, H);
  body_->Clear();
  body_->Invalidate();

  SizeCanvas(this, frame_, W, H);
  frame_->Clear();
  // A corner is a third of the picture, or of the box when that is smaller, so the stretched
  // middle is never negative. A 90 x 30 picture in a 200 x 60 box has corners of 30 x 10 and a
  // middle of 140 x 40; in a box 60 wide the corners are 20 wide.
  const int32_t cw = std::min(W, iw) / 3, ch = std::min(H, ih) / 3;
  const int32_t mid_y = ih / 3;
  // Source x, y; destination x, y, width, height; every source is cw x ch.
  const int32_t slices[9][6] = {
      {0, 0, 0, 0, cw, ch},
      {cw, 0, cw, 0, W - 2 * cw, ch},
      {iw - cw, 0, W - cw, 0, cw, ch},
      {0, mid_y, 0, ch, cw, H - 2 * ch},
      {cw, mid_y, cw, ch, W - 2 * cw, H - 2 * ch},
      {iw - cw, mid_y, W - cw, ch, cw, H - 2 * ch},
      {0, ih - ch, 0, H - ch, cw, ch},
      {cw, ih - ch, cw, H - ch, W - 2 * cw, ch},
      {iw - cw, ih - ch, W - cw, H - ch, cw, ch},
  };
  for (const auto& s : slices)
    DrawFrameSlice(frame_, picture, s[0], s[1], cw, ch, s[2], s[3], s[4], s[5]);
  // MoveTo places an object by its centre, hence the half sizes added to the left and top edges.
  frame_->MoveTo(GetLeft() + W / 2, GetTop() + H / 2);
  frame_->Show();
  frame_->Invalidate();

  if (field_) {
    // With flag 4 the field takes the whole inner height; otherwise it is one line, centred in the
    // frame because both share a centre. The fill below colours the strips left above and under
    // it, and must follow the slices, which would paint over it.
    const int32_t field_h = (field_->GetFlags() & 4) ? H - 2 * kInset : INPUT_BOX_LINE_HEIGHT;
    SizeInputField(field_, W - 2 * kInset, field_h);
    field_->MoveTo(frame_->GetX(), frame_->GetY());
    field_->Show();
    field_->Invalidate();
    FillFrameRect(kInset, kInset, W - kInset, H - kInset,
                  field_->GetBackgroundCanvas()->GetFillColour());
  }
}

void CInputBox::FillFrameRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  if (!frame_ || colour == ENGINE_EMPTY_COLOUR) return;
  // FillRect paints in the canvas's current fill colour, so the old one is kept and put back for
  // later drawing.
  const uint32_t saved = frame_->GetFillColour();
  frame_->SetFillColour(colour);
  frame_->FillRect(x1, y1, x2, y2);
  frame_->SetFillColour(saved);
  frame_->Invalidate();
}

void CInputBox::Focus() {
  if (field_) field_->TakeFocus();
}

void CInputBox::Clear() {
  if (!field_) return;
  field_->Clear();
  field_->RequestRedraw();
}

void CInputBox::SetText(const char* text) {
  if (!field_) return;
  field_->FormatBold(text);
  field_->TakeFocus();
}

std::string CInputBox::GetText() {
  if (!field_) return {};
  char* text = field_->GetPlainText();
  // The text is copied before its block is freed; a null block gives an empty string.
  std::string out = text ? text : "";
  FreeEventText(uintptr_t(text));
  return out;
}

void CInputBox::SetMaxLength(int32_t length) {
  if (field_) field_->SetMaxLength(length);
}

void CInputBox::SetFieldFlags(int32_t flags) {
  if (field_) field_->SetFieldFlags(flags);
}

int32_t CInputBox::GetFieldFlags() { return field_ ? field_->GetFieldFlags() : 0; }
