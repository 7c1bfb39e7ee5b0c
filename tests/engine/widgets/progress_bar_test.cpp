// The progress bar on the widget bed: what a position draws, the timed
// animation and its completion, presses and drags of the thumb with the
// notices they send, the caption, and bars without a thumb or a fill.
#include "engine/widgets/progress_bar.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "tests/engine/widgets/widget_probes_records.h"
#include "tests/support/band_picture.h"
#include "tests/support/widget_test_bed.h"

namespace progress_bar_test {

// Two ids, so a test with two animations can tell whose completion was sent.
constexpr uint32_t kDone = 80000020, kOtherDone = 80000021;
// Differs from the back and thumb colours, so DrawnWidth can recognise the fill by colour alone.
constexpr uint32_t kFill = 0x00C0FF;
// The bar is centred at (160, 120); the 200 x 10 fill spans x 60 to 260.
constexpr int kX = 160, kY = 120, kFillLeft = 60;

class ProgressBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = bed.Add(new test::NoticeOwner(ORVALIS_EVENT_PROGRESS_DRAG,
                                          ORVALIS_EVENT_PROGRESS_CHOSEN));
    pictures.Add(bed.root(), "back", test::BandPicture::Solid(220, 20, {0x404040}));
    pictures.Add(bed.root(), "fill", test::BandPicture::Solid(200, 10, {kFill}));
    // The two frames differ in colour and give the thumb something to animate between.
    bed.AddPicture("thumb", 8, 16, {0xFFFFFF, 0xA0A0A0});
  }

  // A name with no picture behind it gives a fill of no width, which one test uses on purpose.
  CProgressBar* Make(double position, const char* fill = "fill") {
    auto* bar = bed.Add(new CProgressBar);
    const ImageFrameRecord back = bed.Picture("back"), fill_picture = bed.Picture(fill);
    bar->Create(&back, &fill_picture, position);
    bar->MoveTo(kX, kY);
    bar->Show();
    bar->Invalidate();
    return bar;
  }

  // The owner's id makes it the target of the thumb's notices. Dragging has to be switched on
  // separately.
  CProgressBar* MakeWithThumb(double position) {
    CProgressBar* bar = Make(position);
    const ImageFrameRecord thumb = bed.Picture("thumb");
    bar->SetThumb(&thumb, owner->GetId());
    bar->EnableDrag(true);
    return bar;
  }

  // Columns of the fill drawn along its middle row.
  static int DrawnWidth(CProgressBar* bar) {
    // Counts from the left until the first pixel that is empty or not the fill colour. The bounds
    // test comes first in the loop, so no pixel past the canvas is read.
    CCanvasObject* fill = bar->GetFillCanvas();
    int n = 0;
    while (n < fill->GetPixelWidth() && test::WidgetTestBed::CanvasAlpha(fill, n, 5) &&
           test::WidgetTestBed::CanvasPixel(fill, n, 5) == kFill)
      ++n;
    // Anything drawn beyond the counted run, such as a second piece after a gap, gives -1, which
    // no expected width equals.
    for (int x = n; x < fill->GetPixelWidth(); ++x)
      if (test::WidgetTestBed::CanvasAlpha(fill, x, 5)) return -1;  // a stray pixel
    return n;
  }

  // Reduces the notices to values that can be compared in order. A drag carries three values; for
  // any other notice only the first is kept.
  std::vector<std::pair<uint32_t, std::vector<double>>> Notices() const {
    std::vector<std::pair<uint32_t, std::vector<double>>> out;
    for (const test::Notice& n : owner->notices) {
      if (n.id == ORVALIS_EVENT_PROGRESS_DRAG)
        out.push_back({n.id, {n.values[0], n.values[1], n.values[2]}});
      else
        out.push_back({n.id, {n.values[0]}});
    }
    return out;
  }

  test::WidgetTestBed bed;
  test::BandPictures pictures;
  test::NoticeOwner* owner = nullptr;
};

