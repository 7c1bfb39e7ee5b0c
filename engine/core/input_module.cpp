/*
 * Turns the host window's mouse, keyboard and focus messages into events on scene objects. The
 * handlers update one shared MouseState; DispatchInputEvent then copies it for a listener and
 * posts the event to the object module, and the blocks come back later through FreeDeliveredEvent.
 * Since delivery is queued, a listener sees the state as it stood when the event was raised. Frame
 * covers what no message announces: hover timing, objects moving beneath a still pointer, a lost
 * focus object and the pointer crossing the window's edge. Init has to come first, because without
 * its pools nothing is dispatched.
 */
#include "engine/core/input_module.h"

#include "engine/core/engine_object.h"
#include "engine/core/game_core.h"
#include "engine/core/object_module.h"
#include "platform/input.h"
#include "platform/key_map.h"
#include "platform/window.h"

namespace {

constexpr uint32_t kBlocksPerChunk = 64;
constexpr uint32_t kFrameInterval = 100;

// Wrap-around arithmetic: positions come from outside and may be extreme.
int32_t Minus(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

}  // namespace

CInputModule::CInputModule() : cursor_(plat::system_cursor(plat::SystemCursor::arrow)) {}

CInputModule::~CInputModule() { Uninit(); }

int CInputModule::Init() {
  if (!snapshot_pool_) {
    snapshot_pool_ = new CMemPool;
    snapshot_pool_->Init(sizeof(MouseState), kBlocksPerChunk);
  }
  if (!event_pool_) {
    event_pool_ = new CMemPool;
    event_pool_->Init(sizeof(EngineEvent), kBlocksPerChunk);
  }
  state_.snapshot_pool = snapshot_pool_;
  SetInterval(kFrameInterval);
  return 1;
}

// Runs again from the destructor after an explicit call; the nulled pointers make that second pass
// harmless, and DispatchInputEvent refuses to work without the pools.
int CInputModule::Uninit() {
  delete snapshot_pool_;
  snapshot_pool_ = nullptr;
  delete event_pool_;
  event_pool_ = nullptr;
  state_.snapshot_pool = nullptr;
  return 1;
}

int CInputModule::OnMessage(uint32_t message, uintptr_t wparam, uintptr_t) {
  switch (message) {
    case ORVALIS_MSG_FREE_INPUT_EVENT:
      FreeDeliveredEvent(reinterpret_cast<EngineEvent*>(wparam));
      break;
    case ORVALIS_MSG_INPUT_ON:
      input_on_ = 1;
      break;
    // Stops the mouse, key and character handlers, except for the first-press event of
    // OnLButtonDown. OnKillFocus and Frame's own checks still raise events.
    case ORVALIS_MSG_INPUT_OFF:
      input_on_ = 0;
      break;
    default:
      break;
  }
  return 1;
}

CObjectModule* CInputModule::ObjectModule() {
  return dynamic_cast<CObjectModule*>(GetModule(ORVALIS_MODULE_OBJECT));
}

// ---------------------------------------------------------------------------
// Raising events

uint32_t CInputModule::DispatchInputEvent(uint32_t event_id, uint32_t object_id) {
  // Id 0 stands for no object, so callers pass an unset target, hover or focus without testing it.
  if (object_id == 0 || !event_pool_ || !snapshot_pool_) return 0;
  CObjectModule* objects = ObjectModule();
  if (!objects) return 0;
  CEngineObject* object = objects->FindById(object_id);
  if (!object) return 0;

  // Ids that IsInputEventId rejects skip the listeners: one event goes to the object itself,
  // without a snapshot.
  if (!IsInputEventId(event_id)) {
    auto* event = static_cast<EngineEvent*>(event_pool_->Alloc(sizeof(EngineEvent)));
    if (!event) return 0;
    *event = EngineEvent{object_id, event_id, 0, 0};
    PostModuleMessage(ORVALIS_MODULE_OBJECT, ORVALIS_MSG_DELIVER_INPUT_EVENT,
                      reinterpret_cast<uintptr_t>(event), 0);
    return 1;
  }

  uint32_t posted = 0;
  // The lookup's cursor: nothing in the loop body moves it, so GetNthListener has to, or the loop
  // would not end.
  uint32_t index = 0;
  while (const EngineEvent* stored = object->GetNthListener(event_id, &index)) {
    auto* event = static_cast<EngineEvent*>(event_pool_->Alloc(sizeof(EngineEvent)));
    auto* snapshot = static_cast<MouseState*>(snapshot_pool_->Alloc(sizeof(MouseState)));
    // Either block may be missing. The other is handed back and the remaining listeners are
    // skipped, yet the answer stays 1 if an earlier one was served.
    if (!event || !snapshot) {
      event_pool_->Free(event);
      snapshot_pool_->Free(snapshot);
      break;
    }
    *snapshot = state_;
    *event = *stored;
    // A listener registered with its own p2 keeps that value and gets no state copy, so its
    // handler must not read p2 as a MouseState.
    if (event->p2 == 0)
      event->p2 = reinterpret_cast<uintptr_t>(snapshot);
    else
      snapshot_pool_->Free(snapshot);
    PostModuleMessage(ORVALIS_MODULE_OBJECT, ORVALIS_MSG_DELIVER_INPUT_EVENT,
                      reinterpret_cast<uintptr_t>(event), 0);
    posted = 1;
  }
  return posted;
}

void CInputModule::FreeDeliveredEvent(EngineEvent* event) {
  if (!event) return;
  // A listener's own non-zero p2 is no block of the snapshot pool, which
  // ignores it.
  if (snapshot_pool_) snapshot_pool_->Free(reinterpret_cast<void*>(event->p2));
  // Comes last, since p2 is read out of this block.
  if (event_pool_) event_pool_->Free(event);
}

// Two separate dispatches: if both ids name one object, its listeners get the event twice.
void CInputModule::RaiseOnBoth(uint32_t event_id) {
  DispatchInputEvent(event_id, window_event_target_);
  DispatchInputEvent(event_id, state_.hover);
}

void CInputModule::RaiseOnKeyTargets(uint32_t event_id) {
  DispatchInputEvent(event_id, window_event_target_);
  DispatchInputEvent(event_id, state_.focus);
}

// ---------------------------------------------------------------------------
// Position and hover

void CInputModule::UpdateMousePosition(POINT* point) {
  // With the view's corner at (10, 20), window point (110, 70) becomes (100, 50). Without an
  // object module the point stays in window coordinates.
  if (CObjectModule* objects = ObjectModule()) {
    RECT view;
    objects->GetViewRect(&view);
    point->x = Minus(point->x, view.left);
    point->y = Minus(point->y, view.top);
  }
  // Restarts even when the position is unchanged, so a press or wheel turn on the spot delays the
  // hover too.
  hover_elapsed_ = 0;
  state_.dx = Minus(point->x, state_.x);
  state_.dy = Minus(point->y, state_.y);
  state_.x = point->x;
  state_.y = point->y;
  // Raised after the new position is stored but before the flag is cleared: the listener's copy
  // shows where the pointer went, with MOUSE_FLAG_HOVER still set.
  if ((state_.dx || state_.dy) && (state_.flags & MOUSE_FLAG_HOVER)) {
    RaiseOnBoth(ORVALIS_EVENT_MOUSE_HOVER_END);
    state_.flags &= ~MOUSE_FLAG_HOVER;
  }
}

void CInputModule::UpdateHover(int32_t x, int32_t y) {
  CObjectModule* objects = ObjectModule();
  if (!objects) return;
  CEngineObject* under = objects->ObjectAt(x, y);
  const uint32_t id = under ? under->GetId() : 0;
  if (id != 0 && id == state_.hover) {
    DispatchInputEvent(ORVALIS_EVENT_MOUSE_MOVE, id);
    return;
  }
  if (id != 0) {
    // The object pressed stays the hover object for the whole press.
    if (ButtonHeld()) return;
    // A different object under the pointer cancels the pending double click, so presses on two
    // objects do not pair up.
    last_press_time_ = 0;
    DispatchInputEvent(ORVALIS_EVENT_MOUSE_LEAVE, state_.hover);
    if (IsInputAllowed(id)) {
      state_.hover = id;
      DispatchInputEvent(ORVALIS_EVENT_MOUSE_ENTER, id);
      DispatchInputEvent(ORVALIS_EVENT_MOUSE_MOVE, id);
      return;
    }
    // Kept to the letter: the old object hears the leave a second time.
  }
  // Reached with nothing under the pointer or with an object the modal filter refuses; either way
  // no hover object remains.
  if (state_.hover) {
    DispatchInputEvent(ORVALIS_EVENT_MOUSE_LEAVE, state_.hover);
    state_.hover = 0;
  }
}

void CInputModule::ClearHover() {
  // Must precede the reset, which loses the id.
  DispatchInputEvent(ORVALIS_EVENT_MOUSE_LEAVE, state_.hover);
  state_.hover = 0;
}

void CInputModule::ReplayMouseMove() { OnMouseMove(state_.x, state_.y, 0); }

uint32_t CInputModule::HitTestObject(int32_t x, int32_t y, uint32_t id) {
  if (id == 0) return 0;
  CObjectModule* objects = ObjectModule();
  CEngineObject* object = objects ? objects->FindById(id) : nullptr;
  return object && object->HitTest(x, y) ? 1 : 0;
}

// This query has a side effect: it forgets a modal object that is gone or hidden. While a modal id
// is set and there is no object module, it refuses every id.
uint32_t CInputModule::IsInputAllowed(uint32_t id) {
  if (modal_object_ == 0) return 1;
  CObjectModule* objects = ObjectModule();
  if (!objects) return 0;
  CEngineObject* modal = objects->FindById(modal_object_);
  if (modal && modal->IsVisible() && modal->IsShown()) return modal->Contains(id) ? 1 : 0;
  modal_object_ = 0;  // vanished or hidden: input flows normally again
  return 1;
}

// ---------------------------------------------------------------------------
// Mouse

void CInputModule::OnMouseMove(int32_t x, int32_t y, uint32_t) {
  if (!input_on_) return;
  POINT point{x, y};
  UpdateMousePosition(&point);
  const bool moved = state_.dx || state_.dy;
  // A held button turns moves into drags and bypasses UpdateHover, which keeps the pressed object
  // as hover object. Left wins when both are held.
  if (state_.flags & MOUSE_FLAG_LBUTTON) {
    if (moved) RaiseOnBoth(ORVALIS_EVENT_LDRAG_MOVE);
  } else if (state_.flags & MOUSE_FLAG_RBUTTON) {
    if (moved) RaiseOnBoth(ORVALIS_EVENT_RDRAG_MOVE);
  } else {
    DispatchInputEvent(ORVALIS_EVENT_MOUSE_MOVE, window_event_target_);
    UpdateHover(point.x, point.y);
  }
}

void CInputModule::OnMouseWheel(int32_t x, int32_t y, uint32_t delta, uint32_t) {
  if (!input_on_) return;
  POINT point{x, y};
  UpdateMousePosition(&point);
  // The sign gives the direction and the size is ignored: 0xFF88 is -120 and raises one
  // WHEEL_DOWN, 0x0078 is 120 and raises one WHEEL_UP.
  const auto notches = static_cast<int16_t>(delta & 0xFFFF);
  if (notches < 0)
    RaiseOnKeyTargets(ORVALIS_EVENT_WHEEL_DOWN);
  else if (notches > 0)
    RaiseOnKeyTargets(ORVALIS_EVENT_WHEEL_UP);
}

void CInputModule::OnLButtonDown(int32_t x, int32_t y, uint32_t) {
  // Stands before the input_on_ test, so it is raised even with input off. OnKillFocus rearms it.
  if (!first_press_seen_) {
    RaiseOnBoth(ORVALIS_EVENT_FIRST_LBUTTON_DOWN);
    first_press_seen_ = 1;
  }
  if (!input_on_) return;
  POINT point{x, y};
  UpdateMousePosition(&point);
  // On an unmoved pointer this ends the hover without an event; as the timing has restarted, the
  // hover can be raised again.
  state_.flags &= ~MOUSE_FLAG_HOVER;
  state_.flags |= MOUSE_FLAG_LBUTTON;

  // With the default limit of 500, presses on one pixel at 1000 and 1400 make a double click (400
  // < 500); at 1000 and 1500 the second is stored as a new first press. Unsigned subtraction keeps
  // the difference right when the timer wraps.
  const uint32_t now = GetLastRunTime();
  // A press time of 0 means no double click is pending; without this test a
  // first press at the view's corner in the first half second would count
  // as the second half of a double click.
  if (last_press_time_ != 0 && now - last_press_time_ < double_click_time_ &&
      point.x == last_press_x_ && point.y == last_press_y_) {
    // A third quick press thus starts a new pair.
    last_press_time_ = 0;
    // A target where the double click posts nothing gets an ordinary press instead, so fast
    // presses still reach it.
    for (uint32_t id : {window_event_target_, state_.hover})
      if (!DispatchInputEvent(ORVALIS_EVENT_LBUTTON_DBLCLK, id))
        DispatchInputEvent(ORVALIS_EVENT_LBUTTON_DOWN, id);
  } else {
    last_press_time_ = now;
    last_press_x_ = point.x;
    last_press_y_ = point.y;
    RaiseOnBoth(ORVALIS_EVENT_LBUTTON_DOWN);
  }
  // Follows the press events, so they are queued ahead of the focus change.
  SetFocusObject(state_.hover);
}

void CInputModule::OnLButtonUp(int32_t x, int32_t y, uint32_t) {
  if (!input_on_) return;
  POINT point{x, y};
  UpdateMousePosition(&point);
  state_.flags &= ~(MOUSE_FLAG_HOVER | MOUSE_FLAG_LBUTTON);
  DispatchInputEvent(ORVALIS_EVENT_LBUTTON_UP, window_event_target_);
  DispatchInputEvent(ORVALIS_EVENT_BUTTON_RELEASED, window_event_target_);
  DispatchInputEvent(ORVALIS_EVENT_LBUTTON_UP, state_.hover);
  // The hover object was frozen during the press, so this asks whether the release landed on the
  // object pressed. If it did not, that object hears the up but no click.
  if (HitTestObject(state_.x, state_.y, state_.hover) == 1) {
    DispatchInputEvent(ORVALIS_EVENT_LBUTTON_CLICK, state_.hover);
    DispatchInputEvent(ORVALIS_EVENT_BUTTON_RELEASED, state_.hover);
  }
  // Lets the hover catch up with a pointer dragged elsewhere.
  UpdateHover(point.x, point.y);
}

// Takes a double click the host has recognised. Both events go to each target, where OnLButtonDown
// picks one, and the button flag ends clear, so following moves are not left drags.
void CInputModule::OnLButtonDblClk(int32_t x, int32_t y, uint32_t) {
  if (!input_on_) return;
  POINT point{x, y};
  UpdateMousePosition(&point);
  state_.flags &= ~(MOUSE_FLAG_HOVER | MOUSE_FLAG_LBUTTON);
  for (uint32_t id : {window_event_target_, state_.hover}) {
    DispatchInputEvent(ORVALIS_EVENT_LBUTTON_DBLCLK, id);
    DispatchInputEvent(ORVALIS_EVENT_LBUTTON_DOWN, id);
  }
}

void CInputModule::OnRButtonDown(int32_t x, int32_t y, uint32_t) {
  if (!input_on_) return;
  POINT point{x, y};
  UpdateMousePosition(&point);
  state_.flags &= ~MOUSE_FLAG_HOVER;
  state_.flags |= MOUSE_FLAG_RBUTTON;
  // A right press neither moves the focus nor touches a pending double click.
  RaiseOnBoth(ORVALIS_EVENT_RBUTTON_DOWN);
}

void CInputModule::OnRButtonUp(int32_t x, int32_t y, uint32_t) {
  if (!input_on_) return;
  POINT point{x, y};
  UpdateMousePosition(&point);
  state_.flags &= ~(MOUSE_FLAG_HOVER | MOUSE_FLAG_RBUTTON);
  DispatchInputEvent(ORVALIS_EVENT_RBUTTON_UP, window_event_target_);
  DispatchInputEvent(ORVALIS_EVENT_BUTTON_RELEASED, window_event_target_);
  DispatchInputEvent(ORVALIS_EVENT_RBUTTON_UP, state_.hover);
  // As with the left button, a click needs the release on the hover object. The hover is not
  // refreshed here; a later move or Frame does that.
  if (HitTestObject(state_.x, state_.y, state_.hover) == 1) {
    DispatchInputEvent(ORVALIS_EVENT_RBUTTON_CLICK, state_.hover);
    DispatchInputEvent(ORVALIS_EVENT_BUTTON_RELEASED, state_.hover);
  }
}

void CInputModule::OnMButtonDown(int32_t x, int32_t y, uint32_t) {
  if (!input_on_) return;
  POINT point{x, y};
  UpdateMousePosition(&point);
  state_.flags &= ~MOUSE_FLAG_HOVER;
  state_.flags |= MOUSE_FLAG_MBUTTON;
  // Press and release raise this same event; MOUSE_FLAG_MBUTTON in the listener's copy tells them
  // apart.
  RaiseOnBoth(ORVALIS_EVENT_MBUTTON);
}

void CInputModule::OnMButtonUp(int32_t x, int32_t y, uint32_t) {
  if (!input_on_) return;
  POINT point{x, y};
  UpdateMousePosition(&point);
  state_.flags &= ~(MOUSE_FLAG_HOVER | MOUSE_FLAG_MBUTTON);
  RaiseOnBoth(ORVALIS_EVENT_MBUTTON);
}

// ---------------------------------------------------------------------------
// Keyboard and focus

void CInputModule::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
  if (!input_on_) return;
  state_.flags |= MOUSE_FLAG_KEY_HELD;
  if (plat::key_down(plat::vk::control))
    state_.flags |= MOUSE_FLAG_CONTROL;
  else
    state_.flags &= ~MOUSE_FLAG_CONTROL;
  state_.key_data = flags;
  state_.last_key_down = key;
  if (state_.last_key_up == key) state_.last_key_up = 0;
  state_.repeat_count = repeat;
  RaiseOnKeyTargets(ORVALIS_EVENT_KEY_DOWN);
}

