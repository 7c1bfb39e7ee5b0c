// The confirm box on the widget bed and the manual clock: its buttons and
// countdown, the one answer it posts, the drag and the fade that ends it.
#include "engine/widgets/confirm_box.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/input_module.h"
#include "engine/core/object_module.h"
#include "engine/widgets/caption_button.h"
#include "tests/engine/widgets/widget_probes.h"
#include "tests/support/widget_test_bed.h"

namespace confirm_box_test {

// Runs a confirm box on a bed with a manual clock and checks the answers that reach the owner.
// Make creates the box with an event for each button it should have, places box and buttons at
// fixed points and runs frames, after which tests click those points or let time pass. The buttons
// notify the box, and the box posts the owner's event once, then fades and is destroyed. Since the
// box disappears by itself, tests keep ids and ask Gone before they use a pointer again.
constexpr uint32_t kAgree = 80000100, kRefuse = 80000101;
constexpr uint32_t kCaptionColour = 0x00E0E0;

class ConfirmBoxTest : public ::testing::Test {
 protected:
  // The buttons take their caption colour from this setting on the owner, so it is in place before
  // a test calls Make.
  void SetUp() override { owner->SetIntSetting(CONFIRM_CAPTION_COLOUR_SETTING, kCaptionColour); }

  CConfirmBox* Make(bool with_ok, bool with_cancel, int seconds) {
    auto* box = bed.Add(new CConfirmBox);
    // The p1 values 7 and 8 differ so that a test can tell that the whole event was passed on, not
    // just its id.
    const EngineEvent ok{owner->GetId(), kAgree, 7, 0}, cancel{owner->GetId(), kRefuse, 8, 0};
    CCanvasObject* background =
        box->Create(200, 100, with_ok ? &ok : nullptr, with_cancel ? &cancel : nullptr, seconds);
    EXPECT_EQ(background, box->GetBackgroundCanvas());
    // The box is moved before its buttons because moving it carries them along. In this order the
    // buttons end up centred on (110, 150) and (210, 150), the points the tests click.
    box->MoveTo(160, 120);
    if (CCaptionButton* b = box->GetOkButton()) b->MoveTo(110, 150);
    if (CCaptionButton* b = box->GetCancelButton()) b->MoveTo(210, 150);
    box->Show();
    box->Invalidate();
    bed.Frames();
    return box;
  }
  // Looks the object up by id, which still works once the box has been destroyed and its pointer
  // must not be used.
  bool Gone(uint32_t id) { return bed.objects()->FindById(id) == nullptr; }

