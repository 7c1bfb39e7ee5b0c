// The base of the host window's root object and of the table windows and
// views: a layout rectangle and the hooks the host window calls.
#pragma once

#include "engine/core/rect.h"
#include "engine/scene/game_object.h"
#include "platform/bus.h"

class CViewObject : public CGameObject {
 public:
  uint32_t GetKind() override { return 1; }

  // Called when the view is created and whenever it is resized.
  virtual void OnViewResized() {}
  // Derived table windows start their work here.
  virtual void OnInitDone() {}
  // The room's record (flags, options) arrived or changed.
  virtual void OnRoomChanged() {}
  // Every copy-data message that reaches the host window.
  virtual void OnCopyData(const plat::CopyData*) {}
  // Always calls OnViewResized, even when the rectangle did not change.
  virtual void SetViewRect(const RECT* rect);
  // The layout rectangle.  On a view it takes the place of the scene's view
  // rectangle, which stays reachable through the object module.
  RECT* GetViewRect(RECT* out) override;

 protected:
  RECT view_rect_;
};
