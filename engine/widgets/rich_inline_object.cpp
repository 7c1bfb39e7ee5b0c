/*
 * Builds the image bodies of inline objects and the clickable link items, and reports clicks on
 * both to an owner view. A button listens on its body image and has the events sent to its own
 * panel, where OnEvent turns them into picture frames and, on a click, into a posted address. A
 * link item has no picture in the text; its enter and leave methods show and hide a separate hover
 * image. PostAddress serves both, and the view is known only by its id.
 */
#include "engine/widgets/rich_inline_object.h"

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/control_notify_record.h"
#include "engine/widgets/rich_text_view.h"

namespace {

// The address travels as a copy: the object that sent it may be destroyed
// (view cleared, object removed) before the posted event arrives.
void PostAddress(CEngineObject* from, uint32_t owner, const std::string& address) {
  EngineEvent event{owner, RICHVIEW_EVENT_OPEN_URL, NewEventText(address.c_str()), 0};
  from->PostEvent(&event);
}

}  // namespace

// The text a copy shows until one of the setters succeeds in making a body.
CRichInlineObject::CRichInlineObject() : alt_text_("[未知物体]") {}

// Builds the new image completely before the old one is touched, so a failure leaves the present
// body in place. Each side falls back on its own: a 100 by 50 picture with width 0 and height 30
// becomes 100 by 30, without keeping its proportions.
bool CRichInlineObject::MakeBody(const ImageFrameRecord& frame, int32_t width, int32_t height) {
  CImageObject* image = CreateImage(&frame);
  if (!image) return false;
  const double w = width > 0 ? width : image->GetWidth();
  const double h = height > 0 ? height : image->GetHeight();
  image->SetSize(w, h);
  image->Invalidate();
  CImageObject* old = image_;
  image_ = image;
  SetBody(image, RICH_INLINE_BODY_LINK);
  SetSize(w, h);
  // Only after SetBody has put the new image in place, so that the panel never has a destroyed
  // object as its body.
  if (old) DestroyObject(old, false);
  return true;
}

void CRichInlineObject::SetBodyFrame(int32_t frame) {
  if (!image_) return;
  image_->SetFrame(frame);
  image_->Invalidate();
}

uint32_t CRichInlineObject::SetPicture(const ImageFrameRecord* frame, int32_t width,
                                       int32_t height) {
  // The id is answered even when no body could be made, so it is no sign of success.
  if (frame && MakeBody(*frame, width, height)) SetAltText("[图片]");
  return GetId();
}

void CRichInlineObject::SetAnimation(const char* name, int32_t width, int32_t height) {
  if (!name || !MakeBody(LoadResource(name, 0), width, height)) return;
  StartFrameAnimation(image_, 0, 0xFFFFFFFF, 0, 0, nullptr);
  SetAltText("[动画]");
}

void CRichInlineObject::SetButton(const char* name, uint32_t owner, int32_t width,
                                  int32_t height) {
  owner_view_ = owner;
  if (!name || !MakeBody(LoadResource(name, 0), width, height)) return;
  // Each trigger is forwarded under its own id, which is why OnEvent can test for the same
  // constants. MakeBody has just made a fresh image, so a second call does not double the
  // listeners.
  for (uint32_t id : {ORVALIS_EVENT_MOUSE_ENTER, ORVALIS_EVENT_MOUSE_LEAVE,
                      ORVALIS_EVENT_LBUTTON_DOWN, ORVALIS_EVENT_LBUTTON_CLICK})
    image_->AddListener(id, GetId(), id, 0, 0);
  SetAltText("[按钮]");
}

void CRichInlineObject::ShowObject() {
  Show();
  Invalidate();
}

void CRichInlineObject::HideObject() {
  Hide();
  Invalidate();
}

void CRichInlineObject::SetObjectClip(RECT rect) {
  SetClipRect(rect);
  Invalidate();
}

