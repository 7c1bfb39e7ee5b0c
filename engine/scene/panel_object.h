// The base of the widgets and the game's panels.  A panel may have a body:
// one child that stands for its visible surface.  While a body is set, the
// panel's tree, input, flag and layer operations go to the body, and its
// geometry queries too as far as the body's link says the body follows the
// panel; everything else acts on the panel and reaches the body through the
// ordinary propagation of the link.
//
// Children added while a body is set become the body's children: giving the
// panel another body does not move them over to it.
#pragma once

#include <cstdint>

#include "engine/scene/game_object.h"

class CPanelObject : public CGameObject {
 public:
  uint32_t GetKind() override { return 4; }

  // Replaces the body (the old one leaves the panel's children) and links the
  // new one with `link` plus LINK_LISTENERS; the panel itself is then left
  // out of the pointer search, which finds the body instead.
  virtual void SetBody(CEngineObject* body, uint32_t link);
  // Switches input on or off (the visible state stays) and raises
  // ORVALIS_EVENT_PANEL_SHOWN or ORVALIS_EVENT_PANEL_HIDDEN on the panel.
  virtual void ShowPanel(bool show);
  // The body, or the panel itself without one.
  virtual CEngineObject* GetBody() { return body_ ? body_ : this; }
  virtual void OnPanelHook(uintptr_t) {}
  virtual void OnPanelHook2() {}

  uint32_t AddChild(CEngineObject* object, uint32_t link) override;
  uint32_t GetChildLink(uint32_t id) override;
  void SetChildLink(uint32_t id, uint32_t link) override;
  void RemoveChild(uint32_t id) override;
  void RemoveAllChildren() override;
  void SetInputEnabled(bool on) override;
  void SetDraggable(bool on) override;
  void SetFlags(uint32_t flags) override;
  void AddFlags(uint32_t flags) override;
  void ClearFlags(uint32_t flags) override;
  void SetLayer(uint32_t layer) override;
  void SetTopmost() override;
  bool IsInputEnabled() override;
  bool HasFocusWithin() override;
  uint32_t GetFlags() override;
  uint32_t GetLayer() override;

  bool HitTest(int32_t x, int32_t y) override;
  uint32_t IsVisible() override;
  double GetX() override;
  double GetY() override;
  double GetZ() override;
  double GetZAbove() override;
  double GetWidth() override;
  double GetHeight() override;
  double GetAlpha() override;
  double GetAngle() override;
  RECT* GetClipRect(RECT* out) override;
  double GetLeft() override;
  double GetTop() override;
  double GetRight() override;
  double GetBottom() override;

 protected:
  // The body when the panel's link for it holds every bit of `bits`.
  CEngineObject* BodyLinkedWith(uint32_t bits);

  CEngineObject* body_ = nullptr;
};