void CInputModule::OnKeyUp(uint32_t key, uint32_t repeat, uint32_t flags) {
  if (!input_on_) return;
  state_.flags &= ~MOUSE_FLAG_KEY_HELD;
  state_.key_data = flags;
  state_.last_key_up = key;
  // With A and then B pressed, releasing A leaves B as last_key_down.
  if (state_.last_key_down == key) state_.last_key_down = 0;
  state_.repeat_count = repeat;
  RaiseOnKeyTargets(ORVALIS_EVENT_KEY_UP);
}

void CInputModule::OnChar(uint32_t code) {
  if (!input_on_) return;
  const auto byte = static_cast<uint8_t>(code);
  // A two-byte character comes in two calls: 0xC4 is stored and raises nothing, then 0xE3 gives
  // the word 0xE3C4 and one event.
  if (pending_lead_byte_ == 0) {
    if (byte > 0x7E) {
      pending_lead_byte_ = byte;  // 0x7F too waits for a second byte
      return;
    }
    if (byte < 0x20) return;
    state_.character = MakeCharacterWord(byte, 0);
  } else {
    state_.character = MakeCharacterWord(pending_lead_byte_, byte);
    pending_lead_byte_ = 0;
  }
  RaiseOnKeyTargets(ORVALIS_EVENT_CHAR);
}

