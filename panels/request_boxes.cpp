/*
 * Builds and paints the two request boxes on top of the system message box. SetText bounds the
 * name field, stores it with its byte length, then passes a formatted line to CreateTexts; the
 * MeasureText and DrawText overrides ignore that line and work from the stored members, so the
 * members are set first. Measuring reserves two font sizes for the heading, and the exit box draws
 * its reason straight below them.
 */
#include "panels/request_boxes.h"

#include <algorithm>
#include <cstring>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "platform/gbk.h"

namespace {

// Colours are in blue, green, red order: 0x0000FF is the red of the name.
constexpr uint32_t kRuleColour = 0xBDD0B4;
constexpr uint32_t kRuleShadeColour = 0xDEEED7;
constexpr double kBackingDrop = 1e-7;
constexpr uint32_t kRequestStyle =
    MSGBOX_STYLE_FACE | MSGBOX_STYLE_EXPIRY_CANCEL | MSGBOX_STYLE_TWO_BUTTONS;

// The name in red, then the request in black.
std::string RequestLine(const std::string& name, const char* request) {
  return "<c=255>" + name + "<c=0> " + request;
}

}  // namespace

std::string RequestName(const char* name) {
  if (!name) return {};
  // strnlen stops at the field's end, so a name filling all 32 bytes without a NUL is not read
  // past.
  const std::string_view field(name, strnlen(name, REQUEST_NAME_BYTES));
  return std::string(field.substr(0, plat::gbk::cut(field, REQUEST_NAME_BYTES)));
}

int32_t RequestTextWidth(int32_t name_length, int32_t font_size) {
  // The 10 is the half-width columns of the request: a space, four full-width characters and "!".
  // At font size 12 a name of up to 15 bytes gets the minimum of 144 pixels, and one of 32 bytes
  // gets 21 * 12 = 252.
  return font_size * std::max(12, (name_length + 10) / 2);
}

void DrawRequestHeading(CCanvasObject* canvas, const std::string& name, const char* request,
                        int32_t font_size) {
  if (!canvas) return;
  canvas->SetFont(font_size, 700, "宋体");
  // The name is the requester's own text: no tag in it may change the line.
  canvas->SetTextColour(0x0000FF, 1.0);
  canvas->DrawPlainText(0, 0, name.c_str());
  const int64_t name_width = canvas->EstimateTextWidth(name.c_str());
  canvas->SetTextColour(0x000000, 1.0);
  // The minimum is taken in 64 bits, so the cast cannot overflow; a very long name pushes the
  // request to the right edge at most.
  canvas->DrawText(int32_t(std::min<int64_t>(name_width, canvas->GetPixelWidth())), 0,
                   (std::string(" ") + request).c_str());
  const int32_t right = canvas->GetPixelWidth() - 1;
  canvas->SetTextColour(kRuleColour, 1.0);
  // At font size 12 the rules lie on rows 17 and 18, inside the 24 rows MeasureText reserves for
  // the heading.
  canvas->DrawLine(0, font_size + 5, right, font_size + 5);
  canvas->SetTextColour(kRuleShadeColour, 1.0);
  canvas->DrawLine(0, font_size + 6, right, font_size + 6);
}

// Call it after the base has made the face, whose place and depth are copied; without a face
// nothing is added.
void AddFaceBacking(CGameObject* box, CImageObject* face) {
  if (!box || !face) return;
  const ImageFrameRecord picture = box->LoadResource(MSGBOX_FACE_BACK_IMAGE, 0);
  if (!picture.image) return;  // the loader logs it; the face stands alone
  CImageObject* backing = box->CreateImage(&picture);
  if (!backing) return;
  backing->MoveTo(face->GetX(), face->GetY());
  backing->SetZ(face->GetZ() - kBackingDrop);
  face->AddChild(backing, MSGBOX_PART_LINK);
}

// ---- the look-on request ---------------------------------------------------------------

void CLookOnRequestBox::SetText(const char* name, const char* face, const EngineEvent* ok,
                                const EngineEvent* cancel) {
  const std::string who = RequestName(name);
  name_ = who;
  name_length_ = int32_t(who.size());
  CreateTexts(RequestLine(who, "请求看牌!").c_str(), ok, cancel, 0, kRequestStyle, face,
              MSGBOX_AGREE_IMAGE, MSGBOX_REFUSE_IMAGE);
}

void CLookOnRequestBox::CreateFace(const char* name) {
  CSystemMsgBox::CreateFace(name);
  AddFaceBacking(this, face_);
}

bool CLookOnRequestBox::MeasureText(CCanvasObject*, const char*, int32_t font_size) {
  text_width_ = RequestTextWidth(name_length_, font_size);
  text_height_ = 2 * font_size;
  return true;
}

void CLookOnRequestBox::DrawText(CCanvasObject* canvas, const char*) {
  DrawRequestHeading(canvas, name_, "请求看牌!", GetFontSize());
  if (canvas) canvas->Invalidate();
}

// ---- the exit request ------------------------------------------------------------------

void CExitRequestBox::SetText(const char* name, const char* reason, const char* face,
                              const EngineEvent* ok, const EngineEvent* cancel,
                              int32_t seconds) {
  reason_.clear();
  if (reason) {
    // One byte past the limit is scanned, so a longer reason still shows as too long to the cut,
    // yet at most 61 bytes are read.
    const std::string_view text(reason, strnlen(reason, REQUEST_REASON_BYTES + 1));
    reason_ = text.substr(0, plat::gbk::cut(text, REQUEST_REASON_BYTES));
  }
  const std::string who = RequestName(name);
  name_ = who;
  name_length_ = int32_t(who.size());
  CreateTexts(RequestLine(who, "请求退出!").c_str(), ok, cancel, seconds, kRequestStyle, face,
              MSGBOX_AGREE_IMAGE, MSGBOX_REFUSE_IMAGE);
}

void CExitRequestBox::StartCountdown(int32_t seconds) {
  countdown_ = seconds;
  if (seconds > 0) StartTicks(seconds);
}

void CExitRequestBox::UpdateCountdown() {
  if (answered_) return;
  // Starting from 3, three calls leave 2, 1 and 0, and the fourth answers. Once the box is
  // answered the count stands still, so no expiry follows a click.
  if (--countdown_ < 0) AnswerExpiry();
}

void CExitRequestBox::CreateFace(const char* name) {
  CSystemMsgBox::CreateFace(name);
  AddFaceBacking(this, face_);
}

bool CExitRequestBox::MeasureText(CCanvasObject* canvas, const char*, int32_t font_size) {
  text_width_ = RequestTextWidth(name_length_, font_size);
  // The reason wraps to text_width_, so the width is set first. Without a canvas only the
  // heading's height counts.
  const int32_t reason =
      canvas ? canvas->MeasurePlainTextHeight(reason_.c_str(), text_width_) : 0;
  text_height_ = reason + 2 * font_size;
  return true;
}

void CExitRequestBox::DrawText(CCanvasObject* canvas, const char*) {
  if (!canvas) return;
  const int32_t fs = GetFontSize();
  DrawRequestHeading(canvas, name_, "请求退出!", fs);
  // The reason is the requester's own words: plain text.
  canvas->SetTextColour(0x000000, 1.0);
  // The heading leaves the font bold; the reason goes back to normal weight and starts at the 2 *
  // fs that MeasureText set aside.
  canvas->SetFont(fs, 400, "宋体");
  canvas->DrawPlainText(0, 2 * fs, reason_.c_str());
  canvas->Invalidate();
}