// The drawn width is the position times 200, cut down to a whole pixel: 0.006 gives 1.2 and draws
// 1, 0.999 gives 199.8 and draws 199.
TEST_F(ProgressBarTest, APositionDrawsThatPartOfTheFillAndPlacesTheThumb) {
  struct Case {
    // A position above 1 is stored as 1, but a negative one is stored as given and merely draws
    // nothing.
    double set, stored;
    int width;
  } cases[] = {
      {0.5, 0.5, 100},   {1.7, 1.0, 200},   {-0.2, -0.2, 0}, {0.004, 0.004, 0},
      {0.006, 0.006, 1}, {0.999, 0.999, 199}, {0.0, 0.0, 0},
  };
  CProgressBar* bar = MakeWithThumb(0.5);
  EXPECT_EQ(bar->GetFillCanvas()->GetLeft(), kFillLeft);
  EXPECT_GT(bar->GetFillCanvas()->GetZ(), bar->GetBack()->GetZ());
  EXPECT_GT(bar->GetThumb()->GetZ(), bar->GetFillCanvas()->GetZ());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    bar->SetPosition(c.set);
    EXPECT_EQ(bar->GetPosition(), c.stored);
    EXPECT_EQ(DrawnWidth(bar), c.width);
    // The thumb's centre sits on the right end of the drawn part: at 0.5 that is 60 + 100 = 160.
    EXPECT_EQ(bar->GetThumb()->GetX(), kFillLeft + c.width);
    EXPECT_EQ(bar->GetThumb()->GetY(), kY);
  }
  // Two frames give any queued notice time to arrive; positions set by code must send none.
  bed.Frames(2);
  EXPECT_TRUE(owner->notices.empty());
}

TEST_F(ProgressBarTest, AStepOfZeroAnimatesByAHundredthEveryHundredMilliseconds) {
  CProgressBar* bar = Make(0);
  const EngineEvent done{owner->GetId(), kDone, 0, 0};
  bar->AnimateTo(0.05, 0, 100, &done);
  EXPECT_EQ(bar->GetStep(), 0.01);
  // Just short of the first interval, so nothing has moved yet. The next 30 ms pass the 100 ms
  // mark and bring exactly one step.
  bed.RunFor(95);
  EXPECT_EQ(bar->GetPosition(), 0);
  bed.RunFor(30);
  EXPECT_DOUBLE_EQ(bar->GetPosition(), 0.01);
  bed.RunFor(2000);
  // Compared exactly, which adding 0.01 five times might not satisfy.
  EXPECT_EQ(bar->GetPosition(), 0.05);  // the last step sets the target itself
  EXPECT_EQ(DrawnWidth(bar), 10);
  EXPECT_EQ(owner->Of(kDone).size(), 1u);
  // Runs on after arrival to show that the completion is not sent again.
  bed.RunFor(1000);
  EXPECT_EQ(owner->Of(kDone).size(), 1u);
}

TEST_F(ProgressBarTest, ALaterAnimationMakesTheEarliersPendingStepStale) {
  CProgressBar* bar = Make(0);
  const EngineEvent first{owner->GetId(), kDone, 0, 0};
  const EngineEvent second{owner->GetId(), kOtherDone, 0, 0};
  bar->AnimateTo(0.5, 0.1, 100, &first);
  bed.RunFor(50);
  // The first animation's step is due at 100 ms, the second's at 50 + 300 = 350 ms. The step's
  // sign is ignored: -0.1 still moves up from 0 to 0.2.
  bar->AnimateTo(0.2, -0.1, 300, &second);
  EXPECT_EQ(bar->GetAnimationSerial(), 200u);
  // Ends at 250 ms, after the old step was due and before the new one, so a stale step that still
  // counted would show as 0.1.
  bed.RunFor(200);  // the first's step came and was ignored
  EXPECT_EQ(bar->GetPosition(), 0);
  bed.RunFor(2000);
  EXPECT_DOUBLE_EQ(bar->GetPosition(), 0.2);
  // The replaced animation never completes, so its record is not sent.
  EXPECT_EQ(owner->Of(kDone).size(), 0u);
  EXPECT_EQ(owner->Of(kOtherDone).size(), 1u);

  // SetPosition drops the completion of a running animation.
  bar->AnimateTo(0.25, 0.01, 100, &first);
  // The animation itself goes on from the new position: 0.22 still climbs to 0.25, only without
  // telling the owner.
  bar->SetPosition(0.22);
  bed.RunFor(1000);
  EXPECT_DOUBLE_EQ(bar->GetPosition(), 0.25);
  EXPECT_EQ(owner->Of(kDone).size(), 0u);
}

