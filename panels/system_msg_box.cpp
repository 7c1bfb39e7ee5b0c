#include "panels/system_msg_box.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/render/text_renderer.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/canvas_sizing.h"
#include "net/game_app_services.h"
#include "platform/process.h"

namespace {

constexpr uint32_t kTickPeriodMs = 1000;
constexpr int32_t kTitleFontSize = 12;
constexpr int32_t kTitleX = 5;
constexpr int32_t kTitleY = 6;
constexpr int32_t kMsgBoxButtonGap = 10;  // from the centre line to each of two buttons
constexpr double kNumberRise = 0.02;  // 0.01 above the content, itself 0.01 above the frame

}  // namespace

// ---- building -------------------------------------------------------------------------

void CSystemMsgBox::CreateTexts(const char* text, const EngineEvent* ok,
                                const EngineEvent* cancel, int32_t seconds, uint32_t style,
                                const char* face, const char* ok_image,
                                const char* cancel_image) {
  if (text_canvas_ || GetFrameCanvas()) return;  // built once
  const char* body = text ? text : "";
  const int32_t fs = GetFontSize(), lh = GetLineHeight();
  style_ = style;
  face_width_ = 0;
  if ((style_ & MSGBOX_STYLE_FACE) && face && *face) {
    const ImageFrameRecord picture = LoadResource(face, 0);
    if (picture.image) face_width_ = picture.width;
  }

  CCanvasObject* canvas = CreateCanvas(10, 10, ENGINE_EMPTY_COLOUR);
  if (!canvas) return;
  canvas->SetTextColour(0x000000, 1.0);
  canvas->SetFont(fs, 400, "宋体");
  canvas->SetSpacing(0, fs / 3);
  if (!MeasureText(canvas, body, fs)) {
    text_width_ = GetCharsPerLine() * fs;
    const int32_t used = (style_ & MSGBOX_STYLE_PLAIN_TEXT)
                             ? canvas->MeasurePlainTextHeight(body, text_width_)
                             : canvas->MeasureTextHeight(body, text_width_);
    text_height_ = std::max(used, GetMinLines() * fs);
  }
  SizeCanvas(this, canvas, text_width_, text_height_);
  canvas->Clear();

  const int32_t face_w = GetFaceWidth();
  const int32_t width = face_w + text_width_ + lh + (face_w > 0 ? lh / 2 : lh);
  const int32_t height = GetButtonHeight() + text_height_ + 3 * fs;
  const char* name = SetupTemplate();
  const ImageFrameRecord frame = LoadResource(name, 0);
  const ImageFrameRecord centre = LoadResource(name, 1);
  CreateEx(&frame, &centre, width, height);
  if (!GetFrameCanvas()) {
    DestroyObject(canvas, false);
    return;
  }
  SetTitle(SetTitleFromApp().c_str());

  const RECT content = ContentRect();
  const int32_t left = face_w > 0 ? lh / 2 + face_w + lh / 2 : lh;
  PlaceInFrame(canvas, content.left + left, content.top + fs);
  text_canvas_ = canvas;
  SetContent(canvas);
  DrawText(canvas, body);

  CreateFace(face);
  LayoutButtons(ok, cancel, ok_image, cancel_image);
  StartCountdown(seconds);
}

