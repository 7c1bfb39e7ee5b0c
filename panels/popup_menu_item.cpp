/*
 * Paints one menu row on its canvas for each mouse state. Draw fills the background, writes the
 * caption and then adds the separator and the icon, since the fill erases all of them. The setters
 * for text colour and separator redraw at once; the others wait for the next Draw. Font and letter
 * spacing stay on the canvas between drawings, and the hover and pressed states rely on that.
 */
#include "panels/popup_menu_item.h"

#include <cmath>

#include "engine/core/canvas_object.h"
#include "shell/truncate_with_ellipsis.h"

void CPopupMenuItem::Fill(uint32_t colour) {
  canvas_->SetFillColour(colour);
  canvas_->Clear();
}

// The text is centred vertically: a row 20 high with font size 12 starts it at 10 - 6 = 4.
void CPopupMenuItem::DrawCaptionAt() {
  const int32_t height = canvas_->GetPixelHeight();
  // A caption (a player's name in the user list's header) shows as written
  // and keeps inside the row: a longer one ends in dots.
  NameBox box;
  box.left = text_left_;
  box.right = canvas_->GetPixelWidth() - POPUP_ITEM_TEXT_RIGHT;
  box.top = int32_t(std::trunc(height / 2.0 - font_size_ / 2));
  DrawName(*canvas_, caption_, box);
}

// Lines take the canvas's text colour, so the text format is saved first and put back at the end.
// In a row 20 high the dark line is at 18 and the light one at 19.
void CPopupMenuItem::DrawSeparator() {
  const int32_t w = canvas_->GetPixelWidth(), h = canvas_->GetPixelHeight();
  TextStyle format;
  canvas_->GetTextFormat(&format);
  canvas_->SetTextColour(separator_dark_, 1.0);
  canvas_->DrawLine(separator_inset_, h - 2, w - separator_inset_, h - 2);
  canvas_->SetTextColour(separator_light_, 1.0);
  canvas_->DrawLine(separator_inset_, h - 1, w - separator_inset_, h - 1);
  canvas_->SetTextFormat(&format);  // the caption's colour again
}

// Centred between the row's left edge and the caption: with the caption at 40, a 24 icon starts at
// 8.
void CPopupMenuItem::DrawIcon() {
  const int32_t s = GetIconSize();
  const int32_t h = canvas_->GetPixelHeight();
  canvas_->DrawImage(&icon_, (text_left_ - s) / 2, int32_t(std::trunc((h - s) / 2.0)), s, s, 0,
                     1.0);
}

void CPopupMenuItem::Draw(int32_t state) {
  if (!canvas_) return;
  switch (state) {
    case CAPTION_STATE_NORMAL:
      Fill(normal_colour_);
      canvas_->SetAlpha(1.0);
      canvas_->SetFont(font_size_, bold_ ? 600 : 400, "宋体");
      canvas_->SetSpacing(bold_ ? 1 : 0, 0);
      canvas_->SetTextColour(text_colour_, 1.0);
      DrawCaptionAt();
      break;
    case CAPTION_STATE_HOVER:
      Fill(hover_colour_);
      canvas_->SetAlpha(1.0);
      canvas_->SetTextColour(text_colour_, 1.0);
      DrawCaptionAt();
      break;
    case CAPTION_STATE_PRESSED:
      canvas_->SetAlpha(1.0);
      // Zero means "invert", so black cannot serve as a pressed colour. Inverting works on what
      // the canvas already shows; a second pressed drawing in a row would turn it back.
      if (pressed_colour_ == 0) {
        // The hover picture as it stands, separator and icon included,
        // turned to its negative; nothing is drawn over it.
        canvas_->InvertRect(0, 0, canvas_->GetPixelWidth() - 1, canvas_->GetPixelHeight() - 1);
        canvas_->Invalidate();
        return;
      }
      Fill(pressed_colour_);
      canvas_->SetTextColour(0xFFFFFF, 1.0);
      DrawCaptionAt();
      break;
    case CAPTION_STATE_DISABLED:
      Fill(normal_colour_);
      canvas_->SetAlpha(0.3);
      canvas_->SetFont(font_size_, 400, "宋体");
      canvas_->SetTextColour(text_colour_, 1.0);
      DrawCaptionAt();
      break;
    default:
      return;
  }
  if (separator_) DrawSeparator();
  if (icon_.height > 0) DrawIcon();
  canvas_->Invalidate();
}

// Before the canvas exists the colour is only kept, and later drawings use it.
void CPopupMenuItem::SetTextColour(uint32_t colour) {
  text_colour_ = colour;
  if (!canvas_) return;
  canvas_->SetTextColour(colour, 1.0);
  Draw(CAPTION_STATE_NORMAL);
}

// Null removes the icon, because an empty record has height 0 and Draw then skips it.
void CPopupMenuItem::SetIcon(const ImageFrameRecord* icon) { icon_ = icon ? *icon : ImageFrameRecord{}; }

void CPopupMenuItem::SetSeparator(int32_t flag) {
  separator_ = flag;
  Draw(CAPTION_STATE_NORMAL);
}

int32_t CPopupMenuItem::SetTextLeft(int32_t x) {
  if (x > 0) text_left_ = x;
  return text_left_;
}

void CPopupMenuItem::SetBackgroundColours(uint32_t normal, uint32_t hover, uint32_t pressed) {
  normal_colour_ = normal;
  hover_colour_ = hover;
  pressed_colour_ = pressed;
}

void CPopupMenuItem::SetSeparatorColours(uint32_t dark, uint32_t light) {
  separator_dark_ = dark;
  separator_light_ = light;
}

// The icon is drawn as a square of this side: height 16 stays 16, while 32 is scaled to 24.
int32_t CPopupMenuItem::GetIconSize() {
  return icon_.height >= 1 && icon_.height <= 23 ? icon_.height : POPUP_ITEM_ICON_SIZE;
}

// Looked up on each call, so a next row that has been removed gives null and not a dangling
// pointer.
CPopupMenuItem* CPopupMenuItem::GetNext() {
  return next_ ? dynamic_cast<CPopupMenuItem*>(FindObjectById(next_)) : nullptr;
}

void CPopupMenuItem::SetNext(CPopupMenuItem* next) { next_ = next ? next->GetId() : 0; }
