// The window the engine lives in: it holds one GameCore, builds and loads
// the five engine modules, drives the engine with a 5 ms timer, hands the
// window's input to the input module, paints through the paint module, keeps
// the engine view the size of its client area and passes copy-data to the
// game's root object.  The game's frame window derives from it.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/game_core.h"
#include "platform/geometry.h"
#include "platform/window.h"

class CEngineModule;
class CObjectModule;
class CResourceModule;
class CViewObject;

// Window styles the host understands; the others are the frame's own.
constexpr uint32_t ORVALIS_WS_CHILD = 0x40000000;
constexpr uint32_t ORVALIS_WS_VISIBLE = 0x10000000;

// The first engine timer id; each started engine takes the next.
constexpr uint32_t ORVALIS_FIRST_TIMER_ID = 19840323;

// Makes the modules StartEngine loads after the resource module.  Tests
// replace it to load recording modules in place of the real ones; a null
// answer leaves that module out.
class CEngineModuleFactory {
 public:
  virtual ~CEngineModuleFactory() = default;
  virtual CEngineModule* CreateObjectModule();
  virtual CEngineModule* CreatePaintModule();
  virtual CEngineModule* CreateMusicModule();
  virtual CEngineModule* CreateInputModule();
};

class COrvalisWnd : public plat::WindowProc {
 public:
  COrvalisWnd();
  ~COrvalisWnd() override;
  COrvalisWnd(const COrvalisWnd&) = delete;
  COrvalisWnd& operator=(const COrvalisWnd&) = delete;

  // A window of the engine's class (no cursor, no double clicks).  `rect` is
  // in screen coordinates, or the parent's client coordinates for a child
  // (ORVALIS_WS_CHILD).  The extended style is kept for derived windows.
  virtual bool Create(const char* window_name, uint32_t style, uint32_t ex_style,
                      const plat::Rect& rect, plat::Hwnd parent);
  // Builds the engine, places the root and starts the tick.  The resource
  // module, when given, is used as it is (it may hold registered resources);
  // the window's core takes it.  Once, after the window has its size.
  virtual void StartEngine(CViewObject* root, CResourceModule* resources);
  // Fits the engine to the stored view size.
  virtual void ResizeView();
  // One engine tick.
  virtual void OnEngineTick();
  virtual int32_t GetViewWidth() { return view_width_; }
  virtual int32_t GetViewHeight() { return view_height_; }

  GameCore* GetCore() { return &core_; }
  CViewObject* GetRootObject() { return root_; }
  plat::Hwnd GetSafeHwnd() const { return hwnd_; }
  uint32_t GetTimerId() const { return timer_id_; }
  // Before StartEngine.
  void SetModuleFactory(std::unique_ptr<CEngineModuleFactory> factory);

  // The engine timer's callback: finds the window by its handle and ticks it.
  static void EngineTimerProc(plat::Hwnd hwnd, uint32_t id);
  // The host window of a handle, or null.
  static COrvalisWnd* FromHandle(plat::Hwnd hwnd);
  // Tests only: the next started engine takes ORVALIS_FIRST_TIMER_ID again.
  static void ResetTimerIds();

  intptr_t on_message(plat::Hwnd self, uint32_t id, uintptr_t wparam, uintptr_t lparam) final;

 protected:
  // The message table.  A derived window handles its own messages and hands
  // the rest to this one.
  virtual intptr_t WindowProc(uint32_t message, uintptr_t wparam, uintptr_t lparam);
  // What a message nobody handles gets: close destroys the window.
  virtual intptr_t DefWindowProc(uint32_t message, uintptr_t wparam, uintptr_t lparam);

  virtual void OnPaint();
  virtual void OnSize(uint32_t type, int32_t cx, int32_t cy);
  virtual void OnDestroy();
  virtual intptr_t OnSetCursor();
  virtual void OnKillFocus();
  virtual intptr_t OnCopyData(uintptr_t wparam, uintptr_t lparam);
  // The mouse, wheel, button, key and character rows.
  virtual intptr_t OnInput(uint32_t message, uintptr_t wparam, uintptr_t lparam);

  // Create with a window class of the derived window's own.
  bool CreateWithClass(const plat::WindowClass& cls, const char* window_name, uint32_t style,
                       uint32_t ex_style, const plat::Rect& rect, plat::Hwnd parent);

  uint32_t ex_style_ = 0;

 private:
  class CInputModule* InputModule();
  // Puts the object module's view over the client area, corner at (0, 0).
  void CentreView(CObjectModule* objects);

  CViewObject* root_ = nullptr;  // not owned
  uint32_t timer_id_ = 0;
  int32_t view_width_ = 0;
  int32_t view_height_ = 0;
  GameCore core_;
  plat::Hwnd hwnd_ = 0;
  std::unique_ptr<CEngineModuleFactory> factory_;
};