uint32_t CRichInlineObject::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    case ORVALIS_EVENT_MOUSE_ENTER:
      SetControlCursor(this, true);
      SetBodyFrame(RICH_BUTTON_FRAME_HOVER);
      return 0;
    case ORVALIS_EVENT_MOUSE_LEAVE:
      SetControlCursor(this, false);
      SetBodyFrame(RICH_BUTTON_FRAME_NORMAL);
      return 0;
    case ORVALIS_EVENT_LBUTTON_DOWN:
      SetBodyFrame(RICH_BUTTON_FRAME_PRESSED);
      return 0;
    case ORVALIS_EVENT_LBUTTON_CLICK:
      // After the release the pointer is still over the button, so it returns to the hover frame
      // and not to the normal one.
      SetBodyFrame(RICH_BUTTON_FRAME_HOVER);
      if (owner_view_ != 0) PostAddress(this, owner_view_, url_);
      return 0;
    // The panel base raises these when its input is switched; the body's own
    // switch is used here so that they are not raised once more.
    case ORVALIS_EVENT_PANEL_SHOWN:
      SetBodyFrame(RICH_BUTTON_FRAME_HOVER);
      if (image_) image_->SetInputEnabled(true);
      return 0;
    case ORVALIS_EVENT_PANEL_HIDDEN:
      SetBodyFrame(RICH_BUTTON_FRAME_DISABLED);
      if (image_) image_->SetInputEnabled(false);
      return 0;
    case RICH_INLINE_EVENT_REFIT:
      OnRefit(static_cast<int32_t>(event->p1), static_cast<int32_t>(event->p2));
      return 0;
    default:
      return CPanelObject::OnEvent(event);
  }
}

CLinkItem::~CLinkItem() {
  // The hover picture is an object of its own and not the body, so it has to be destroyed
  // separately.
  if (hover_ && IsAttached()) DestroyObject(hover_, false);
}

void CLinkItem::SetLink(const char* address, const char* hover, uint32_t owner) {
  address_ = address ? address : "";
  owner_view_ = owner;
  // Address and owner are replaced by each call, but the hover picture is made once: with one
  // present, a new name is ignored.
  if (!hover || !*hover || hover_) return;
  const ImageFrameRecord frame = LoadResource(hover, 0);
  if (!frame.image) return;
  hover_ = CreateImage(&frame);
  if (hover_) hover_->Hide();
}

void CLinkItem::OnClick(int32_t, int32_t) {
  // A link without an address or an owner still shows its hover picture but does nothing on a
  // click.
  if (address_.empty() || owner_view_ == 0) return;
  PostAddress(this, owner_view_, address_);
}

void CLinkItem::OnEnter(int32_t, int32_t) {
  if (!hover_) return;
  if (CEngineObject* owner = FindObjectById(owner_view_)) {
    hover_->SetZ(GetZAbove() + 1.0);
    // Made transparent before it is shown, so that it does not flash at full strength before the
    // fade begins. If the owner is gone, the picture keeps its last place and alpha.
    hover_->SetAlpha(0);
    // Over the middle of the owner's text; a plain owner's own middle.
    CEngineObject* canvas = owner;
    if (auto* view = dynamic_cast<CRichTextView*>(owner); view && view->GetTextCanvas())
      canvas = view->GetTextCanvas();
    hover_->MoveTo(canvas->GetX(), canvas->GetY());
  }
  hover_->Show();
  hover_->Invalidate();
  // A fade from an earlier visit may still be running, since OnLeave only hides the picture; it is
  // stopped so that two fades do not work on the same alpha.
  CancelActionsOf(hover_->GetId());
  StartAlphaPulse(hover_, 0.1, 1.0, 0, nullptr);
}

void CLinkItem::OnLeave(int32_t, int32_t) {
  if (!hover_) return;
  hover_->Hide();
  hover_->Invalidate();
}

void CLinkItem::SetHandCursor() { SetControlCursor(this, true); }
