// The scene layer: an engine object that reaches the whole engine through
// its own operations (modules, view, clock, settings, resources, pictures,
// sounds, input targets, cursor, object creation and destruction, action
// groups and cancelling).  Every panel, widget and view stands on it.  It has
// no fields; every operation goes through the object's own core, so an
// object works once the object module has registered it.
#pragma once

#include <cstdint>

#include "engine/core/action_list.h"
#include "engine/core/engine_object.h"
#include "engine/render/image_record.h"
#include "platform/cursor.h"

class CObjectModule;
class CPaintModule;
class CResourceModule;
class CMusicModule;
class CInputModule;
class CImageObject;
class CCanvasObject;
struct ActionGroup;
struct MouseState;

// The shortest interval in milliseconds between two runs of a timed action.
constexpr uint32_t GAME_ACTION_INTERVAL = 30;
// The most caller's data a custom action carries.
constexpr uint32_t kCustomActionData = 60;

class CGameObject : public CEngineObject {
 public:
  // Each module, or none when the core has no module of that id and kind.
  virtual CObjectModule* GetObjectModule();
  virtual CPaintModule* GetPaintModule();
  virtual CResourceModule* GetResourceModule();
  virtual CMusicModule* GetMusicModule();
  virtual CInputModule* GetInputModule();

  virtual int32_t GetViewWidth();
  virtual int32_t GetViewHeight();
  // The object module's view rectangle, in scene coordinates.
  virtual RECT* GetViewRect(RECT* out);
  virtual uint32_t GetTime();
  virtual void SetIntSetting(int32_t key, int32_t value);
  // -2 without a core (the core itself answers -1 for a missing key).
  virtual int32_t GetIntSetting(int32_t key);
  virtual void SetStringSetting(int32_t key, const char* text);
  virtual const char* GetStringSetting(int32_t key);

  // The first word of the registered file's name key, 0 when not registered.
  virtual uint32_t RegisterResourceFile(const char* path, const char* alias);
  virtual void RegisterResourceFolder(const char* path);
  // The number of the pack's records taken in; 0 when the pack was refused
  // (missing, unreadable or malformed: the resource module logs why).
  virtual int LoadPackFile(const char* path);
  virtual void LoadPackMemory(const uint8_t* image, uint32_t length);
  // The picture's frame record; an all-zero record, with a run-log line, when
  // there is no such picture.
  virtual ImageFrameRecord LoadResource(const char* name, int32_t frame);
  // Drops the decoded picture (and with `drop_data` the resource's bytes) so
  // that the next load decodes it again.
  virtual void ReloadImage(const char* name, bool drop_data);
  // 1 when the picture was written as a file of the engine's image format.
  virtual int SaveAsPps(const char* name, const char* path);
  virtual const uint8_t* GetResourceData(const char* name);

  // A width or height of 0 or less stands for the view's.
  virtual void DrawImageToView(const ImageFrameRecord* frame, int32_t x, int32_t y, int32_t width,
                               int32_t height, double angle);
  virtual void ClearView(uint32_t colour);
  virtual void InvalidateAll();

  virtual void AddInputListener(uint32_t event_id, const EngineEvent* event);
  virtual void RemoveInputListener(uint32_t event_id);
  virtual uint32_t SetWindowEventTarget(uint32_t id);  // the previous target
  virtual void SetModalObject(uint32_t id);  // 0 clears
  virtual void ReplayMouseMove();
  virtual void SetCursorObject(plat::Cursor cursor);
  // A file that does not load gives the null cursor.
  virtual void LoadCursorFile(const char* path);
  virtual void ShowCursor(uint32_t show);
  virtual uint32_t SetFocusObject(uint32_t id);  // the previous focus, or 0
  virtual MouseState* GetMouseState(MouseState* out);

  // New objects are this object's children in the object module's sense.
  virtual CEngineObject* CreateObject();
  virtual CImageObject* CreateImage(const ImageFrameRecord* frame);
  // A canvas of that size filled with the colour.
  virtual CCanvasObject* CreateCanvas(int32_t width, int32_t height, uint32_t fill_colour);
  virtual CEngineObject* FindObjectByName(const char* name);
  virtual CEngineObject* FindObjectById(uint32_t id);
  // Deferred: hidden now, destroyed by a timed action (so in its group's
  // turn); otherwise destroyed before this returns.
  virtual void DestroyObject(CEngineObject* object, bool deferred);

  // The channel, 0 when nothing plays.
  virtual uint32_t PlaySound(const char* name, int32_t plays, const EngineEvent* end_event);
  virtual void StopSound(uint32_t channel);
  virtual void ResumeSound(uint32_t channel, int restart);
  virtual void PauseSound(uint32_t channel);
  virtual void FreeSound(const char* name);
  virtual void StopAllSounds();
  // Non-zero disables playing and freeing sounds by name.
  virtual void SetSoundOption(uint32_t value);

  // Group and action messages are posted, so they reach the object module
  // in call order.
  virtual ActionGroup* BeginGroup();
  virtual ActionGroup* NextGroup();
  virtual void EndGroup();
  virtual void CancelGroup(ActionGroup* group);
  virtual void CancelActionsOf(uint32_t id);
  virtual void CancelAction(uint64_t serial);
  virtual uint32_t GetActionInterval() { return GAME_ACTION_INTERVAL; }

