/*
 * Forwards most of a panel's object interface to its body and falls back to CGameObject when body_
 * is null. Tree, input, flag and layer calls decide by that pointer alone, while geometry and
 * visibility calls go through BodyLinkedWith, which also looks at the panel's link to the body.
 * SetBody and RemoveChild change body_ here, and both clear it before they detach the old body,
 * because an override called in between would otherwise still be sent to it.
 */
#include "engine/scene/panel_object.h"

void CPanelObject::SetBody(CEngineObject* body, uint32_t link) {
  // The panel's own operations while the body is none, so the old body
  // leaves the panel's list, not the body's.
  if (CEngineObject* old = body_) {
    body_ = nullptr;
    UnlinkChild(old);
    old->ClearParent();
  }
  // Null simply leaves the panel without a body. The panel itself is refused because each
  // forwarded call would then come straight back to the same method and recurse without end.
  if (!body || body == this) return;
  // This AddChild and the AddFlags after it are the class's own overrides, and they reach
  // CGameObject only because body_ is still null. With body_ assigned first, the body would be
  // added to itself and the flag would land on the body instead of the panel.
  AddChild(body, link | LINK_LISTENERS);
  AddFlags(OBJECT_FLAG_NO_POINTER_SEARCH);
  body_ = body;
  Invalidate();
}

void CPanelObject::ShowPanel(bool show) {
  // With a body this switches the body's input. It has to come before the event, since a handler
  // may set the input again, as CButtonControl does for a button without a picture.
  SetInputEnabled(show);
  Invalidate();
  EngineEvent event{GetId(), show ? ORVALIS_EVENT_PANEL_SHOWN : ORVALIS_EVENT_PANEL_HIDDEN, 0, 0};
  OnEvent(&event);  // straight to the panel (and its derived handlers), not through the store
}

// All the bits are needed: asked for LINK_SIZE | LINK_MOVE, a link that holds only LINK_MOVE gives
// null, and the caller then answers from the panel's own state.
CEngineObject* CPanelObject::BodyLinkedWith(uint32_t bits) {
  if (!body_) return nullptr;
  const ChildLink* node = FindLink(static_cast<const CEngineObject*>(body_));
  return node && (node->link & bits) == bits ? body_ : nullptr;
}

uint32_t CPanelObject::AddChild(CEngineObject* object, uint32_t link) {
  return body_ ? body_->AddChild(object, link) : CGameObject::AddChild(object, link);
}

// The body's children are tried first and the panel's own list second, so the link of the body
// itself, or of a child added before the body was set, can still be read by id.
uint32_t CPanelObject::GetChildLink(uint32_t id) {
  if (body_ && body_->HasChild(id)) return body_->GetChildLink(id);
  return CGameObject::GetChildLink(id);
}

void CPanelObject::SetChildLink(uint32_t id, uint32_t link) {
  if (body_)
    body_->SetChildLink(id, link);
  else
    CGameObject::SetChildLink(id, link);
}

void CPanelObject::RemoveChild(uint32_t id) {
  // The body leaving the panel (it is destroyed, or given another parent)
  // is the panel's own affair: handing it to the body would leave the panel
  // holding a node and a pointer for an object that may be gone.
  if (body_ && body_->GetId() == id) {
    CEngineObject* old = body_;
    body_ = nullptr;
    UnlinkChild(old);
    old->ClearParent();
    return;
  }
  if (body_)
    body_->RemoveChild(id);
  else
    CGameObject::RemoveChild(id);
}

// With a body, the call empties the body's list; the body stays the panel's child and body_ keeps
// pointing to it.
void CPanelObject::RemoveAllChildren() {
  if (body_)
    body_->RemoveAllChildren();
  else
    CGameObject::RemoveAllChildren();
}

void CPanelObject::SetInputEnabled(bool on) {
  if (body_)
    body_->SetInputEnabled(on);
  else
    CGameObject::SetInputEnabled(on);
}

void CPanelObject::SetDraggable(bool on) {
  if (body_)
    body_->SetDraggable(on);
  else
    CGameObject::SetDraggable(on);
}

void CPanelObject::SetFlags(uint32_t flags) {
  if (body_)
    body_->SetFlags(flags);
  else
    CGameObject::SetFlags(flags);
}

void CPanelObject::AddFlags(uint32_t flags) {
  if (body_)
    body_->AddFlags(flags);
  else
    CGameObject::AddFlags(flags);
}

