// The skinned scroll bar on the panel harness: the thumb's length and
// centre from the record, the drag and the track press with their clamps,
// the notice with its orientation, the buttons of each orientation and the
// thumb's looks.
#include "panels/skin_scroll_bar.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/input_module.h"
#include "engine/widgets/button_control.h"
#include "tests/support/panel_harness.h"

namespace skin_scroll_bar_test {

// A bar 16 thick centred at (100, 100): the track spans 50 to 150 along it.
constexpr int kX = 100, kY = 100;

struct Heard {
  uint32_t id;
  ScrollPositionRecord record;  // copied during the call
  uintptr_t p2;
};

// Keeps what the position notices point at: the record lives only during
// the call.
class ScrollOwner : public CGameObject {
 public:
  uint32_t OnEvent(EngineEvent* event) override {
    Heard heard{event->id, {}, event->p2};
    if (event->id == ORVALIS_EVENT_SCROLL_POSITION && event->p1)
      heard.record = *reinterpret_cast<const ScrollPositionRecord*>(event->p1);
    heard_.push_back(heard);
    return 1;
  }
  std::vector<Heard> heard_;
};

class SkinScrollBarTest : public ::testing::Test {
 protected:
  CSkinScrollBar* Make(bool vertical, int length = 100) {
    auto* bar = h.Add(new CSkinScrollBar);
    bar->Create(owner->GetId(), vertical ? 16 : length, vertical ? length : 16, vertical ? 1 : 0,
                0);
    bar->MoveTo(kX, kY);
    bar->Show();
    bar->Invalidate();
    return bar;
  }
  std::vector<double> Positions() const {
    std::vector<double> out;
    for (const Heard& heard : owner->heard_)
      if (heard.id == ORVALIS_EVENT_SCROLL_POSITION) out.push_back(heard.record.position);
    return out;
  }

