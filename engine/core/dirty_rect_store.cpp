#include "engine/core/dirty_rect_store.h"

void CDirtyRectStore::Add(const RECT& rect, const RECT& view) {
  const RECT clipped = IntersectRect(rect, view);
  if (IsRectEmpty(clipped)) return;
  if (rects_.empty()) {
    rects_.push_back(clipped);
    return;
  }
  // The first stored rectangle that can take the new one takes it; a grown
  // rectangle is not merged again with the others.
  for (RECT& stored : rects_) {
    const RECT u = UnionRect(rect, stored);
    if (IsRectEmpty(u)) continue;
    if (u == rect) {  // covers the stored one
      stored = rect;
      return;
    }
    if (u == stored) return;  // already covered
    const bool same_columns = rect.left == stored.left && rect.right == stored.right;
    const bool same_rows = rect.top == stored.top && rect.bottom == stored.bottom;
    if (same_columns || same_rows) {
      stored = u;
      return;
    }
  }
  rects_.push_back(rect);
}

bool CDirtyRectStore::Holds(const RECT& rect, const RECT& view) const {
  if (IsRectEmpty(IntersectRect(rect, view))) return true;
  // Add's walk: the first stored rectangle that can take the new one.
  for (const RECT& stored : rects_) {
    const RECT u = UnionRect(rect, stored);
    if (IsRectEmpty(u)) continue;
    if (u == stored) return true;
    if (u == rect) return false;
    if ((rect.left == stored.left && rect.right == stored.right) ||
        (rect.top == stored.top && rect.bottom == stored.bottom))
      return false;
  }
  return false;
}
