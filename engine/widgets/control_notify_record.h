// What the widgets share: the notification record an owner gives a control,
// the event ids of the cursor object, and the cursor switch of the buttons.
#pragma once

#include <cstdint>

#include "engine/core/engine_event.h"

class CGameObject;

// The event a control sends or posts to its owner when the user acts: the
// owner picks the target object and the event id (its own numbering, from
// 80000002 on in the client); p1 and p2 travel with it.
using ControlNotifyRecord = EngineEvent;

// Sent at once to the object named "object_cursor", when the program has
// one, instead of changing the system cursor.
constexpr uint32_t ORVALIS_EVENT_CURSOR_HAND = 19840357;
constexpr uint32_t ORVALIS_EVENT_CURSOR_RESTORE = 19840358;

// The record as given, or all zero for none.
inline ControlNotifyRecord CopyNotifyRecord(const ControlNotifyRecord* record) {
  return record ? *record : ControlNotifyRecord{};
}

// The hand (or, with `hand` false, the arrow) over the engine window: the
// cursor object hears of it when there is one, else the system shape is set.
void SetControlCursor(CGameObject* control, bool hand);