void CSystemMsgBox::LayoutButtons(const EngineEvent* ok, const EngineEvent* cancel,
                                  const char* ok_image, const char* cancel_image) {
  // A button whose own picture the skin lacks takes the box's plain one, so
  // the box always shows its buttons.
  ok_button_ = ok_image ? CreateOkButton(ok_image) : nullptr;
  if (!ok_button_) ok_button_ = CreateOkButton(MSGBOX_OK_IMAGE);
  if (ok) ok_result_ = *ok;
  if (style_ & MSGBOX_STYLE_TWO_BUTTONS) {
    cancel_button_ = cancel_image ? CreateCancelButton(cancel_image) : nullptr;
    if (!cancel_button_) cancel_button_ = CreateCancelButton(MSGBOX_CANCEL_IMAGE);
  }
  // Kept with one button too: a countdown that runs out as Cancel answers
  // with the opener's Cancel, not with nothing.
  if (cancel) cancel_result_ = *cancel;
  close_button_ = CreateCloseButton();

  // The row under the text, one margin below it; centred on the box.
  const int32_t fs = GetFontSize();
  const double row = ContentRect().top + fs + text_height_ + GetMargin() +
                     GetButtonHeight() / 2.0;
  const double middle = GetDestRect(FRAME_WHOLE).right / 2.0;
  auto centre_on = [&](CButtonControl* button, double x) {
    PlaceInFrame(button, x - button->GetWidth() / 2, row - button->GetHeight() / 2);
  };
  if (ok_button_ && cancel_button_) {
    centre_on(ok_button_, middle - kMsgBoxButtonGap - ok_button_->GetWidth() / 2);
    centre_on(cancel_button_, middle + kMsgBoxButtonGap + cancel_button_->GetWidth() / 2);
  } else if (CButtonControl* lone = ok_button_ ? ok_button_ : cancel_button_) {
    centre_on(lone, middle);
  }
}

CButtonControl* MakeBoxButton(CPanelObject* owner, const char* image, uint32_t event_id) {
  // A missing picture leaves the button out (the loader logs it).
  const ImageFrameRecord picture = owner->LoadResource(image, 0);
  if (!picture.image) return nullptr;
  auto* button = new CButtonControl;
  owner->AddObject(button);
  if (!button->IsAttached()) {
    delete button;
    return nullptr;
  }
  const ControlNotifyRecord notify{owner->GetId(), event_id, 0, 0};
  button->Create(&picture, &notify, 0, 0);
  button->SetSound(1, MSGBOX_HOVER_SOUND);
  button->SetSound(2, MSGBOX_PRESS_SOUND);
  button->SetZ(owner->GetZ() + MSGBOX_PART_RISE);
  owner->AddChild(button, MSGBOX_PART_LINK);
  return button;
}

CButtonControl* CSystemMsgBox::MakeButton(const char* image, uint32_t event_id) {
  // Without its picture the box still answers through its other buttons or
  // its countdown.
  return MakeBoxButton(this, image, event_id);
}

CButtonControl* CSystemMsgBox::CreateOkButton(const char* image) {
  return MakeButton(image, MSGBOX_EVENT_OK);
}

CButtonControl* CSystemMsgBox::CreateCancelButton(const char* image) {
  return MakeButton(image, MSGBOX_EVENT_CANCEL);
}

CButtonControl* CSystemMsgBox::CreateCloseButton() {
  CButtonControl* button = MakeButton(
      MSGBOX_CLOSE_IMAGE,
      (style_ & MSGBOX_STYLE_TWO_BUTTONS) ? MSGBOX_EVENT_CANCEL : MSGBOX_EVENT_OK);
  if (button)
    PlaceInFrame(button,
                 GetDestRect(FRAME_WHOLE).right - MSGBOX_CLOSE_RIGHT_INSET - button->GetWidth(),
                 MSGBOX_CLOSE_TOP);
  return button;
}

void CSystemMsgBox::CreateFace(const char* name) {
  if (!(style_ & MSGBOX_STYLE_FACE) || !name || !*name) return;
  const ImageFrameRecord picture = LoadResource(name, 0);
  if (!picture.image) return;
  face_ = CreateImage(&picture);
  if (!face_) return;
  const int32_t fs = GetFontSize();
  const RECT content = ContentRect();
  PlaceInFrame(face_, content.left + GetLineHeight() / 2,
               content.top + fs + (text_height_ - face_->GetHeight()) / 2);
  face_->SetZ(GetZ() + MSGBOX_PART_RISE);
  AddChild(face_, MSGBOX_PART_LINK);
  if (style_ & MSGBOX_STYLE_ANIMATED_FACE) StartFrameAnimation(face_, 0, 0xFFFFFFFF, 0, 0, nullptr);
}

