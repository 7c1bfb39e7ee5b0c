// The engine's input: the host window hands it every mouse, keyboard and
// focus message of the view, and it turns them into input events on the
// objects that listen for them, tracking the object under the pointer, the
// keyboard focus, a modal object that filters input, the hover timing, the
// double click, the pointer's entry into the window and the cursor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/engine_event.h"
#include "engine/core/engine_module.h"
#include "engine/core/mem_pool.h"
#include "engine/core/rect.h"
#include "platform/cursor.h"

class CObjectModule;

// Messages of the input module (1044, the freeing of a delivered event, is
// declared with the object module that sends it).
enum : uint32_t {
  ORVALIS_MSG_INPUT_ON = 1045,
  ORVALIS_MSG_INPUT_OFF = 1046,
};

// Bits of MouseState::flags.
constexpr uint32_t MOUSE_FLAG_LBUTTON = 0x10;
constexpr uint32_t MOUSE_FLAG_RBUTTON = 0x20;
constexpr uint32_t MOUSE_FLAG_HOVER = 0x10000;  // hover raised and not yet ended
constexpr uint32_t MOUSE_FLAG_MBUTTON = 0x80000;
constexpr uint32_t MOUSE_FLAG_KEY_HELD = 0x100000;
// Ctrl was down when the last key went down: events are delivered later,
// when the key state may have moved on.
constexpr uint32_t MOUSE_FLAG_CONTROL = 0x200000;

// The mouse-and-keyboard state; every input event raised through a listener
// carries a copy of it in p2.  The first twelve words stay 32-bit (handlers
// read dx and dy as int32_t); the pool word is pointer-wide.
struct MouseState {
  int32_t x = 0;  // window point minus the view rect's corner
  int32_t y = 0;
  int32_t dx = 0;  // change at the last mouse message
  int32_t dy = 0;
  uint32_t flags = 0;  // MOUSE_FLAG_*
  uint32_t hover = 0;  // object under the pointer that takes input
  uint32_t focus = 0;  // keyboard focus object
  uint32_t key_data = 0;  // flags word of the last key message
  uint32_t last_key_down = 0;  // virtual key; cleared when it is released
  uint32_t last_key_up = 0;  // virtual key; cleared when it is pressed
  uint32_t repeat_count = 0;
  // The last character's bytes in memory order: (byte, 0) or (lead, trail).
  uint32_t character = 0;
  CMemPool* snapshot_pool = nullptr;
};
static_assert(offsetof(MouseState, dx) == 8 && offsetof(MouseState, dy) == 12);
static_assert(offsetof(MouseState, character) == 44);
static_assert(offsetof(MouseState, snapshot_pool) == 48);

// The state an input event carries (its p2).
inline const MouseState* MouseRecord(const EngineEvent* event) {
  return reinterpret_cast<const MouseState*>(event->p2);
}

// The character word of one or two GBK bytes, first byte lowest.
constexpr uint32_t MakeCharacterWord(uint8_t first, uint8_t second) {
  return uint32_t(first) | uint32_t(second) << 8;
}

class CInputModule : public CEngineModule {
 public:
  CInputModule();
  ~CInputModule() override;

