/*
 * Draws a list row in its normal, hover, pressed or disabled look. DrawState chooses the clearing,
 * opacity and font weight, DrawRowCaption centres the caption, and the canvas is invalidated at
 * the end. The pressed look works on the pixels already there, so it depends on the drawing before
 * it.
 */
#include "engine/widgets/text_list_item.h"

#include "engine/core/canvas_object.h"

void CTextListItem::DrawRowCaption(int32_t weight) {
  canvas_->SetFont(font_size_, weight, "宋体");
  // Captions include players' names and typed values: plain text.
  canvas_->DrawPlainTextCentred(canvas_->GetPixelWidth() / 2, canvas_->GetPixelHeight() / 2,
                                caption_.c_str());
}

void CTextListItem::DrawState(int32_t state) {
  if (!canvas_) return;
  switch (state) {
    case CAPTION_STATE_NORMAL:
      canvas_->Clear();
      canvas_->SetAlpha(1.0);
      DrawRowCaption(400);
      break;
    case CAPTION_STATE_HOVER:
      canvas_->Clear();
      canvas_->SetAlpha(1.0);
      DrawRowCaption(700);
      // Tinting after the caption colours the text's pixels too; the border comes last and so
      // stays untinted.
      canvas_->TintPixels(TEXT_LIST_HOVER_TINT, 0.2);
      canvas_->DrawBorder(TEXT_LIST_HOVER_BORDER, 1);
      break;
    case CAPTION_STATE_PRESSED:
      // The hover drawing, inverted: nothing is cleared.
      canvas_->SetAlpha(1.0);
      canvas_->InvertRect(0, 0, canvas_->GetPixelWidth() - 1, canvas_->GetPixelHeight() - 1);
      break;
    case CAPTION_STATE_DISABLED:
      canvas_->Clear();
      canvas_->SetAlpha(0.3);
      DrawRowCaption(400);
      break;
    default:
      break;
  }
  canvas_->Invalidate();
}
