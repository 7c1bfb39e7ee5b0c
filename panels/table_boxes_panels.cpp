/*
 * Makes the table window's pop-up boxes and hands each back as a plain engine object, or null when
 * it could not be added. The message box is built by a shared function, while the two exit boxes
 * are attached here first and filled in afterwards.
 */
#include "panels/table_boxes_panels.h"

#include "engine/scene/view_object.h"
#include "panels/exit_reason_box.h"
#include "panels/request_boxes.h"
#include "panels/system_msg_box.h"

CEngineObject* CPanelTableBoxes::ShowMessageBox(CGameObject* opener, CGameAppServices* app,
                                                const char* text, const EngineEvent* ok,
                                                const EngineEvent* cancel, int32_t seconds,
                                                uint32_t style, const char* face,
                                                const char* ok_image, const char* cancel_image,
                                                const char* link, int32_t link_flag) {
  CSystemMsgBox* box = ShowSystemMsgBox(opener, app, text, ok, cancel, seconds, style, face,
                                        ok_image, cancel_image);
  // The link goes in after the box has been built with its text. A null link leaves the box as it
  // is, and a null box is passed on as null.
  if (box && link) box->SetLink(link, link_flag);
  return box;
}

CEngineObject* CPanelTableBoxes::AddExitRequestBox(CViewObject* table, CGameAppServices* app,
                                                   const char* nickname, const char* reason,
                                                   const char* face, const EngineEvent* agree,
                                                   const EngineEvent* refuse, int32_t seconds) {
  auto* box = new CExitRequestBox;
  table->AddObject(box);
  // A box the table did not take still belongs to this function, so it is deleted here and the
  // caller gets null.
  if (!box->IsAttached()) {
    delete box;
    return nullptr;
  }
  box->SetApp(app);
  box->SetText(nickname, reason, face, agree, refuse, seconds);
  return box;
}

CEngineObject* CPanelTableBoxes::AddExitReasonBox(CViewObject* table, CGameAppServices* app,
                                                  const char* text, const EngineEvent* ok,
                                                  const EngineEvent* cancel, int32_t reason_lines,
                                                  int32_t max_reason_bytes, const char* title) {
  auto* box = new CExitReasonBox;
  table->AddObject(box);
  if (!box->IsAttached()) {
    delete box;
    return nullptr;
  }
  box->SetApp(app);
  box->SetText(text, ok, cancel, reason_lines);
  box->SetMaxLength(max_reason_bytes);
  box->SetTitle(title);
  return box;
}

CTableBoxes* PanelTableBoxes() {
  // Built on the first call and kept until the program ends, so callers share it and must not
  // delete it.
  static CPanelTableBoxes boxes;
  return &boxes;
}
