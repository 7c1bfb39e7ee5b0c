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

// Input events, raised by the input module on objects that listen for them;
// a listener whose trigger lies in this range switches input on.
constexpr uint32_t ORVALIS_EVENT_MOUSE_ENTER = 19840325;
constexpr uint32_t ORVALIS_EVENT_MOUSE_LEAVE = 19840326;
constexpr uint32_t ORVALIS_EVENT_MOUSE_MOVE = 19840327;
constexpr uint32_t ORVALIS_EVENT_LBUTTON_DOWN = 19840328;
constexpr uint32_t ORVALIS_EVENT_LBUTTON_UP = 19840329;
constexpr uint32_t ORVALIS_EVENT_LBUTTON_CLICK = 19840330;
constexpr uint32_t ORVALIS_EVENT_LDRAG_MOVE = 19840331;
constexpr uint32_t ORVALIS_EVENT_RBUTTON_DOWN = 19840332;
constexpr uint32_t ORVALIS_EVENT_RBUTTON_UP = 19840333;
constexpr uint32_t ORVALIS_EVENT_RBUTTON_CLICK = 19840334;
constexpr uint32_t ORVALIS_EVENT_RDRAG_MOVE = 19840335;
constexpr uint32_t ORVALIS_EVENT_BUTTON_RELEASED = 19840336;
constexpr uint32_t ORVALIS_EVENT_LBUTTON_DBLCLK = 19840337;
constexpr uint32_t ORVALIS_EVENT_MOUSE_HOVER = 19840338;
constexpr uint32_t ORVALIS_EVENT_MOUSE_HOVER_END = 19840339;  // the first move after a hover
constexpr uint32_t ORVALIS_EVENT_MBUTTON = 19840340;          // middle press and release
constexpr uint32_t ORVALIS_EVENT_WHEEL_UP = 19840342;
constexpr uint32_t ORVALIS_EVENT_WHEEL_DOWN = 19840343;
constexpr uint32_t ORVALIS_EVENT_KEY_DOWN = 19840345;
constexpr uint32_t ORVALIS_EVENT_KEY_UP = 19840346;
constexpr uint32_t ORVALIS_EVENT_CHAR = 19840347;
constexpr uint32_t ORVALIS_EVENT_FIRST_LBUTTON_DOWN = 19840348;
constexpr uint32_t ORVALIS_EVENT_WINDOW_FOCUS_LOST = 19840349;
constexpr uint32_t ORVALIS_EVENT_MOUSE_ENTER_VIEW = 19840350;
constexpr uint32_t ORVALIS_EVENT_MOUSE_LEAVE_VIEW = 19840351;
constexpr uint32_t ORVALIS_EVENT_FOCUS_GAINED = 19840352;
constexpr uint32_t ORVALIS_EVENT_FOCUS_LOST = 19840353;
// Delivered at once to the object named "object_cursor" when the cursor is set.
constexpr uint32_t ORVALIS_EVENT_QUERY_CURSOR = 19840360;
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