TEST_F(ProgressBarTest, PressesAndDragsTellTheTargetWhatTheUserChose) {
  CProgressBar* bar = MakeWithThumb(0.5);
  using N = std::vector<std::pair<uint32_t, std::vector<double>>>;
  const uint32_t kDrag = ORVALIS_EVENT_PROGRESS_DRAG, kChosen = ORVALIS_EVENT_PROGRESS_CHOSEN;

  // A press on the bar off the thumb jumps there.
  bed.MouseMove(110, kY);
  // (110 - 60) / 200 = 0.25, and the thumb's centre moves to the pressed point.
  bed.Click(110, kY);
  EXPECT_EQ(Notices(), (N{{kChosen, {0.25}}}));
  EXPECT_EQ(bar->GetThumb()->GetX(), 110);

  // Drag the thumb right past the end and let go off it.
  owner->notices.clear();
  bed.MouseMove(110, kY);
  bed.MouseDown(110, kY);
  // The thumb now stands at 150 - 60 = 90 pixels into the fill. The drag notice carries that
  // offset and the fill's width of 200, and the position becomes 90 / 200 = 0.45.
  bed.MouseMove(150, kY);
  EXPECT_TRUE(bar->IsDragging());
  bar->SetPosition(0.9);  // ignored while dragging
  EXPECT_EQ(bar->GetPosition(), 0.45);
  // Well past the fill's end at 260, so the offset is held at 200 and the position at 1.0.
  bed.MouseMove(400, kY);
  bed.MouseUp(400, kY);
  // The first notice comes from the press itself: pressing the thumb reports the current position
  // before any drag. The release then reports the final one.
  EXPECT_EQ(Notices(), (N{{kChosen, {0.25}}, {kDrag, {90, 0, 200}}, {kDrag, {200, 0, 200}},
                          {kChosen, {1.0}}}));
  EXPECT_FALSE(bar->IsDragging());
  bar->SetPosition(0.3);
  EXPECT_EQ(bar->GetPosition(), 0.3);

  // Let go over the thumb: the release is told once.
  owner->notices.clear();
  // Position 0.3 puts the thumb at 60 + 60 = 120, so this press lands on it. Moving to 130 gives
  // 70 / 200 = 0.35.
  bed.MouseMove(120, kY);
  bed.MouseDown(120, kY);
  bed.MouseMove(130, kY);
  bed.MouseUp(130, kY);
  EXPECT_EQ(Notices(), (N{{kChosen, {0.3}}, {kDrag, {70, 0, 200}}, {kChosen, {0.35}}}));

  // Dragging off: presses tell nothing.
  owner->notices.clear();
  bar->EnableDrag(false);
  bed.MouseMove(200, kY);
  // Off the thumb, which is at 130, so with dragging on this press would have jumped there.
  bed.Click(200, kY);
  EXPECT_TRUE(owner->notices.empty());
  EXPECT_EQ(bar->GetPosition(), 0.35);
}

