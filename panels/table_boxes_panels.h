// The table window's boxes as the panels draw them: the system message box,
// the exit request and the exit reason box behind the shell's CTableBoxes.
#pragma once

#include "shell/table_boxes.h"

class CPanelTableBoxes : public CTableBoxes {
 public:
  CEngineObject* ShowMessageBox(CGameObject* opener, CGameAppServices* app, const char* text,
                                const EngineEvent* ok, const EngineEvent* cancel,
                                int32_t seconds, uint32_t style, const char* face,
                                const char* ok_image, const char* cancel_image, const char* link,
                                int32_t link_flag) override;
  CEngineObject* AddExitRequestBox(CViewObject* table, CGameAppServices* app,
                                   const char* nickname, const char* reason, const char* face,
                                   const EngineEvent* agree, const EngineEvent* refuse,
                                   int32_t seconds) override;
  CEngineObject* AddExitReasonBox(CViewObject* table, CGameAppServices* app, const char* text,
                                  const EngineEvent* ok, const EngineEvent* cancel,
                                  int32_t reason_lines, int32_t max_reason_bytes,
                                  const char* title) override;
};

// The one instance, for the application to be given.
CTableBoxes* PanelTableBoxes();
