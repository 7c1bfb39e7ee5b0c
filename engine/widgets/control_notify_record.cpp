/*
 * Sends a hand or arrow request to one of two places.
 */
#include "engine/widgets/control_notify_record.h"

#include "engine/scene/game_object.h"
#include "platform/cursor.h"

void SetControlCursor(CGameObject* control, bool hand) {
  if (!control) return;
  // Looked up on each call, so a cursor object added or removed later counts from the next switch.
  if (CEngineObject* cursor = control->FindObjectByName("object_cursor")) {
    EngineEvent event{cursor->GetId(), hand ? ORVALIS_EVENT_CURSOR_HAND : ORVALIS_EVENT_CURSOR_RESTORE,
                      0, 0};
    control->SendEvent(&event);
    return;
  }
  control->SetCursorObject(
      plat::system_cursor(hand ? plat::SystemCursor::hand : plat::SystemCursor::arrow));
}