void CInputModule::OnKillFocus() {
  RaiseOnBoth(ORVALIS_EVENT_WINDOW_FOCUS_LOST);
  // The window will not see these releases, so held buttons are let go here. Unlike in
  // OnLButtonUp, the copies still show the button flag set.
  if (state_.flags & MOUSE_FLAG_LBUTTON) DispatchInputEvent(ORVALIS_EVENT_LBUTTON_UP, state_.hover);
  if (state_.flags & MOUSE_FLAG_RBUTTON) DispatchInputEvent(ORVALIS_EVENT_RBUTTON_UP, state_.hover);
  DispatchInputEvent(ORVALIS_EVENT_MOUSE_LEAVE, state_.hover);
  ClearHover();
  SetFocusObject(0);
  while (plat::cursor_show_count() < 0) plat::show_cursor(true);
  // Must follow the dispatches above, which read the hover, focus and flags.
  state_ = MouseState{};
  first_press_seen_ = 0;
  // A lead byte left waiting would pair with the first character typed after
  // the focus comes back.
  pending_lead_byte_ = 0;
}

uint32_t CInputModule::SetFocusObject(uint32_t id) {
  CObjectModule* objects = ObjectModule();
  if (!objects) return 0;
  // The focus may land on another object than the one asked for, so the comparison uses the
  // resolved id.
  const uint32_t next = objects->FindInputOwner(id);
  if (next == state_.focus) return 0;
  const uint32_t old = state_.focus;
  if (CEngineObject* object = objects->FindById(old)) {
    object->ClearFlags(OBJECT_FLAG_FOCUS);
    DispatchInputEvent(ORVALIS_EVENT_FOCUS_LOST, old);
  }
  if (CEngineObject* object = objects->FindById(next)) {
    object->AddFlags(OBJECT_FLAG_FOCUS);
    DispatchInputEvent(ORVALIS_EVENT_FOCUS_GAINED, next);
  }
  // Set after both events, whose copies therefore still name the old focus.
  state_.focus = next;
  return old;
}