void CSystemMsgBox::StartCountdown(int32_t seconds) {
  countdown_ = seconds;
  if (seconds <= 0) return;
  const int32_t fs = GetFontSize();
  char number[16];
  std::snprintf(number, sizeof number, "%d", seconds);
  const int32_t width = int32_t(std::strlen(number)) * fs / 2;
  countdown_canvas_ = CreateCanvas(width, fs, ENGINE_EMPTY_COLOUR);
  if (countdown_canvas_) {
    // On the button row, its centre one number-width in from the content's
    // right edge.
    const RECT content = ContentRect();
    const double row = content.top + fs + text_height_ + GetMargin() + GetButtonHeight() / 2.0;
    PlaceInFrame(countdown_canvas_, content.right - width - width / 2.0, row - fs / 2.0);
    countdown_canvas_->SetZ(GetZ() + kNumberRise);
    AddChild(countdown_canvas_, MSGBOX_PART_LINK);
    DrawCountdown();
  }
  StartTicks(seconds);
}

void CSystemMsgBox::StartTicks(int32_t seconds) {
  const EngineEvent tick{GetId(), MSGBOX_EVENT_TICK, 0, 0};
  StartEventAction(kTickPeriodMs, std::min(seconds, INT32_MAX - 3) + 3, &tick);
}

void CSystemMsgBox::DrawCountdown() {
  if (!countdown_canvas_) return;
  const int32_t fs = GetFontSize();
  char number[16];
  std::snprintf(number, sizeof number, "%d", countdown_);
  countdown_canvas_->Clear();
  countdown_canvas_->SetTextColour(0x000000, 1.0);
  countdown_canvas_->SetFont(fs, 400, "宋体");
  // A shorter number than the first stands centred in the same place.
  const int32_t used = int32_t(std::strlen(number)) * fs / 2;
  countdown_canvas_->DrawText(std::max(0, (countdown_canvas_->GetPixelWidth() - used) / 2), 0,
                              number);
  countdown_canvas_->Invalidate();
}

// ---- text -----------------------------------------------------------------------------

bool CSystemMsgBox::MeasureText(CCanvasObject*, const char*, int32_t) { return false; }

void CSystemMsgBox::DrawText(CCanvasObject* canvas, const char* text) {
  if (!canvas || !text) return;
  const bool plain = style_ & MSGBOX_STYLE_PLAIN_TEXT;
  const int32_t used = plain ? canvas->MeasurePlainTextHeight(text, text_width_)
                             : canvas->MeasureTextHeight(text, text_width_);
  if (plain)
    canvas->DrawPlainText(0, std::max(0, (text_height_ - used) / 2), text);
  else
    canvas->DrawText(0, std::max(0, (text_height_ - used) / 2), text);
  canvas->Invalidate();
}

void CSystemMsgBox::DrawPlainText(CCanvasObject* canvas, int32_t x, int32_t y, const char* text,
                                  int32_t weight) {
  canvas->SetTextColour(0x000000, 1.0);
  canvas->SetFont(GetFontSize(), weight, "宋体");
  canvas->DrawText(x, y, text);
}

int32_t CSystemMsgBox::GetButtonHeight() {
  const ImageFrameRecord picture = LoadResource(MSGBOX_OK_IMAGE, 0);
  return picture.image ? picture.height : 0;
}

int32_t CSystemMsgBox::GetFontSize() {
  const int32_t size = GetIntSetting(MSGBOX_FONT_SIZE_SETTING);
  return size > 0 && size <= kTextMaxSize ? size : MSGBOX_DEFAULT_FONT_SIZE;
}

std::string CSystemMsgBox::SetTitleFromApp() {
  const char* title = app_ ? app_->GetWindowTitle() : nullptr;
  return title ? title : "";
}

