#include "engine/core/draw_batch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "engine/core/geometry.h"

namespace {

int Sign(double v) {
  if (std::fabs(v) < 1e-7) return 0;
  return v < 0 ? -1 : 1;
}

struct Point {
  double x;
  double y;
};

double CrossOf(Point u, Point v, Point w) { return Cross(u.x, u.y, v.x, v.y, w.x, w.y); }
double DotOf(Point u, Point v, Point w) { return Dot(u.x, u.y, v.x, v.y, w.x, w.y); }

// Two segments meet when each one's ends lie on opposite sides of the other,
// or when an end lies on the other segment.
bool SegmentsMeet(Point p1, Point p2, Point q1, Point q2) {
  const int d1 = Sign(CrossOf(p1, p2, q1));
  const int d2 = Sign(CrossOf(p1, p2, q2));
  const int d3 = Sign(CrossOf(q1, q2, p1));
  const int d4 = Sign(CrossOf(q1, q2, p2));
  if (d1 * d2 < 0 && d3 * d4 < 0) return true;
  return (d1 == 0 && DotOf(q1, p1, p2) <= 0) || (d2 == 0 && DotOf(q2, p1, p2) <= 0) ||
         (d3 == 0 && DotOf(p1, q1, q2) <= 0) || (d4 == 0 && DotOf(p2, q1, q2) <= 0);
}

// Corners in the order (left, top), (left, bottom), (right, bottom), (right, top).
void CornersOf(const RECT& r, Point out[4]) {
  out[0] = {double(r.left), double(r.top)};
  out[1] = {double(r.left), double(r.bottom)};
  out[2] = {double(r.right), double(r.bottom)};
  out[3] = {double(r.right), double(r.top)};
}

// A square round everything ObjectMeetsRect counts as the turned object: the
// circle about its centre through its bounds' farthest corner, three pixels
// wider for the rounding of turned corners.  A rectangle apart from it meets
// no edge of the object, nor holds its centre, nor has a centre that turns
// back into its bounds.
RECT TurnedReach(const ObjectInfo& info) {
  const RECT b = GetObjectBoundRect(info);
  const double cx = double(int32_t(info.x)), cy = double(int32_t(info.y));
  const double dx = std::max(std::fabs(b.left - cx), std::fabs(b.right - cx));
  const double dy = std::max(std::fabs(b.top - cy), std::fabs(b.bottom - cy));
  const double r = std::ceil(std::sqrt(dx * dx + dy * dy)) + 3;
  if (!(r < 1e9) || !(std::fabs(cx) < 1e9) || !(std::fabs(cy) < 1e9))
    return RECT{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
  return RECT{int32_t(cx - r), int32_t(cy - r), int32_t(cx + r) + 1, int32_t(cy + r) + 1};
}

}  // namespace

uint32_t ObjectMeetsRect(const RECT& rect, const ObjectInfo& info) {
  const RECT bounds = GetObjectBoundRect(info);
  if (info.angle == 0.0) return Overlap(bounds, rect) ? 1 : 0;

  const int32_t cx = int32_t(info.x);
  const int32_t cy = int32_t(info.y);
  Point square[4];
  Point turned[4];
  CornersOf(bounds, square);
  for (int i = 0; i < 4; ++i) {
    RotatedPoint p = RotatePoint(int32_t(square[i].x), int32_t(square[i].y), cx, cy, info.angle, 1);
    turned[i] = {double(p.x), double(p.y)};
  }
  Point box[4];
  CornersOf(rect, box);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (SegmentsMeet(turned[i], turned[(i + 1) % 4], box[j], box[(j + 1) % 4])) return 1;

  // No edges cross: one shape lies wholly inside the other, or they are apart.
  if (PtInRect(rect, cx, cy)) return 1;
  const RotatedPoint centre = RotatePoint((rect.left + 1 + rect.right) / 2,
                                          (rect.top + 1 + rect.bottom) / 2, cx, cy, -info.angle, 1);
  return PtInRect(bounds, centre.x, centre.y) ? 1 : 0;
}

void FreeDrawBatch(DrawBatch* batch) {
  if (!batch) return;
  for (DrawRecord* record = batch->first; record;) {
    DrawRecord* next = record->next;
    if (batch->record_pool) batch->record_pool->Free(record);
    record = next;
  }
  delete[] batch->rects;
  delete batch;
}

CDrawBatchBuilder::CDrawBatchBuilder(CMemPool* pool, int32_t view_x, int32_t view_y,
                                     const RECT& view, const std::vector<RECT>& dirty,
                                     bool full_redraw, const std::vector<DrawScroll>& scrolls)
    : batch_(new DrawBatch{view_x, view_y, pool, nullptr, 0, nullptr}),
      view_(view),
      full_redraw_(full_redraw) {
  if (full_redraw_) {
    batch_->rects = new RECT[1]{RECT{0, 0, view.right - view.left, view.bottom - view.top}};
    batch_->rect_count = 1;
    return;
  }
  // A whole view drawn again moves nothing.
  areas_ = dirty;
  for (const DrawScroll& s : scrolls) {
    if (IsRectEmpty(s.area)) continue;
    areas_.push_back(s.area);
    batch_->scrolls.push_back({s.image,
                               RECT{s.area.left - view.left, s.area.top - view.top,
                                    s.area.right - view.left, s.area.bottom - view.top},
                               s.dy});
  }
  for (const RECT& d : areas_) dirty_box_ = UnionRect(dirty_box_, d);
  batch_->rects = new RECT[dirty.size() ? dirty.size() : 1];
  batch_->rect_count = int32_t(dirty.size());
  for (size_t i = 0; i < dirty.size(); ++i) {
    const RECT& d = dirty[i];
    batch_->rects[i] = RECT{d.left - view.left, d.top - view.top, d.right - view.left,
                            d.bottom - view.top};
  }
}

bool CDrawBatchBuilder::MeetsDirtyArea(const ObjectInfo& info) const {
  if (info.angle != 0.0) {
    // The exact test turns the object's corners; most turned objects lie
    // apart from every dirty rectangle, which their reach tells at once.
    const RECT reach = TurnedReach(info);
    if (!Overlap(reach, dirty_box_)) return false;
    for (const RECT& d : areas_)
      if (Overlap(reach, d) && ObjectMeetsRect(d, info)) return true;
    return false;
  }
  // Unrotated objects, nearly all of them: one bounds test against the box
  // round every dirty rectangle, then one against each rectangle.
  const RECT b = GetObjectBoundRect(info);
  if (!Overlap(b, dirty_box_)) return false;
  for (const RECT& d : areas_)
    if (Overlap(b, d)) return true;
  return false;
}

void CDrawBatchBuilder::Offer(CEngineObject* object) {
  if (!batch_ || !object) return;
  CImageHolder* image = object->GetImage();
  if (!image) return;
  ObjectInfo info;
  object->GetInfo(&info);
  // The draw list holds no hidden object; should one be offered all the
  // same, it is not drawn.
  if (!info.visible || (info.flags & OBJECT_FLAG_NOT_SHOWN)) return;
  if (!full_redraw_ && !MeetsDirtyArea(info)) return;
  Append(info, image);
}

void CDrawBatchBuilder::Append(const ObjectInfo& info, CImageHolder* image) {
  CMemPool* pool = batch_->record_pool;
  void* block = pool ? pool->Alloc(sizeof(DrawRecord)) : nullptr;
  if (!block) return;
  auto* record = new (block) DrawRecord{info, image, nullptr};
  record->info.x -= view_.left;
  record->info.y -= view_.top;
  if (last_)
    last_->next = record;
  else
    batch_->first = record;
  last_ = record;
}

DrawBatch* CDrawBatchBuilder::Take() {
  DrawBatch* batch = batch_;
  batch_ = nullptr;
  return batch;
}