uint32_t CInputModule::SetWindowEventTarget(uint32_t id) {
  const uint32_t previous = window_event_target_;
  // Listeners added through AddInputListener stay on the old target; they do not move along.
  window_event_target_ = id;
  return previous;
}

void CInputModule::AddInputListener(uint32_t event_id, const EngineEvent* event) {
  CObjectModule* objects = ObjectModule();
  CEngineObject* target = objects ? objects->FindById(window_event_target_) : nullptr;
  if (target && event) target->AddListenerNode(event_id, event);
}

void CInputModule::RemoveInputListener(uint32_t event_id) {
  CObjectModule* objects = ObjectModule();
  CEngineObject* target = objects ? objects->FindById(window_event_target_) : nullptr;
  if (target) target->RemoveListener(event_id);
}

// ---------------------------------------------------------------------------
// Cursor

void CInputModule::OnSetCursor() {
  if (!cursor_shown_) return;
  CObjectModule* objects = ObjectModule();
  CEngineObject* cursor_object = objects ? objects->FindByName("object_cursor") : nullptr;
  if (!cursor_object) {
    plat::set_cursor(cursor_);
    return;
  }
  // May live on the stack because OnEvent is called directly; it must not reach
  // FreeDeliveredEvent.
  EngineEvent query{cursor_object->GetId(), ORVALIS_EVENT_QUERY_CURSOR, 0, 0};
  cursor_object->OnEvent(&query);
}

