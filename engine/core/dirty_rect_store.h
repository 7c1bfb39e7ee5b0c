// The rectangles of the scene that must be drawn again, in scene coordinates
// and in order of addition.  Adding merges a rectangle into a stored one
// where that costs nothing (one covers the other, or they share both edges of
// one axis), so repeated changes of the same areas keep the list short.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/rect.h"

class CDirtyRectStore {
 public:
  // Nothing happens when `rect` lies wholly outside `view`.  Only the first
  // rectangle of an empty store is kept clipped to the view; the painter
  // clamps every rectangle before use.
  void Add(const RECT& rect, const RECT& view);
  // Whether Add(rect, view) would change nothing: the rectangle lies outside
  // the view or within the stored rectangle that Add would give it to.
  bool Holds(const RECT& rect, const RECT& view) const;
  void Clear() { rects_.clear(); }

  bool IsEmpty() const { return rects_.empty(); }
  size_t Count() const { return rects_.size(); }
  const std::vector<RECT>& Rects() const { return rects_; }

 private:
  std::vector<RECT> rects_;
};