void CSystemMsgBox::DrawTitle() {
  CCanvasObject* canvas = GetTitleCanvas();
  if (!canvas) return;
  canvas->Clear();
  canvas->SetTextColour(0x000000, 1.0);
  canvas->SetFont(kTitleFontSize, 400, "宋体");
  canvas->DrawText(kTitleX, kTitleY, GetTitle().c_str());
  canvas->Invalidate();
}

// ---- answers --------------------------------------------------------------------------

uint32_t CSystemMsgBox::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    case MSGBOX_EVENT_TICK:
      UpdateCountdown();
      break;
    case MSGBOX_EVENT_OK:
      OnOk();
      break;
    case MSGBOX_EVENT_CANCEL:
      OnCancel();
      break;
    default:
      break;
  }
  return CFramedPanel::OnEvent(event);
}

void CSystemMsgBox::UpdateCountdown() {
  if (answered_) return;
  --countdown_;
  if (countdown_ >= 0) DrawCountdown();
  if (countdown_ < 0) AnswerExpiry();
}

void CSystemMsgBox::AnswerExpiry() {
  if (style_ & MSGBOX_STYLE_EXPIRY_CANCEL)
    OnCancel();
  else
    OnOk();
}

bool CSystemMsgBox::BeginAnswer() {
  // OK and then the close button before the deferred removal, or a click
  // and a tick in one frame, would otherwise answer twice.
  if (answered_) return false;
  answered_ = true;
  return true;
}

void CSystemMsgBox::Answer(EngineEvent result) {
  CancelActionsOf(GetId());
  SendEvent(&result);  // nothing for a record without target or event
  DestroyObject(this, true);
}

void CSystemMsgBox::OnOk() {
  if (!BeginAnswer()) return;
  if (!link_.empty()) {
    const std::string address =
        app_ ? app_->MakeSignedUrl(link_.c_str(), link_flag_ != 0) : link_;
    // Only web addresses open; anything else is refused with a log line.
    // The answer goes out either way.
    plat::open_with_default_handler(address);
  }
  Answer(ok_result_);
}

void CSystemMsgBox::OnCancel() {
  if (!BeginAnswer()) return;
  Answer(cancel_result_);
}

void CSystemMsgBox::SetLink(const char* link, int32_t flag) {
  link_ = link ? link : "";
  link_flag_ = flag;
}

// ---- geometry -------------------------------------------------------------------------

RECT CSystemMsgBox::ContentRect() const { return GetDestRect(FRAME_CENTRE); }

void CSystemMsgBox::PlaceInFrame(CEngineObject* object, double x, double y) {
  CCanvasObject* frame = GetFrameCanvas();
  if (!object || !frame) return;
  object->MoveTo(frame->GetLeft() + x + object->GetWidth() / 2,
                 frame->GetTop() + y + object->GetHeight() / 2);
}

// ---- the opener -----------------------------------------------------------------------

CSystemMsgBox* ShowSystemMsgBox(CGameObject* opener, CGameAppServices* app, const char* text,
                                const EngineEvent* ok, const EngineEvent* cancel,
                                int32_t seconds, uint32_t style, const char* face,
                                const char* ok_image, const char* cancel_image) {
  if (!opener) return nullptr;
  const int32_t count = std::max(opener->GetIntSetting(MSGBOX_POPUP_COUNT_SETTING), 0) + 1;
  opener->SetIntSetting(MSGBOX_POPUP_COUNT_SETTING, count);
  auto* box = new CSystemMsgBox;
  opener->AddObject(box);
  if (!box->IsAttached()) {
    delete box;
    return nullptr;
  }
  box->SetApp(app);
  box->CreateTexts(text, ok, cancel, seconds, style, face, ok_image, cancel_image);
  box->Show();
  box->SetDraggable(true);
  box->MoveTo(opener->GetViewWidth() / 2, opener->GetViewHeight() / 2);
  box->SetZ(MSGBOX_BASE_DEPTH + 2.0 * count);
  box->Invalidate();
  opener->PlaySound("Snd_msg", 1, nullptr);
  return box;
}
