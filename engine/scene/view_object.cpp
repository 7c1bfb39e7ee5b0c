/*
 * Keeps a view's layout rectangle; setting null only repeats the resize hook.
 */
#include "engine/scene/view_object.h"

void CViewObject::SetViewRect(const RECT* rect) {
  if (rect) view_rect_ = *rect;
  OnViewResized();
}

RECT* CViewObject::GetViewRect(RECT* out) {
  if (out) *out = view_rect_;
  return out;
}
