/*
 * Hides a dialog and asks for its redraw, and draws the title from scratch each time the frame
 * calls for it.
 */
#include "panels/system_dialog.h"

#include "engine/core/canvas_object.h"

void SystemDialog::HideDialog() {
  Hide();
  Invalidate();
}

void SystemDialog::SetupFont() {
  CCanvasObject* canvas = GetTitleCanvas();
  if (!canvas) return;
  canvas->Clear();
  canvas->SetTextColour(0x000000, 1.0);
  canvas->SetFont(SYSTEM_DIALOG_TITLE_SIZE, 400, "宋体");
  canvas->DrawText(SYSTEM_DIALOG_TITLE_X, SYSTEM_DIALOG_TITLE_Y, GetTitle().c_str());
  canvas->Invalidate();
}
