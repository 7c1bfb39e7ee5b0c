/*
 * Adds a field for a typed reason to a two-button message box and sends the text along with the OK
 * answer. MeasureText makes room for the field and has to run before DrawText, which places it by
 * the stored text_width_ and text_height_. OnOk then reads the field, passes its text on or frees
 * it, and destroys the box.
 */
#include "panels/exit_reason_box.h"

#include <algorithm>

#include "engine/core/canvas_object.h"
#include "engine/widgets/rich_edit.h"

namespace {

constexpr int32_t kFieldPad = 6;  // the field's frame round its text area
constexpr double kReasonFieldRise = 0.001;

}  // namespace

void CExitReasonBox::SetText(const char* text, const EngineEvent* ok, const EngineEvent* cancel,
                             int32_t reason_lines) {
  reason_lines_ = reason_lines > 0 ? std::min(reason_lines, EXIT_REASON_MAX_LINES)
                                   : EXIT_REASON_DEFAULT_LINES;
  CreateTexts(text, ok, cancel, 0, MSGBOX_STYLE_TWO_BUTTONS | MSGBOX_STYLE_EXPIRY_CANCEL, nullptr,
              nullptr, nullptr);
}

void CExitReasonBox::SetMaxLength(int32_t bytes) {
  // Before DrawText has made the field this does nothing, and the limit is not remembered.
  if (reason_input_) reason_input_->SetMaxLength(bytes);
}

bool CExitReasonBox::MeasureText(CCanvasObject* canvas, const char* text, int32_t font_size) {
  text_width_ = GetCharsPerLine() * font_size;
  const int32_t measured = canvas ? canvas->MeasureTextHeight(text, text_width_) : 0;
  // The message gets at least GetMinLines() lines: with 2 lines at size 12, a measured height of
  // 12 still counts as 24.
  text_height_ = std::max(measured, GetMinLines() * font_size) + kFieldPad + FieldHeight();
  return true;
}

void CExitReasonBox::DrawText(CCanvasObject* canvas, const char* text) {
  if (!canvas || !text) return;
  canvas->DrawText(0, 0, text);
  canvas->Invalidate();
  // Later calls only redraw the message, so a reason already typed survives.
  if (reason_input_) return;

  auto* field = new CRichEdit;
  AddObject(field);
  if (!field->IsAttached()) {
    delete field;
    return;
  }
  const int32_t fs = GetFontSize();
  field->CreateEdit(text_width_ + kFieldPad, FieldHeight() + kFieldPad, 0);
  field->ResizeTextArea(text_width_, FieldHeight());
  field->SetBackgroundColour(EXIT_REASON_BACKGROUND);
  field->SetDefaultFontSize(fs);
  if (CCanvasObject* background = field->GetBackgroundCanvas())
    background->DrawBorder(EXIT_REASON_BORDER, 1);
  // At the bottom of the text area, under the message.
  const RECT content = ContentRect();
  const double left = canvas->GetLeft() - GetFrameCanvas()->GetLeft();
  // Subtracting the same pad and field height that MeasureText added puts the field right below
  // the message.
  PlaceInFrame(field, left, content.top + fs + text_height_ - (FieldHeight() + kFieldPad));
  field->SetZ(canvas->GetZ() + kReasonFieldRise);
  AddChild(field, MSGBOX_PART_LINK);
  reason_input_ = field;
}

void CExitReasonBox::OnOk() {
  if (!BeginAnswer()) return;
  CancelActionsOf(GetId());
  char* reason = reason_input_ ? reason_input_->GetPlainText()
                               : reinterpret_cast<char*>(NewEventText(""));
  // Works on a copy, so ok_result_ keeps its own p1.
  EngineEvent result = ok_result_;
  result.p1 = reinterpret_cast<uintptr_t>(reason);
  // One free in every case: the receiver's once it has the text, else ours.
  if (reason && result.target && result.id && FindObjectById(result.target))
    SendEvent(&result);
  else
    FreeEventText(result.p1);
  DestroyObject(this, true);
}
