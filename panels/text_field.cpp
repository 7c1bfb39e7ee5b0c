#include "panels/text_field.h"

#include <string>

#include "engine/core/input_module.h"

bool CTextField::IsDigitKey(uint32_t virtual_key) {
  return (virtual_key >= 0x30 && virtual_key <= 0x39) ||
         (virtual_key >= 0x60 && virtual_key <= 0x69);
}

void CTextField::OnCharInput(const MouseState* record) {
  if (!record || !(field_flags_ & TEXT_FIELD_EDITABLE)) return;
  if (!IsDigitKey(record->last_key_down)) return;
  CRichEdit::OnCharInput(record);
}

void CTextField::OnKeyInput(const MouseState* record) {
  if (!record || !(field_flags_ & TEXT_FIELD_EDITABLE)) return;
  CRichEdit::OnKeyInput(record);
}

void CTextField::TakeFocus() {
  SetFocusObject(FocusId());
  ClearHint();
  ShowCaretAt(caret_item_);
}

void CTextField::InsertNewLine() {
  if ((view_flags_ & RICHVIEW_SINGLE_LINE) && !(send_target_ && send_event_)) return;
  CRichEdit::InsertNewLine();
}

void CTextField::FormatBold(const char* text) {
  if (!text || !text[0]) return;
  const int32_t limit = GetMaxLength();
  if (limit > 0 && GetTextLength() >= limit) {
    OnLengthLimit();
    return;
  }
  if (field_flags_ & TEXT_FIELD_BOLD) {
    const std::string bold = std::string("<e=b>") + text + "<>";
    CRichTextView::InsertMarkup(bold.c_str());
  } else {
    CRichTextView::InsertMarkup(text);
  }
  if (limit <= 0) return;
  // What was just inserted stands before the caret: the excess goes from
  // there, one character at a time.  The loop ends when nothing stands
  // before the caret any more (removing "at the caret" with the caret at
  // the end would find nothing and never end).
  bool removed = false;
  while (GetTextLength() > limit) {
    if (caret_item_ == first_) break;
    RichItem* before = ItemBefore(caret_item_);
    if (!before) break;
    DeleteRange(before, before);
    removed = true;
  }
  if (removed) RequestRedraw();
}
