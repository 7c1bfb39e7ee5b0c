// The draw batch that the object module hands to the paint module once per
// frame: the dirty rectangles in window coordinates and one draw record for
// every object to draw, bottom to top.  The paint module draws it and frees
// it with FreeDrawBatch.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/engine_object.h"
#include "engine/core/mem_pool.h"
#include "engine/core/rect.h"

class CImageHolder;

// To the paint module (1003): wparam = the DrawBatch, lparam 0, sent.
constexpr uint32_t ORVALIS_MSG_DRAW_BATCH = 1033;

struct DrawRecord {
  ObjectInfo info;  // live info; x and y in window coordinates (still the centre)
  CImageHolder* image;
  DrawRecord* next;
};

// An object whose pixels moved `dy` rows up in place since the last batch
// (down when negative): the picture's pixels of `area` (the object's
// bounds, clipped) may be moved with them rather than drawn again.
struct DrawScroll {
  CImageHolder* image;
  RECT area;
  int32_t dy;
};

struct DrawBatch {
  int32_t view_x;  // the view centre
  int32_t view_y;
  CMemPool* record_pool;  // every record goes back to it
  RECT* rects;            // window coordinates, general heap
  int32_t rect_count;
  DrawRecord* first;  // drawing order, bottom first
  // Areas in window coordinates.  The records of the objects meeting them
  // are in the batch; what else changed in them is in the rectangles.
  std::vector<DrawScroll> scrolls = {};
};

static_assert(sizeof(DrawRecord) % 8 == 0, "pool blocks stay 8-byte aligned");

// 1 when the object (turned by its angle) meets the rectangle.
uint32_t ObjectMeetsRect(const RECT& rect, const ObjectInfo& info);

// Gives the records back to their pool and frees the rectangles and header.
void FreeDrawBatch(DrawBatch* batch);

// Builds one batch from the draw list, offered object by object in drawing
// order.  Normal mode records an object when it meets one of the dirty
// rectangles; full-redraw mode redraws the whole view and records every
// object.  Only objects with an image that are visible and shown are
// recorded.
class CDrawBatchBuilder {
 public:
  CDrawBatchBuilder(CMemPool* pool, int32_t view_x, int32_t view_y, const RECT& view,
                    const std::vector<RECT>& dirty, bool full_redraw,
                    const std::vector<DrawScroll>& scrolls = {});
  ~CDrawBatchBuilder() { FreeDrawBatch(batch_); }
  CDrawBatchBuilder(const CDrawBatchBuilder&) = delete;
  CDrawBatchBuilder& operator=(const CDrawBatchBuilder&) = delete;

  void Offer(CEngineObject* object);
  // The finished batch; the caller owns it.
  DrawBatch* Take();

 private:
  bool MeetsDirtyArea(const ObjectInfo& info) const;
  void Append(const ObjectInfo& info, CImageHolder* image);

  DrawBatch* batch_;
  DrawRecord* last_ = nullptr;
  RECT view_;
  // The dirty rectangles and the scrolled areas (scene coordinates).
  std::vector<RECT> areas_;
  RECT dirty_box_;  // round every dirty rectangle
  bool full_redraw_;
};