// While a body is set the panel's own flags are out of reach here, so the
// OBJECT_FLAG_NO_POINTER_SEARCH that SetBody gave the panel is not cleared by this call.
void CPanelObject::ClearFlags(uint32_t flags) {
  if (body_)
    body_->ClearFlags(flags);
  else
    CGameObject::ClearFlags(flags);
}

void CPanelObject::SetLayer(uint32_t layer) {
  if (body_)
    body_->SetLayer(layer);
  else
    CGameObject::SetLayer(layer);
}

void CPanelObject::SetTopmost() {
  if (body_)
    body_->SetTopmost();
  else
    CGameObject::SetTopmost();
}

bool CPanelObject::IsInputEnabled() {
  return body_ ? body_->IsInputEnabled() : CGameObject::IsInputEnabled();
}

bool CPanelObject::HasFocusWithin() {
  return body_ ? body_->HasFocusWithin() : CGameObject::HasFocusWithin();
}

uint32_t CPanelObject::GetFlags() { return body_ ? body_->GetFlags() : CGameObject::GetFlags(); }

uint32_t CPanelObject::GetLayer() { return body_ ? body_->GetLayer() : CGameObject::GetLayer(); }

// The body may answer only if it follows both size and position; with one of them missing, its
// area could differ from the panel's.
bool CPanelObject::HitTest(int32_t x, int32_t y) {
  CEngineObject* body = BodyLinkedWith(LINK_SIZE | LINK_MOVE);
  return body ? body->HitTest(x, y) : CGameObject::HitTest(x, y);
}

// Both bits are needed, because a body that follows only showing or only hiding can be in a state
// the panel is not in.
uint32_t CPanelObject::IsVisible() {
  CEngineObject* body = BodyLinkedWith(LINK_SHOW | LINK_HIDE);
  return body ? body->IsVisible() : CGameObject::IsVisible();
}

double CPanelObject::GetX() {
  CEngineObject* body = BodyLinkedWith(LINK_MOVE);
  return body ? body->GetX() : CGameObject::GetX();
}

double CPanelObject::GetY() {
  CEngineObject* body = BodyLinkedWith(LINK_MOVE);
  return body ? body->GetY() : CGameObject::GetY();
}

double CPanelObject::GetZ() {
  CEngineObject* body = BodyLinkedWith(LINK_DEPTH);
  return body ? body->GetZ() : CGameObject::GetZ();
}

double CPanelObject::GetZAbove() {
  CEngineObject* body = BodyLinkedWith(LINK_DEPTH);
  return body ? body->GetZAbove() : CGameObject::GetZAbove();
}

double CPanelObject::GetWidth() {
  CEngineObject* body = BodyLinkedWith(LINK_SIZE);
  return body ? body->GetWidth() : CGameObject::GetWidth();
}

double CPanelObject::GetHeight() {
  CEngineObject* body = BodyLinkedWith(LINK_SIZE);
  return body ? body->GetHeight() : CGameObject::GetHeight();
}

double CPanelObject::GetAlpha() {
  CEngineObject* body = BodyLinkedWith(LINK_ALPHA);
  return body ? body->GetAlpha() : CGameObject::GetAlpha();
}

double CPanelObject::GetAngle() {
  CEngineObject* body = BodyLinkedWith(LINK_ROTATE);
  return body ? body->GetAngle() : CGameObject::GetAngle();
}

RECT* CPanelObject::GetClipRect(RECT* out) {
  CEngineObject* body = BodyLinkedWith(LINK_CLIP);
  return body ? body->GetClipRect(out) : CGameObject::GetClipRect(out);
}

double CPanelObject::GetLeft() {
  CEngineObject* body = BodyLinkedWith(LINK_SCALE | LINK_MOVE);
  return body ? body->GetLeft() : CGameObject::GetLeft();
}

double CPanelObject::GetTop() {
  CEngineObject* body = BodyLinkedWith(LINK_SCALE | LINK_MOVE);
  return body ? body->GetTop() : CGameObject::GetTop();
}

double CPanelObject::GetRight() {
  CEngineObject* body = BodyLinkedWith(LINK_SIZE | LINK_MOVE);
  return body ? body->GetRight() : CGameObject::GetRight();
}

double CPanelObject::GetBottom() {
  CEngineObject* body = BodyLinkedWith(LINK_SIZE | LINK_MOVE);
  return body ? body->GetBottom() : CGameObject::GetBottom();
}