  // Timed actions.  Each answers the new action's serial, or 0 when it
  // refuses or no action record is free.  `event`, when given, is copied as
  // the completion event.  Intervals below GetActionInterval are raised to it.
  // Alpha swings by `step` between the bounds; ends when the bounces run out
  // (a negative count never ends).
  virtual uint64_t StartFade(CEngineObject* object, double step, int32_t bounces,
                             uint32_t interval, double upper, double lower,
                             const EngineEvent* event);
  // Turns by whole steps to `angle`; a step under one degree never ends.
  virtual uint64_t StartRotate(CEngineObject* object, double step, double angle,
                               uint32_t interval, const EngineEvent* event);
  // Alpha moves by `step` to `target`; refused when the step is 0 or points
  // away from the target.
  virtual uint64_t StartAlphaPulse(CEngineObject* object, double step, double target,
                                   uint32_t interval, const EngineEvent* event);
  virtual uint64_t StartShowHide(CEngineObject* object, uint8_t show, const EngineEvent* event);
  // Moves the centre to (x, y) by whole pixels a run; a limit of 0 is none.
  virtual uint64_t StartMove(CEngineObject* object, int32_t x, int32_t y, double speed,
                             double acceleration, double limit, const EngineEvent* event);
  // Ends at the first run at least `ms` after its first run.
  virtual uint64_t StartWaitFrames(uint32_t ms, const EngineEvent* event);
  // Ends at the first run more than `ms` after this call.
  virtual uint64_t StartDelay(uint32_t ms, const EngineEvent* event);
  // Hands `event` to its target's OnEvent once per whole period; ends after
  // `count` deliveries (count <= 0: never).
  virtual uint64_t StartEventAction(uint32_t period, int32_t count, const EngineEvent* event);
  // Plays the image's frames: mode 0 whole cycles (value 0xFFFFFFFF:
  // endless), 1 a number of frames, 2 for `value` ms, 3 shows frame `value`,
  // 4 steps `value` frames (0: endless) at the interval given.
  virtual uint64_t StartFrameAnimation(CImageObject* object, uint32_t mode, uint32_t value,
                                       uint32_t start_frame, uint32_t interval,
                                       const EngineEvent* event);
  // The end event is the sound's own; names of 32 bytes or more are refused.
  virtual uint64_t StartPlaySound(const char* name, int32_t plays, const EngineEvent* end_event);
  virtual uint64_t StartRemoveObject(CEngineObject* object, const EngineEvent* event);
  // Sets the size from (width, height) to the target by the steps a run; an
  // object of another size is first set to (width, height).
  virtual uint64_t StartResize(CEngineObject* object, int32_t width, int32_t height,
                               int32_t target_width, int32_t target_height, int32_t step_width,
                               int32_t step_height, const EngineEvent* event);
  // Turns the image like a card about its vertical axis by `step` degrees a
  // run up to `total`, showing `other_face` while its back is turned to us.
  virtual uint64_t StartFlip(CImageObject* object, int32_t step, int32_t total,
                             const ImageFrameRecord* other_face, uint32_t interval,
                             const EngineEvent* event);
  // Calls function(copy of the data) once; at most kCustomActionData bytes.
  virtual uint64_t StartCustomAction(void (*function)(void*), const void* data, uint32_t size);

  // Overlays the engine draws without skin pictures.  They stand on the
  // widgets' confirm box, so they are built with the widgets library, which
  // a caller of them links.
  //
  // A confirm box with the text laid out line by line (cut at newlines), an
  // optional OK and Cancel posting the caller's events, and an optional
  // countdown in seconds; each call makes a new box, closed by the user.
  void CreateTextLines(const char* text, const EngineEvent* ok, const EngineEvent* cancel,
                       int32_t seconds);
  // A box of the engine's counts, memory and frame rate, drawn once.
  void ShowSystemDetails();
  // The corner note of live counts, refreshed once a second while shown.
  void ShowSystemNote(bool show);
  // Step function of the note's refresh; never done.
  static uint32_t FormatSystemStats(CEngineObject* target, void* params, GameCore* core,
                                    uint32_t elapsed);
  // The centred board of a short text (null: the last one again), hidden
  // after `seconds` when that is 1 or more.  A hide still pending from an
  // earlier call is kept and hides this text at its own time.
  void ShowSystemBoard(const char* text, int32_t seconds);
  // Sends {sink, event, p1, p2} to the text sink of integer settings 16 and
  // 17; with no sink nothing is sent and the caller keeps p1.
  void SetSystemBoardText(uintptr_t p1, uintptr_t p2);
  // Cancels the board's fade and pending hide, and hides it.
  void HideSystemBoard();
  CEngineObject* FindSystemBoard();
  // A soft black shadow of the object's picture, 2 pixels right of and below
  // it and just behind it, following it; null for an object with no picture.
  CCanvasObject* CreateGlow(CEngineObject* object);

 protected:
  ActionGroup* PostNewGroup(uint32_t message);
  // Fills a new action record and posts it; 0 when none is free.
  // `picture_only`: the action never ends and only changes its target's
  // picture, so the engine may rest while nobody sees the target.
  uint64_t PostAction(CEngineObject* target, uint32_t interval, ActionCallback step,
                      const void* params, size_t size, const EngineEvent* event,
                      bool picture_only = false);
  uint32_t RaisedInterval(uint32_t interval) {
    return interval < GetActionInterval() ? GetActionInterval() : interval;
  }
  void PostToObjectModule(uint32_t message, uintptr_t wparam, uintptr_t lparam);
};