void CInputModule::SetCursorObject(plat::Cursor cursor) {
  // A new cursor also reveals a hidden pointer; setting the same one again leaves it hidden.
  if (cursor != cursor_) {
    cursor_ = cursor;
    ShowCursor(1);
  }
  OnSetCursor();
}

void CInputModule::ShowCursor(uint32_t show) {
  const uint32_t shown = show ? 1 : 0;
  if (shown == cursor_shown_) return;
  cursor_shown_ = shown;
  // The platform keeps a count and shows the cursor from 0 up, so one call may not do: from -2 it
  // takes two.
  if (shown) {
    while (plat::cursor_show_count() < 0) plat::show_cursor(true);
  } else {
    while (plat::cursor_show_count() >= 0) plat::show_cursor(false);
  }
}

// ---------------------------------------------------------------------------
// Frame

bool CInputModule::IsResting() {
  return GetRing().Size() == 0 && (state_.flags & MOUSE_FLAG_HOVER || hover_elapsed_ >= hover_time_);
}

int CInputModule::Frame() {
  DispatchQueuedMessages();

  const uint32_t now = GetLastRunTime();
  // 0 marks the first frame, which has no earlier time to measure from.
  if (last_frame_time_ != 0) {
    const uint32_t step = now - last_frame_time_;
    // A sum below its old value has wrapped: 0xFFFFFFF0 + 100 would give 0x54 and start the timing
    // over, so it is held at the maximum.
    hover_elapsed_ = hover_elapsed_ + step < hover_elapsed_ ? UINT32_MAX : hover_elapsed_ + step;
    if (hover_elapsed_ >= hover_time_ && !(state_.flags & MOUSE_FLAG_HOVER)) {
      RaiseOnBoth(ORVALIS_EVENT_MOUSE_HOVER);
      state_.flags |= MOUSE_FLAG_HOVER;
    }
  }
  last_frame_time_ = now;

  if (CObjectModule* objects = ObjectModule()) {
    CheckHoverUnderPointer(objects);
    if (state_.focus) {
      CEngineObject* focus = objects->FindById(state_.focus);
      // Hiding or removing an object does not notify this module here, so the focus is checked
      // each frame.
      if (!focus || !focus->IsVisible() || !focus->IsShown()) SetFocusObject(0);
    }
  }
  CheckPointerInside();
  return 1;
}

