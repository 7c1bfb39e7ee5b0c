// The merge rules of the dirty-rectangle store, as a table of rectangle
// sequences added into a 100 x 100 view.
#include "engine/core/dirty_rect_store.h"

#include <gtest/gtest.h>

#include <vector>

namespace dirty_rect_store_test {

struct MergeCase {
  const char* name;
  std::vector<RECT> added;
  std::vector<RECT> stored;
};

const MergeCase kCases[] = {
    {"first is clipped to the view", {{-10, 90, 20, 120}}, {{0, 90, 20, 100}}},
    {"wholly outside is dropped", {{100, 0, 120, 20}, {-5, -5, 0, 0}}, {}},
    {"the same area twice is one", {{10, 10, 20, 20}, {10, 10, 20, 20}}, {{10, 10, 20, 20}}},
    {"below with the same columns grows taller",
     {{10, 10, 20, 20}, {10, 20, 20, 30}},
     {{10, 10, 20, 30}}},
    {"beside with the same rows grows wider",
     {{10, 10, 20, 20}, {20, 10, 35, 20}},
     {{10, 10, 35, 20}}},
    {"same columns merge even with a gap",
     {{10, 10, 20, 20}, {10, 50, 20, 60}},
     {{10, 10, 20, 60}}},
    {"overlapping with other spans stay two",
     {{10, 10, 30, 30}, {20, 20, 40, 40}},
     {{10, 10, 30, 30}, {20, 20, 40, 40}}},
    {"a covered rectangle changes nothing",
     {{10, 10, 50, 50}, {20, 20, 30, 30}},
     {{10, 10, 50, 50}}},
    {"a covering one replaces only the first it covers",
     {{10, 10, 20, 20}, {50, 50, 60, 60}, {0, 0, 70, 70}},
     {{0, 0, 70, 70}, {50, 50, 60, 60}}},
    {"later rectangles are kept as given, not clipped",
     {{10, 10, 20, 20}, {90, 90, 130, 130}},
     {{10, 10, 20, 20}, {90, 90, 130, 130}}},
    {"a grown rectangle is not merged again",
     {{0, 0, 10, 10}, {0, 10, 20, 20}, {10, 0, 20, 10}},
     {{0, 0, 20, 10}, {0, 10, 20, 20}}},
};

TEST(DirtyRectStore, MergeRules) {
  const RECT view{0, 0, 100, 100};
  for (const MergeCase& c : kCases) {
    CDirtyRectStore store;
    for (const RECT& r : c.added) store.Add(r, view);
    EXPECT_EQ(store.Rects(), c.stored) << c.name;
  }
}

// Holds answers whether an Add would leave the store as it is: checked
// before every step of every case, and for probes of every kind (inside,
// covering, sharing columns or rows, apart, outside) against each final store.
TEST(DirtyRectStore, HoldsAnswersWhetherAnAddWouldChangeNothing) {
  const RECT view{0, 0, 100, 100};
  const std::vector<RECT> probes = {{12, 12, 18, 18}, {10, 10, 20, 20}, {0, 0, 100, 100},
                                    {10, 40, 20, 45}, {60, 10, 70, 20},  {95, 95, 99, 99},
                                    {100, 0, 120, 20}, {20, 20, 30, 30}, {50, 50, 60, 60},
                                    {0, 10, 70, 20}};
  for (const MergeCase& c : kCases) {
    CDirtyRectStore store;
    for (const RECT& r : c.added) {
      const bool holds = store.Holds(r, view);
      const std::vector<RECT> before = store.Rects();
      store.Add(r, view);
      EXPECT_EQ(holds, store.Rects() == before) << c.name;
    }
    for (const RECT& probe : probes) {
      CDirtyRectStore copy = store;
      copy.Add(probe, view);
      EXPECT_EQ(store.Holds(probe, view), copy.Rects() == store.Rects())
          << c.name << ", probe " << probe.left << "," << probe.top << "," << probe.right << ","
          << probe.bottom;
    }
  }
}

}  // namespace dirty_rect_store_test