  int Init() override;
  int Uninit() override;
  int Frame() override;  // every 100 ms: hover timing, objects moving under the pointer, entry
  // Nothing queued and no hover still to time (objects move under a still
  // pointer only while the object module works).
  bool IsResting() override;
  uint32_t GetID() override { return ORVALIS_MODULE_INPUT; }
  const char* GetName() override { return "InputModule"; }
  int OnMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) override;
  uint32_t GetQueueLimit() override { return 1024; }

  // The host window's messages.  Positions are in window coordinates; `keys`
  // is the message's key-flags word.
  virtual void OnMouseMove(int32_t x, int32_t y, uint32_t keys);
  // The wheel's point is turned into window coordinates by the host first;
  // the delta's low 16 bits count, signed.
  virtual void OnMouseWheel(int32_t x, int32_t y, uint32_t delta, uint32_t keys);
  virtual void OnLButtonDown(int32_t x, int32_t y, uint32_t keys);
  virtual void OnLButtonUp(int32_t x, int32_t y, uint32_t keys);
  virtual void OnLButtonDblClk(int32_t x, int32_t y, uint32_t keys);
  virtual void OnRButtonDown(int32_t x, int32_t y, uint32_t keys);
  virtual void OnRButtonUp(int32_t x, int32_t y, uint32_t keys);
  virtual void OnMButtonDown(int32_t x, int32_t y, uint32_t keys);
  virtual void OnMButtonUp(int32_t x, int32_t y, uint32_t keys);
  virtual void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags);
  virtual void OnKeyUp(uint32_t key, uint32_t repeat, uint32_t flags);
  virtual void OnChar(uint32_t code);
  virtual void OnKillFocus();

  // 1 when the object exists and its hit test passes at (x, y).
  virtual uint32_t HitTestObject(int32_t x, int32_t y, uint32_t id);
  // The modal filter: 1 when input may reach the object.
  virtual uint32_t IsInputAllowed(uint32_t id);
  virtual void UpdateHover(int32_t x, int32_t y);
  // Reduces the point by the view rect's corner (written back), stores it and
  // its change, and restarts the hover timing.
  virtual void UpdateMousePosition(POINT* point);
  virtual void FreeDeliveredEvent(EngineEvent* event);
  virtual void ReplayMouseMove();
  virtual void Unused(uintptr_t) {}
  virtual void ClearHover();
  virtual void OnSetCursor();
  virtual void SetHoverTime(uint32_t ms) { hover_time_ = ms; }
  virtual void SetModalObject(uint32_t id) { modal_object_ = id; }
  // Answers the previous target.
  virtual uint32_t SetWindowEventTarget(uint32_t id);
  // Answers the previous focus, or 0 when nothing changed.
  virtual uint32_t SetFocusObject(uint32_t id);
  virtual void SetCursorObject(plat::Cursor cursor);
  virtual void ShowCursor(uint32_t show);
  virtual void AddInputListener(uint32_t event_id, const EngineEvent* event);
  virtual void RemoveInputListener(uint32_t event_id);
  // Raises an input event on an object; 1 when something was posted.
  virtual uint32_t DispatchInputEvent(uint32_t event_id, uint32_t object_id);

  void GetMouseState(MouseState* out) const { *out = state_; }

  uint32_t GetWindowEventTarget() const { return window_event_target_; }
  uint32_t GetModalObject() const { return modal_object_; }
  uint32_t IsInputOn() const { return input_on_; }
  uint32_t IsPointerInside() const { return pointer_inside_; }
  plat::Cursor GetCursor() const { return cursor_; }
  CMemPool* GetSnapshotPool() const { return snapshot_pool_; }
  CMemPool* GetEventPool() const { return event_pool_; }

 private:
  CObjectModule* ObjectModule();
  // Raises on the window-event target, then on the hover object.
  void RaiseOnBoth(uint32_t event_id);
  // Raises on the window-event target, then on the focus object.
  void RaiseOnKeyTargets(uint32_t event_id);
  bool ButtonHeld() const { return state_.flags & (MOUSE_FLAG_LBUTTON | MOUSE_FLAG_RBUTTON); }
  void CheckHoverUnderPointer(CObjectModule* objects);
  void CheckPointerInside();

  uint8_t pending_lead_byte_ = 0;
  CMemPool* snapshot_pool_ = nullptr;
  CMemPool* event_pool_ = nullptr;
  MouseState state_;
  uint32_t window_event_target_ = 0;
  uint32_t hover_time_ = 500;
  uint32_t hover_elapsed_ = 0;
  uint32_t last_press_time_ = 0;  // 0 = no double click pending
  int32_t last_press_x_ = 0;
  int32_t last_press_y_ = 0;
  uint32_t double_click_time_ = 500;
  uint32_t last_frame_time_ = 0;
  plat::Cursor cursor_;
  uint32_t cursor_shown_ = 1;
  uint32_t pointer_inside_ = 0;
  uint32_t first_press_seen_ = 0;
  uint32_t input_on_ = 1;
  uint32_t modal_object_ = 0;
};