TEST_F(ProgressBarTest, WithoutAThumbOrAFillTheUserCannotMoveIt) {
  CProgressBar* bar = Make(0.5);
  bar->EnableDrag(true);
  bed.MouseMove(110, kY);
  bed.Click(110, kY);
  EXPECT_EQ(bar->GetThumb(), nullptr);
  EXPECT_EQ(bar->GetPosition(), 0.5);
  // Removed so that it does not share the clicks meant for the next bar, which is created at the
  // same place.
  bed.root()->DestroyObject(bar, false);

  // A fill picture that did not load has no width: nothing is drawn, and a
  // thumb's presses and drags are ignored rather than divided by zero.
  CProgressBar* empty = Make(0.5, "no such picture");
  const ImageFrameRecord thumb = bed.Picture("thumb");
  empty->SetThumb(&thumb, owner->GetId());
  empty->EnableDrag(true);
  // Asked of the thumb itself, since there is no fill width to work its place out from.
  const int x = int(empty->GetThumb()->GetX());
  bed.MouseMove(x, kY);
  bed.MouseDown(x, kY);
  bed.MouseMove(x + 20, kY);
  bed.MouseUp(x + 20, kY);
  bed.MouseMove(x, kY);
  bed.Click(x, kY);
  bed.MouseMove(kX + 50, kY);
  // A press on the back picture off the thumb, to try the jump as well as the drag.
  bed.Click(kX + 50, kY);
  EXPECT_EQ(empty->GetPosition(), 0.5);
  EXPECT_EQ(owner->Of(ORVALIS_EVENT_PROGRESS_DRAG).size(), 0u);
  EXPECT_EQ(owner->Of(ORVALIS_EVENT_PROGRESS_CHOSEN).size(), 0u);
}

TEST_F(ProgressBarTest, TheCaptionIsCentredInAFontThatFitsTheFill) {
  CProgressBar* bar = Make(0.5);
  CCanvasObject* caption = bar->GetCaptionCanvas();
  ASSERT_NE(caption, nullptr);
  // Asking again returns the same canvas and does not make another.
  EXPECT_EQ(bar->GetCaptionCanvas(), caption);
  EXPECT_EQ(caption->GetPixelWidth(), 200);
  EXPECT_EQ(caption->GetPixelHeight(), 10);
  EXPECT_EQ(caption->GetX(), kX);
  EXPECT_TRUE(caption->IsVisible());
  TextStyle style;
  caption->GetTextFormat(&style);
  EXPECT_EQ(style.size, 6);  // two thirds of 10, below the default of 14
  bar->SetText("50%", 0x0000FF, 0);
  // Both start outside the canvas, so if no text pixel is found right stays below left and the
  // ASSERT fails.
  int left = 200, right = -1;
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < 10; ++y)
      if (test::WidgetTestBed::CanvasAlpha(caption, x, y) &&
          test::WidgetTestBed::CanvasPixel(caption, x, y) == 0x0000FF) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(right, left);
  // This is the left margin minus the right margin: with text in columns 90 to 109 it is 90 - 90 =
  // 0.
  EXPECT_LE(std::abs((left + right + 1) - 200), 2);  // centred
  // A size other than 0 is used as given, in place of the fitted one.
  bar->SetText("50%", 0x0000FF, 9);
  caption->GetTextFormat(&style);
  EXPECT_EQ(style.size, 9);
}

TEST_F(ProgressBarTest, TheThumbAnimatesWhileTheBarIsShown) {
  CProgressBar* bar = MakeWithThumb(0.5);
  std::set<int32_t> frames;
  // Samples the frame over 600 ms; the set keeps distinct values, so a size of 2 means both frames
  // were shown.
  for (int i = 0; i < 20; ++i) {
    bed.RunFor(30);
    frames.insert(bar->GetThumb()->GetFrame());
  }
  EXPECT_EQ(frames.size(), 2u);
  bar->Hide();
  EXPECT_FALSE(bar->GetThumb()->IsVisible());
  // Lets the hiding settle before the frame is read. The 600 ms that follow are as long as the run
  // in which both frames appeared.
  bed.Frames(2);
  const int32_t still = bar->GetThumb()->GetFrame();
  bed.RunFor(600);
  EXPECT_EQ(bar->GetThumb()->GetFrame(), still);
  bar->Show();
  EXPECT_TRUE(bar->GetThumb()->IsVisible());
}

}  // namespace progress_bar_test