  test::WidgetTestBed bed;
  test::EventOwner* owner = bed.Add(new test::EventOwner);
};

// The rightmost inked column of a canvas, -1 when it is blank.
int InkRight(CCanvasObject* canvas) {
  int right = -1;
  for (int y = 0; y < canvas->GetPixelHeight(); ++y)
    for (int x = 0; x < canvas->GetPixelWidth(); ++x)
      if (canvas->GetPixelAlpha(x, y) && x > right) right = x;
  return right;
}

TEST_F(ConfirmBoxTest, ButtonsCarryTheirCaptionsAndTheBoxsEvents) {
  CConfirmBox* box = Make(true, true, 0);
  CCaptionButton* ok = box->GetOkButton();
  CCaptionButton* cancel = box->GetCancelButton();
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(ok->GetCaption(), "\xC8\xB7\xB6\xA8");
  EXPECT_EQ(cancel->GetCaption(), "\xC8\xA1\xCF\xFB");
  EXPECT_EQ(ok->GetWidth(), 80);
  EXPECT_EQ(ok->GetHeight(), 30);
  EXPECT_EQ(ok->GetFontSize(), 18);
  EXPECT_EQ(ok->GetCanvas()->GetTextColour(), kCaptionColour);
  // The button's target is the box, not the owner; the box turns this event into the owner's one.
  EXPECT_EQ(ok->GetNotify().target, box->GetId());
  EXPECT_EQ(ok->GetNotify().id, CONFIRM_EVENT_OK);
  EXPECT_EQ(cancel->GetNotify().id, CONFIRM_EVENT_CANCEL);
  EXPECT_GT(ok->GetZ(), box->GetZ());
  EXPECT_EQ(box->GetSpareMember(), nullptr);
  EXPECT_EQ(box->GetCountdownCanvas(), nullptr);

  // Only the given buttons exist.
  CConfirmBox* bare = Make(false, true, 0);
  EXPECT_EQ(bare->GetOkButton(), nullptr);
  EXPECT_NE(bare->GetCancelButton(), nullptr);
}

TEST_F(ConfirmBoxTest, ClickAnswersOnceThenFadesAndGoes) {
  CConfirmBox* box = Make(true, true, 0);
  const uint32_t id = box->GetId();
  // Both ids are read before the click, as box and button no longer exist when they are checked at
  // the end.
  const uint32_t ok_id = box->GetOkButton()->GetId();
  bed.MouseMove(110, 150);
  bed.Click(110, 150);
  ASSERT_EQ(owner->received.size(), 1u);
  EXPECT_EQ(owner->received[0].id, kAgree);
  EXPECT_EQ(owner->received[0].p1, 7u);
  EXPECT_TRUE(box->IsClosing());
  // Clicks during the fade, on either button, answer nothing more.
  bed.Click(110, 150);
  bed.MouseMove(210, 150);
  bed.Click(210, 150);
  // Shows that the two clicks above really fell within the fade: the alpha has dropped but the box
  // is still there.
  EXPECT_LT(box->GetAlpha(), 1.0);
  EXPECT_FALSE(Gone(id));
  bed.RunFor(1000);
  EXPECT_TRUE(Gone(id));
  EXPECT_TRUE(Gone(ok_id));
  EXPECT_EQ(owner->received.size(), 1u);
}

TEST_F(ConfirmBoxTest, SecondsAreClampedAndZeroOrLessMakeNoCountdown) {
  struct Case {
    int seconds;
    bool countdown;
    int shown;
  };
  // 99 is the largest value kept, so 150 becomes 99. 1 is the smallest that counts down; 0 and -5
  // create no countdown canvas and report 0 seconds left.
  for (const Case& c : {Case{150, true, 99}, Case{99, true, 99}, Case{1, true, 1},
                        Case{0, false, 0}, Case{-5, false, 0}}) {
    SCOPED_TRACE(c.seconds);
    CConfirmBox* box = Make(true, true, c.seconds);
    EXPECT_EQ(box->GetCountdownCanvas() != nullptr, c.countdown);
    EXPECT_EQ(box->GetSecondsLeft(), c.shown);
    if (CCanvasObject* countdown = box->GetCountdownCanvas()) {
      EXPECT_EQ(countdown->GetPixelWidth(), 40);
      EXPECT_EQ(countdown->GetPixelHeight(), 20);
      EXPECT_NEAR(countdown->GetZ(), box->GetZ() + 0.002, 1e-9);
    }
  }
  // Two digits are drawn wider than one.
  CConfirmBox* two = Make(true, true, 150);
  CConfirmBox* one = Make(true, true, 3);
  EXPECT_GT(InkRight(two->GetCountdownCanvas()), InkRight(one->GetCountdownCanvas()));
  // Without a countdown nothing ends the box.
  owner->received.clear();
  CConfirmBox* still = Make(true, true, 0);
  // Six seconds without input: a box created with 0 seconds must neither close nor start to.
  bed.RunFor(6000);
  EXPECT_FALSE(Gone(still->GetId()));
  EXPECT_FALSE(still->IsClosing());
}

TEST_F(ConfirmBoxTest, CountdownShowsEachSecondThenCancelsAndCloses) {
  // Read before Make, whose frames already use up some of the first second.
  const uint32_t start = bed.root()->GetTime();
  CConfirmBox* box = Make(true, true, 3);
  const uint32_t id = box->GetId();
  std::vector<int> shown{box->GetSecondsLeft()};
  uint32_t answered_at = 0;
  // The ten-second limit ends the loop with a failed check if the box never closes.
  while (!Gone(id) && bed.root()->GetTime() - start < 10000) {
    bed.Tick();
    // Gone is asked again because the tick just run may have destroyed the box.
    if (!Gone(id) && box->GetSecondsLeft() != shown.back()) shown.push_back(box->GetSecondsLeft());
    if (!answered_at && !owner->received.empty()) answered_at = bed.root()->GetTime() - start;
  }
  EXPECT_EQ(shown, (std::vector<int>{3, 2, 1, 0}));
  ASSERT_EQ(owner->received.size(), 1u);
  EXPECT_EQ(owner->received[0].id, kRefuse);
  EXPECT_EQ(owner->received[0].p1, 8u);
  // Zero is shown for a full second too: 3, 2, 1 and 0 take 4 x 1000 ms before the cancel event.
  // The 150 ms above that leave room for frame steps.
  EXPECT_GE(answered_at, 4000u);
  EXPECT_LE(answered_at, 4150u);
  EXPECT_TRUE(Gone(id));
}

TEST_F(ConfirmBoxTest, AnswerDuringTheCountdownStopsIt) {
  // OK at 1.5 s, OK again during the fade, then long past the countdown.
  CConfirmBox* box = Make(true, true, 2);
  const uint32_t id = box->GetId();
  // A two-second countdown would cancel at about 3000 ms, so the click at 1500 falls inside it,
  // and the 5000 ms run below goes well past it.
  bed.RunFor(1500);
  bed.MouseMove(110, 150);
  bed.Click(110, 150);
  bed.Click(110, 150);
  bed.RunFor(5000);
  ASSERT_EQ(owner->received.size(), 1u);
  EXPECT_EQ(owner->received[0].id, kAgree);
  EXPECT_TRUE(Gone(id));
}

TEST_F(ConfirmBoxTest, AfterCloseTheBoxIgnoresButtonsTicksAndDrags) {
  CConfirmBox* box = Make(true, true, 5);
  box->Close();
  const double x = box->GetX();
  // The events are handed straight to OnEvent, passing by buttons and timer, so the box itself has
  // to turn them down once it is closing.
  for (uint32_t event_id : {CONFIRM_EVENT_OK, CONFIRM_EVENT_CANCEL, CONFIRM_EVENT_SECOND}) {
    EngineEvent event{box->GetId(), event_id, 0, 0};
    box->OnEvent(&event);
  }
  MouseState drag;
  drag.dx = 20;
  // A drag event carries the address of its MouseState in the last field, so `drag` must live
  // until OnEvent returns.
  EngineEvent move{box->GetId(), ORVALIS_EVENT_DRAG_MOVE, 0, reinterpret_cast<uintptr_t>(&drag)};
  box->OnEvent(&move);
  EXPECT_EQ(box->GetX(), x);
  bed.Frames();
  EXPECT_TRUE(owner->received.empty());
  // The pending one-second wait went with the close: once the fade is over
  // nothing of the box runs on.
  const uint32_t id = box->GetId();
  bed.RunFor(600);
  EXPECT_TRUE(Gone(id));
  // The count covers the whole bed, so zero also rules out an action left behind by the buttons or
  // the countdown.
  EXPECT_EQ(bed.objects()->GetRunningActionCount(), 0u);
  bed.RunFor(7000);
  EXPECT_TRUE(owner->received.empty());
}

TEST_F(ConfirmBoxTest, CountdownSitsBesideOkOrStaysOnTheBoxAlone) {
  CConfirmBox* with_ok = Make(true, false, 9);
  CCanvasObject* beside = with_ok->GetCountdownCanvas();
  ASSERT_NE(beside, nullptr);
  // Moved with the box, not by the caller's later move of the OK button.
  CConfirmBox* fresh = bed.Add(new CConfirmBox);
  const EngineEvent ok{owner->GetId(), kAgree, 0, 0};
  fresh->Create(200, 100, &ok, nullptr, 9);
  // Positions are centres: half the 80-wide button, a gap of 5 and half the 40-wide countdown make
  // 65.
  EXPECT_EQ(fresh->GetCountdownCanvas()->GetX(), fresh->GetOkButton()->GetX() + 40 + 5 + 20);
  EXPECT_EQ(fresh->GetCountdownCanvas()->GetY(), fresh->GetOkButton()->GetY());
  fresh->MoveTo(50, 50);
  EXPECT_EQ(fresh->GetCountdownCanvas()->GetX(), fresh->GetOkButton()->GetX() + 65);

  CConfirmBox* no_ok = bed.Add(new CConfirmBox);
  const EngineEvent cancel{owner->GetId(), kRefuse, 0, 0};
  no_ok->Create(200, 100, nullptr, &cancel, 9);
  CCanvasObject* alone = no_ok->GetCountdownCanvas();
  ASSERT_NE(alone, nullptr);
  // With no OK button to sit beside, the countdown hangs on the background canvas and moves with
  // it.
  EXPECT_EQ(alone->GetParent(), no_ok->GetBackgroundCanvas());
  const double before = alone->GetX();
  no_ok->MoveBy(30, 0);
  EXPECT_EQ(alone->GetX(), before + 30);
  EXPECT_TRUE(alone->IsVisible());
}

TEST_F(ConfirmBoxTest, DraggingTheBackgroundMovesTheBox) {
  CConfirmBox* box = Make(true, true, 0);
  const double x = box->GetX(), y = box->GetY();
  const double ok_x = box->GetOkButton()->GetX();
  // This point is on the background: the box covers y 70 to 170, while the buttons begin at y 135.
  bed.MouseMove(160, 100);
  bed.MouseDown(160, 100);
  bed.MouseMove(175, 107);
  // Two moves, (15, 7) and then (5, 3), must add up to (20, 10); counting each from the press
  // point would move the box too far.
  bed.MouseMove(180, 110);
  bed.MouseUp(180, 110);
  EXPECT_EQ(box->GetX(), x + 20);
  EXPECT_EQ(box->GetY(), y + 10);
  EXPECT_EQ(box->GetOkButton()->GetX(), ok_x + 20);
  EXPECT_TRUE(owner->received.empty());
}

}  // namespace confirm_box_test