// Objects that move, appear or vanish under a resting pointer get their
// enter and leave events through a replayed move.
void CInputModule::CheckHoverUnderPointer(CObjectModule* objects) {
  if (state_.flags & MOUSE_FLAG_LBUTTON) return;
  CEngineObject* under = objects->ObjectAt(state_.x, state_.y);
  const bool takes_input =
      under && under->IsVisible() && under->IsShown() && under->IsInputEnabled();
  // Replays on a mismatch only: each replay restarts the hover timing, and one per frame would
  // keep the hover from being raised.
  if (state_.hover == 0) {
    if (takes_input) ReplayMouseMove();
  } else if (!takes_input || under->GetId() != state_.hover) {
    ReplayMouseMove();
  }
}

// The pointer against the core's window, both in screen coordinates.
void CInputModule::CheckPointerInside() {
  GameCore* core = GetCore();
  const plat::Hwnd window = core ? core->GetWindowHandle() : 0;
  if (!window || !plat::is_window(window)) return;
  const plat::Rect r = plat::window_rect(window);
  const plat::Point p = plat::cursor_pos();
  // The right and bottom edges lie outside: a window from 0 to 800 holds x from 0 to 799.
  const bool inside = p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
  // pointer_inside_ remembers the last answer, so the events mark crossings and are not repeated
  // each frame.
  if (!inside && pointer_inside_) {
    DispatchInputEvent(ORVALIS_EVENT_MOUSE_LEAVE_VIEW, window_event_target_);
    DispatchInputEvent(ORVALIS_EVENT_MOUSE_LEAVE_VIEW, state_.hover);
    pointer_inside_ = 0;
  } else if (inside && !pointer_inside_) {
    if (cursor_shown_) OnSetCursor();
    DispatchInputEvent(ORVALIS_EVENT_MOUSE_ENTER_VIEW, window_event_target_);
    pointer_inside_ = 1;
  }
}
