// The engine's event record and the event ids that the engine itself raises
// and handles.  Ids from 19840325 belong to the engine and its controls.
#pragma once

#include <cstdint>

// Kept in process only, so the two parameter words are pointer-sized: a text
// block or a mouse-state copy travels in them.
struct EngineEvent {
  uint32_t target = 0;  // object id, 0 = none
  uint32_t id = 0;      // event id, 0 = none
  uintptr_t p1 = 0;
  uintptr_t p2 = 0;
};

// Input events: a listener whose trigger lies in this range switches input on.
constexpr uint32_t ORVALIS_EVENT_MOUSE_ENTER = 19840325;
constexpr uint32_t ORVALIS_EVENT_MOUSE_LEAVE = 19840326;
constexpr uint32_t ORVALIS_EVENT_LBUTTON_DOWN = 19840328;
constexpr uint32_t ORVALIS_EVENT_LBUTTON_UP = 19840329;
constexpr uint32_t ORVALIS_EVENT_LDRAG_MOVE = 19840331;
constexpr uint32_t ORVALIS_EVENT_FOCUS_LOST = 19840353;
constexpr uint32_t ORVALIS_EVENT_PANEL_SHOWN = 19840355;
constexpr uint32_t ORVALIS_EVENT_PANEL_HIDDEN = 19840356;
constexpr uint32_t ORVALIS_EVENT_DRAG_MOVE = 19840372;
constexpr uint32_t ORVALIS_EVENT_SHOW = 19840375;
constexpr uint32_t ORVALIS_EVENT_HIDE = 19840376;
constexpr uint32_t ORVALIS_EVENT_TEXT = 19840388;
constexpr uint32_t ORVALIS_EVENT_TEXT2 = 19840389;

constexpr bool IsInputEventId(uint32_t id) {
  return id >= ORVALIS_EVENT_MOUSE_ENTER && id <= ORVALIS_EVENT_FOCUS_LOST;
}

// The text events hand a heap block over in p1; the receiving object frees it.
// Raisers make the block with NewEventText so that both sides agree on how
// it is allocated.
uintptr_t NewEventText(const char* text);
void FreeEventText(uintptr_t block);
