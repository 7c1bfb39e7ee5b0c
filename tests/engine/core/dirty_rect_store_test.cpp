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

}  // namespace dirty_rect_store_test
