// The boxes the table window opens over the table: message and quit boxes,
// another player's request to leave, and the box in which the player gives
// his own reason to leave.  They are panels, a layer above the shell, so the
// shell reaches them only through this interface; the panels implement it
// (panels/table_boxes_panels.h) and whoever makes the application hands
// that implementation to it (CGameAppBase::SetTableBoxes).
#pragma once

#include <cstdint>

#include "engine/core/engine_event.h"

// The depth of the boxes over the table; a sliding board goes above them.
constexpr double MSGBOX_BASE_DEPTH = 90000.0;

class CEngineObject;
class CGameAppServices;
class CGameObject;
class CViewObject;

class CTableBoxes {
 public:
  virtual ~CTableBoxes() = default;

  // A message box over `opener`, opened as the table window opens its boxes
  // (the pop-up count, draggable, centred, its sound): OK and Cancel with
  // their events, a countdown of `seconds`, the style bits, a face picture
  // and the buttons' pictures (null: the skin's).  With `link` the box shows
  // it as a link line of `link_flag`.  The box; null when it could not open.
  virtual CEngineObject* ShowMessageBox(CGameObject* opener, CGameAppServices* app,
                                        const char* text, const EngineEvent* ok,
                                        const EngineEvent* cancel, int32_t seconds,
                                        uint32_t style, const char* face,
                                        const char* ok_image = nullptr,
                                        const char* cancel_image = nullptr,
                                        const char* link = nullptr, int32_t link_flag = 0) = 0;

  // Another player's request to leave a running game, added to `table` with
  // its texts but not yet placed or shown (the table window does that): his nickname,
  // his reason, his face picture (null: none), the agree and refuse events
  // and the seconds before it answers by itself.  Null when it could not be
  // added.
  virtual CEngineObject* AddExitRequestBox(CViewObject* table, CGameAppServices* app,
                                           const char* nickname, const char* reason,
                                           const char* face, const EngineEvent* agree,
                                           const EngineEvent* refuse, int32_t seconds) = 0;

  // The box for the player's own reason to leave, added to `table` with its
  // text, OK and Cancel events, `reason_lines` lines of at most
  // `max_reason_bytes` bytes and its title, but not yet placed or shown.
  // Null when it could not be added.
  virtual CEngineObject* AddExitReasonBox(CViewObject* table, CGameAppServices* app,
                                          const char* text, const EngineEvent* ok,
                                          const EngineEvent* cancel, int32_t reason_lines,
                                          int32_t max_reason_bytes, const char* title) = 0;
};