  test::PanelHarness h{240, 200};
  ScrollOwner* owner = h.Add(new ScrollOwner);
};

TEST_F(SkinScrollBarTest, TheThumbTakesItsLengthAndCentreFromTheRecord) {
  struct Case {
    const char* name;
    int track;
    double page, total, position;
    int32_t length;
    double centre;
  } cases[] = {
      // An odd length is drawn from its centre rounded down less half its
      // length rounded up: its centre stands half a pixel past the middle.
      {"a tenth of the content", 100, 100, 1000, 0, 15, 59},  // the minimum, then the clamp
      {"small page: the 15-pixel minimum", 100, 10, 1000, 0, 15, 59},
      {"half way", 100, 50, 100, 25, 50, 100},
      {"at the end", 100, 50, 100, 50, 50, 125},
      {"the start held one pixel in", 100, 40, 100, 0, 40, 71},
      // 16.8 pixels: 16, placed by those 16, its top exactly a pixel in.
      {"a length of a fraction", 100, 168, 1000, 0, 16, 59},
      {"past the end: held at the end", 100, 10, 1000, 5000, 15, 143},
      {"below zero: held one pixel in", 100, 10, 1000, -50, 15, 59},
      {"page = total: the whole track", 100, 100, 100, 0, 100, 100},
      {"page above the total: the whole track", 100, 300, 100, 20, 100, 100},
      {"a track shorter than the minimum", 10, 1, 100, 0, 10, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSkinScrollBar* bar = Make(true, c.track);
    bar->Layout(c.position, c.page, c.total, -1.0);
    EXPECT_EQ(bar->GetThumbLength(), c.length);
    EXPECT_EQ(bar->GetThumb()->GetY(), c.centre);
    EXPECT_EQ(bar->GetThumb()->GetX(), kX);
    h.root()->DestroyObject(bar, false);
  }
  CSkinScrollBar* across = Make(false);
  across->Layout(25, 50, 100, -1.0);
  EXPECT_EQ(across->GetThumb()->GetWidth(), 50);
  EXPECT_EQ(across->GetThumb()->GetX(), 100);
  EXPECT_EQ(across->GetThumb()->GetY(), kY);

  // A total of 0 only stores the values.
  across->Layout(7.9, 3, 0, -1.0);
  EXPECT_EQ(across->GetPosition(), 7);
  EXPECT_EQ(across->GetMaxPosition(), -3);
  EXPECT_EQ(across->GetThumb()->GetWidth(), 50);
  EXPECT_TRUE(owner->heard_.empty());  // laying out tells nobody
}

TEST_F(SkinScrollBarTest, APressOnTheTrackJumpsAndTellsTheOwnerWithTheOrientation) {
  struct Case {
    const char* name;
    bool vertical;
    int along;
    double position;
  } cases[] = {
      {"the middle", true, 100, 500},
      {"the last pixel: total - page, not total", true, 149, 900},
      {"horizontal, a fifth along", false, 70, 200},
      {"horizontal, the last pixel", false, 149, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSkinScrollBar* bar = Make(c.vertical);
    bar->Layout(0, 100, 1000, -1.0);
    owner->heard_.clear();
    const int x = c.vertical ? kX : c.along, y = c.vertical ? c.along : kY;
    h.MouseMove(x, y);
    h.Click(x, y);
    ASSERT_EQ(owner->heard_.size(), 1u);
    const Heard& heard = owner->heard_[0];
    EXPECT_EQ(heard.id, ORVALIS_EVENT_SCROLL_POSITION);
    EXPECT_EQ(heard.record.position, c.position);
    EXPECT_EQ(heard.record.page, 100);
    EXPECT_EQ(heard.record.total, 1000);
    EXPECT_EQ(heard.p2, c.vertical ? 1u : 0u);
    EXPECT_EQ(bar->GetPosition(), c.position);
    h.root()->DestroyObject(bar, false);
  }

  // A track under a pixel long: position 0, no division by zero.
  CSkinScrollBar* flat = Make(true);
  flat->Layout(300, 100, 1000, -1.0);
  flat->Resize(16, 0.5);
  ASSERT_LT(flat->GetTrack()->GetHeight(), 1);
  MouseState at{};
  at.x = kX;
  at.y = kY;
  EngineEvent press{flat->GetId(), SCROLL_EVENT_TRACK_DOWN, 0, reinterpret_cast<uintptr_t>(&at)};
  owner->heard_.clear();
  flat->OnEvent(&press);
  EXPECT_EQ(Positions(), std::vector<double>{0});
}

TEST_F(SkinScrollBarTest, DraggingTheThumbClampsAndWaitsWhileTheCursorIsOffTheTrack) {
  CSkinScrollBar* bar = Make(true);
  bar->Layout(0, 100, 1000, -1.0);  // thumb 15 long, top 51
  h.MouseMove(kX, 58);
  h.MouseDown(kX, 58);
  h.MouseMove(kX, 52);   // up past the start
  h.MouseMove(kX, 149);  // far down: past the end
  h.MouseMove(kX, 160);  // below the track: nothing
  h.MouseMove(kX, 100);  // back over it, 60 up
  h.MouseMove(kX, 40);   // above it: nothing
  const std::vector<double> positions = Positions();
  ASSERT_EQ(positions.size(), 3u);
  EXPECT_EQ(positions[0], 0);
  EXPECT_EQ(positions[1], 900);
  EXPECT_DOUBLE_EQ(positions[2], 900.0 * 25 / 85);  // the top, 135, 60 up
  h.MouseUp(kX, 40);

  // A thumb as long as the track: every drag step gives 0.
  bar->Layout(0, 1000, 1000, -1.0);
  owner->heard_.clear();
  h.MouseMove(kX, 100);
  h.MouseDown(kX, 100);
  h.MouseMove(kX, 110);
  h.MouseUp(kX, 110);
  EXPECT_EQ(Positions(), std::vector<double>{0});
}

TEST_F(SkinScrollBarTest, EachOrientationTakesOnlyItsOwnButtonsWhichSendTheirEvents) {
  h.AddSkin({{"btn", 16, 16, 4}});
  const ImageFrameRecord button = h.Picture("btn");
  CSkinScrollBar* down = Make(true);
  down->CreateLeftButton(&button);
  down->CreateRightButton(&button);
  EXPECT_EQ(down->GetFirstArrow(), nullptr);
  EXPECT_EQ(down->GetSecondArrow(), nullptr);
  down->CreateUpButton(&button);
  down->CreateDownButton(&button);
  down->Resize(16, 132);
  EXPECT_EQ(down->GetTrack()->GetHeight(), 100);
  EXPECT_EQ(down->GetLength(), 132);

  CSkinScrollBar* across = Make(false);
  across->CreateUpButton(&button);
  across->CreateDownButton(&button);
  EXPECT_EQ(across->GetFirstArrow(), nullptr);
  across->CreateLeftButton(&button);
  across->CreateRightButton(&button);
  across->MoveTo(kX, 180);
  across->Resize(132, 16);
  EXPECT_EQ(across->GetLength(), 132);
  EXPECT_EQ(across->GetFirstArrow()->GetRight(), across->GetTrack()->GetLeft());

  owner->heard_.clear();
  for (CButtonControl* b : {down->GetFirstArrow(), down->GetSecondArrow(),
                            across->GetFirstArrow(), across->GetSecondArrow()}) {
    h.MouseMove(int(b->GetX()), int(b->GetY()));
    h.Click(int(b->GetX()), int(b->GetY()));
  }
  std::vector<uint32_t> ids;
  for (const Heard& heard : owner->heard_) ids.push_back(heard.id);
  EXPECT_EQ(ids, (std::vector<uint32_t>{SKIN_SCROLL_UP, SKIN_SCROLL_DOWN, SKIN_SCROLL_LEFT,
                                        SKIN_SCROLL_RIGHT}));
  EXPECT_EQ(down->GetPosition(), 0);  // the buttons leave the record to the owner
}

TEST_F(SkinScrollBarTest, TheThumbShowsHoverPressedHoverThenNormal) {
  CSkinScrollBar* bar = Make(true);
  bar->Layout(0, 50, 100, -1.0);  // thumb from 51 to 101
  std::vector<int32_t> frames;
  h.MouseMove(kX, 70);
  frames.push_back(bar->GetThumbState());
  h.MouseDown(kX, 70);
  frames.push_back(bar->GetThumbState());
  h.MouseUp(kX, 70);
  frames.push_back(bar->GetThumbState());
  h.MouseMove(10, 10);
  frames.push_back(bar->GetThumbState());
  EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 1, 0}));
}

}  // namespace skin_scroll_bar_test
