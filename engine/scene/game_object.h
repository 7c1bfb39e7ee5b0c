// The scene layer: an engine object that reaches the whole engine through
// its own operations (modules, view, clock, settings, resources, pictures,
// sounds, input targets, cursor, object creation and destruction, action
// groups and cancelling).  Every panel, widget and view stands on it.  It has
// no fields; every operation goes through the object's own core, so an
// object works once the object module has registered it.
#pragma once

#include <cstdint>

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
  virtual void LoadPackFile(const char* path);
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

 protected:
  ActionGroup* PostNewGroup(uint32_t message);
  void PostToObjectModule(uint32_t message, uintptr_t wparam, uintptr_t lparam);
};
