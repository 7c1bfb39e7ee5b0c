// The base of the safe box's small dialogs (the key pad, the preset, save
// and take dialogs): a framed panel whose title is drawn in the system
// boxes' small font and which hides rather than closes.
#pragma once

#include "engine/widgets/framed_panel.h"

constexpr int32_t SYSTEM_DIALOG_TITLE_SIZE = 12;
constexpr int32_t SYSTEM_DIALOG_TITLE_X = 5;
constexpr int32_t SYSTEM_DIALOG_TITLE_Y = 6;

class SystemDialog : public CFramedPanel {
 public:
  // The frame's title drawing.
  void DrawTitle() override { SetupFont(); }

  // Hidden and redrawn; the dialog stays for its next showing.
  virtual void HideDialog();
  // When the title canvas exists: cleared, and the title drawn in 宋体 12,
  // weight 400, at (5, 6).
  void SetupFont();
};
