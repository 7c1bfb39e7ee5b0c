// The small panels that live inside a rich-text view: an inline object (a
// picture, an animation or an image button standing in the text like a
// character) and a link item (the address and hover picture of one link
// region).  Both tell their owner view of a click by posting
// RICHVIEW_EVENT_OPEN_URL with a copy of the address.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/rect.h"
#include "engine/render/image_record.h"
#include "engine/scene/panel_object.h"

class CImageObject;

// Posted to the owner view on a click: p1 is a text block made with
// NewEventText (the object may be gone when it arrives), which the receiver
// frees with FreeEventText; p2 is 0.
constexpr uint32_t RICHVIEW_EVENT_OPEN_URL = 80000007;
// Sent to an inline object with the view's text-area width and height.
constexpr uint32_t RICH_INLINE_EVENT_REFIT = 1050;

// The body follows the panel in every respect.
constexpr uint32_t RICH_INLINE_BODY_LINK = 0x1BC0EB;

// Frames of a button's picture.
constexpr int32_t RICH_BUTTON_FRAME_NORMAL = 0;
constexpr int32_t RICH_BUTTON_FRAME_HOVER = 1;
constexpr int32_t RICH_BUTTON_FRAME_PRESSED = 2;
constexpr int32_t RICH_BUTTON_FRAME_DISABLED = 3;

class CRichInlineObject : public CPanelObject {
 public:
  CRichInlineObject();
  uint32_t OnEvent(EngineEvent* event) override;

  // 1. A still picture; a width or height of 0 takes the picture's own.
  // Answers the object's own id.
  virtual uint32_t SetPicture(const ImageFrameRecord* frame, int32_t width, int32_t height);
  // 2. The named picture's frames, played endlessly from frame 0.
  virtual void SetAnimation(const char* name, int32_t width, int32_t height);
  // 3. An image button whose frames are its states; clicks go to `owner`.
  virtual void SetButton(const char* name, uint32_t owner, int32_t width, int32_t height);
  // 4. The view's text area changed: a derived object that can change its
  // size does so here.
  virtual void OnRefit(int32_t, int32_t) {}
  // 5.
  virtual void SetUrl(const char* text) { url_ = text ? text : ""; }
  virtual void ShowObject();
  virtual void HideObject();
  virtual void SetObjectClip(RECT rect);
  virtual void SetAltText(const char* text) { alt_text_ = text ? text : ""; }
  // 10. What copying puts in the object's place.
  virtual const char* GetAltText() { return alt_text_.c_str(); }
  virtual uint32_t GetBodyId() { return body_ ? body_->GetId() : 0; }
  virtual int32_t GetWidthPx() { return static_cast<int32_t>(GetWidth()); }
  virtual int32_t GetHeightPx() { return static_cast<int32_t>(GetHeight()); }
  virtual void Reserved14() {}

  const std::string& GetUrl() const { return url_; }
  uint32_t GetOwnerView() const { return owner_view_; }
  CImageObject* GetImageObject() const { return image_; }

 protected:
  // Makes an image of the frame, sized, the new body; false without one.
  bool MakeBody(const ImageFrameRecord& frame, int32_t width, int32_t height);
  void SetBodyFrame(int32_t frame);

  CImageObject* image_ = nullptr;
  std::string alt_text_;
  std::string url_;
  uint32_t owner_view_ = 0;
};

class CLinkItem : public CPanelObject {
 public:
  ~CLinkItem() override;

  // 1. An empty hover name makes no hover picture.
  virtual void SetLink(const char* address, const char* hover, uint32_t owner);
  // 2. Posts the address to the owner view; an empty address sends nothing.
  virtual void OnClick(int32_t x, int32_t y);
  // 3. Fades the hover picture in over the owner view's centre.
  virtual void OnEnter(int32_t x, int32_t y);
  // 4.
  virtual void OnLeave(int32_t x, int32_t y);
  // 5.
  virtual void SetHandCursor();

  const std::string& GetAddress() const { return address_; }
  CImageObject* GetHoverImage() const { return hover_; }

 private:
  std::string address_;
  CImageObject* hover_ = nullptr;
  uint32_t owner_view_ = 0;
};
