/*
 * Fills in the dialog bar's record while the window is being created and skips painting once
 * drawing is switched off; every other message goes to the shell's frame.
 */
#include "table/game/main_frame.h"

#include "platform/messages.h"

bool CMainFrame::CreateDialogBar() {
  dialogBar.templateId = DialogBarRecord::kTemplate;
  dialogBar.style = DialogBarRecord::kStyle;
  dialogBar.controlId = DialogBarRecord::kControlId;
  dialogBar.buttonId = DialogBarRecord::kTopButton;
  dialogBar.created = true;
  return true;
}

intptr_t CMainFrame::WindowProc(uint32_t message, uintptr_t wparam, uintptr_t lparam) {
  if (message != plat::msg::create) return CGameFrameWnd::WindowProc(message, wparam, lparam);
  const intptr_t result = CGameFrameWnd::WindowProc(message, wparam, lparam);
  // A failed base creation returns before the bar's record is marked created, so GetDialogBar
  // stays null.
  if (result == -1) return -1;
  return CreateDialogBar() ? result : -1;
}

void CMainFrame::OnPaint() {
  // The host's default handling that follows validates the window.
  if (!drawingOff) CGameFrameWnd::OnPaint();
}
