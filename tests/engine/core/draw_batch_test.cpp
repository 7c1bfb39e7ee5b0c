// Whether an object meets a rectangle: the plain bounds test and the turned
// test of rotated objects; which objects the batch builder records.
#include "engine/core/draw_batch.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/image_holder.h"

namespace draw_batch_test {

ObjectInfo Square(double x, double y, double side, double angle) {
  ObjectInfo info;
  info.x = x;
  info.y = y;
  info.width = side;
  info.height = side;
  info.angle = angle;
  return info;
}

TEST(ObjectMeetsRect, PlainAndTurnedObjects) {
  // A 10-wide object at 50 spans 45..55; turned by 45 degrees a 20-wide one
  // at 100 has the bounds 85..114 and, turned, a diamond reaching 21 pixels
  // along the axes.
  const ObjectInfo plain = Square(50, 50, 10, 0);
  const ObjectInfo turned = Square(100, 100, 20, 45);
  struct Case {
    const char* name;
    const ObjectInfo& info;
    RECT rect;
    uint32_t meets;
  } cases[] = {
      {"plain, overlapping", plain, {54, 54, 60, 60}, 1},
      {"plain, touching the right edge", plain, {55, 45, 60, 50}, 0},
      {"turned, square corner only", turned, {85, 85, 87, 87}, 0},
      {"turned, edge crosses", turned, {85, 85, 91, 91}, 1},
      {"turned, rectangle round the centre", turned, {98, 98, 102, 102}, 1},
      {"turned, rectangle round the object", turned, {0, 0, 300, 300}, 1},
      {"turned, rectangle inside beside the centre", turned, {110, 98, 112, 102}, 1},
      {"turned, far away", turned, {200, 200, 210, 210}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ObjectMeetsRect(c.rect, c.info), c.meets) << c.name;
}

// An object with a picture, visible at (0, 0), 10 x 10.
class Picture : public CEngineObject {
 public:
  Picture() {
    SetSize(10, 10);
    MoveTo(0, 0);
    Show();
  }
  CImageHolder* GetImage() override { return &holder; }
  CImageHolder holder;
};

// The builder records only what is drawn: an object hidden or taken off the
// screen is left out even when it is offered (the draw list never holds
// one), in both modes.
TEST(DrawBatchBuilder, LeavesOutObjectsThatAreNotShown) {
  CMemPool pool;
  pool.Init(sizeof(DrawRecord), 64);
  Picture shown, hidden, taken_off;
  hidden.Hide();
  taken_off.SetShown(false);
  const RECT view{-100, -50, 100, 50};
  const std::vector<RECT> dirty = {{-10, -10, 10, 10}};
  for (bool full_redraw : {false, true}) {
    SCOPED_TRACE(full_redraw ? "full redraw" : "dirty areas");
    CDrawBatchBuilder builder(&pool, 0, 0, view, dirty, full_redraw);
    builder.Offer(&hidden);
    builder.Offer(&shown);
    builder.Offer(&taken_off);
    DrawBatch* batch = builder.Take();
    ASSERT_NE(batch->first, nullptr);
    EXPECT_EQ(batch->first->image, &shown.holder);
    EXPECT_EQ(batch->first->next, nullptr);
    FreeDrawBatch(batch);
  }
}

// A turned object is recorded exactly when it meets a dirty rectangle by the
// turned test: a small rectangle is moved round objects of several sizes and
// turns, past their reach on every side and through each pixel near their
// edges, beside a second rectangle far from the object.
TEST(DrawBatchBuilder, RecordsATurnedObjectWhereTheTurnedTestSaysItMeets) {
  CMemPool pool;
  pool.Init(sizeof(DrawRecord), 64);
  const RECT view{-400, -400, 400, 400};
  const RECT far_away{300, 300, 310, 310};
  struct Shape {
    double x, y, width, height, angle;
  } shapes[] = {{0, 0, 10, 10, 45}, {3.5, -2.25, 40, 8, 17}, {-7, 5, 9, 61, 90},
                {0, 0, 30, 20, -133.7}, {1, 1, 2, 2, 1e-3}};
  int recorded = 0, probes = 0;
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.angle);
    Picture picture;
    picture.SetSize(s.width, s.height);
    picture.MoveTo(s.x, s.y);
    picture.RotateTo(s.angle);
    ObjectInfo info;
    picture.GetInfo(&info);
    for (int32_t y = -50; y <= 50; y += 3)
      for (int32_t x = -50; x <= 50; x += 2) {
        const RECT probe{x, y, x + 3, y + 2};
        CDrawBatchBuilder builder(&pool, 0, 0, view, {probe, far_away}, false);
        builder.Offer(&picture);
        DrawBatch* batch = builder.Take();
        const bool meets = ObjectMeetsRect(probe, info) || ObjectMeetsRect(far_away, info);
        EXPECT_EQ(batch->first != nullptr, meets) << x << ", " << y;
        recorded += batch->first != nullptr;
        ++probes;
        FreeDrawBatch(batch);
      }
  }
  // Both answers were met often.
  EXPECT_GT(recorded, probes / 20);
  EXPECT_LT(recorded, probes - probes / 4);
}

}  // namespace draw_batch_test
