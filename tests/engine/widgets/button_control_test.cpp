// The image button on the widget bed: sequences of mouse, key and enabling
// steps with the frame shown and the notifications counted after each, its
// sounds and cursors, and the bad input it must survive.
#include "engine/widgets/button_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "platform/cursor.h"
#include "platform/key_map.h"
#include "tests/engine/widgets/widget_probes.h"
#include "tests/support/widget_test_bed.h"

namespace button_control_test {

constexpr uint32_t kClicked = 80000002;
constexpr int kInX = 100, kInY = 100;  // the button covers 80..119 x 90..109
constexpr int kOffX = 200, kOffY = 200;

// Logs where OnClick begins and ends, so a test sees the notification
// arrive inside it.
class LoggingButton : public CButtonControl {
 public:
  void OnClick() override {
    if (log) log->push_back("click begins");
    CButtonControl::OnClick();
    if (log) log->push_back("click ends");
  }
  std::vector<std::string>* log = nullptr;
};

class ButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bed.AddButtonPicture("btn_ok", 40, 20);
    bed.AddSound("SndTouchButton");
    bed.AddSound("SndHitButton");
    owner = bed.Add(new test::EventOwner);
    owner->log = &log;
  }

  LoggingButton* MakeButton(uint32_t flags, const char* picture = "btn_ok") {
    auto* button = bed.Add(new LoggingButton);
    const ImageFrameRecord frame = bed.Picture(picture);
    const ControlNotifyRecord record{owner->GetId(), kClicked, 7, 8};
    button->Create(&frame, &record, flags, 0);
    button->log = &log;
    button->MoveTo(kInX, kInY);
    button->Show();
    button->Invalidate();
    bed.Frames();
    return button;
  }

  test::WidgetTestBed bed;
  test::EventOwner* owner = nullptr;
  std::vector<std::string> log;
};

enum class Act { move_in, move_off, down_in, up_in, up_off, disable, enable, hold, unhold,
                 focus, enter_key, space_key };

struct Step {
  Act act;
  int32_t frame;         // shown afterwards
  size_t notifications;  // received so far
};

struct SequenceCase {
  const char* name;
  uint32_t flags;
  std::vector<Step> steps;
};

TEST_F(ButtonTest, EventSequencesShowTheirFramesAndNotifyOncePerClick) {
  const std::vector<SequenceCase> cases = {
      {"press and release", 0,
       {{Act::move_in, 1, 0}, {Act::down_in, 2, 0}, {Act::up_in, 1, 1}}},
      {"notify on press", BUTTON_FLAG_NOTIFY_ON_PRESS,
       {{Act::move_in, 1, 0}, {Act::down_in, 2, 1}, {Act::up_in, 1, 1}}},
      {"press, drag off, release", 0,
       {{Act::move_in, 1, 0}, {Act::down_in, 2, 0}, {Act::move_off, 2, 0}, {Act::up_off, 0, 0}}},
      {"disabled ignores the mouse, enabled again under it", 0,
       {{Act::move_in, 1, 0}, {Act::disable, 3, 0}, {Act::move_off, 3, 0}, {Act::move_in, 3, 0},
        {Act::down_in, 3, 0}, {Act::up_in, 3, 0}, {Act::enable, 1, 0}, {Act::down_in, 2, 0},
        {Act::up_in, 1, 1}}},
      {"held down through enter and leave", 0,
       {{Act::hold, 2, 0}, {Act::move_in, 2, 0}, {Act::move_off, 2, 0}, {Act::move_in, 2, 0},
        {Act::down_in, 2, 0}, {Act::up_in, 1, 1}, {Act::unhold, 1, 1}, {Act::move_off, 0, 1}}},
      {"released held button under the mouse", 0,
       {{Act::move_in, 1, 0}, {Act::hold, 2, 0}, {Act::unhold, 1, 0}}},
      {"enter button: Enter clicks, other keys do not", BUTTON_FLAG_ENTER_KEY,
       {{Act::focus, 0, 0}, {Act::space_key, 0, 0}, {Act::enter_key, 1, 1},
        {Act::enter_key, 1, 2}}},
      {"Enter on a plain button does nothing", 0,
       {{Act::focus, 0, 0}, {Act::enter_key, 0, 0}}},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    bed.MouseMove(kOffX, kOffY);
    LoggingButton* button = MakeButton(c.flags);
    owner->received.clear();
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      switch (step.act) {
        case Act::move_in: bed.MouseMove(kInX, kInY); break;
        case Act::move_off: bed.MouseMove(kOffX, kOffY); break;
        case Act::down_in: bed.MouseDown(kInX, kInY); break;
        case Act::up_in: bed.MouseUp(kInX, kInY); break;
        case Act::up_off: bed.MouseUp(kOffX, kOffY); break;
        // The input module looks again at what lies under a resting
        // pointer every 100 ms; the steps let it.
        case Act::disable: button->ShowPanel(false); bed.RunFor(150); break;
        case Act::enable: button->ShowPanel(true); bed.RunFor(150); break;
        case Act::hold: button->SetChecked(true); break;
        case Act::unhold: button->SetChecked(false); break;
        // The picture is the input owner the press makes the focus.
        case Act::focus:
          bed.root()->SetFocusObject(button->GetImageObject()->GetId());
          bed.Frames();
          break;
        case Act::enter_key: bed.KeyDown(plat::usage::enter); bed.KeyUp(plat::usage::enter); break;
        case Act::space_key: bed.KeyDown(plat::usage::space); bed.KeyUp(plat::usage::space); break;
      }
      EXPECT_EQ(button->GetFrame(), step.frame) << "after step " << i;
      EXPECT_EQ(owner->Count(kClicked), step.notifications) << "after step " << i;
    }
    bed.MouseUp(kOffX, kOffY);
    bed.root()->DestroyObject(button, false);
  }
}

TEST_F(ButtonTest, TheNotificationCarriesTheRecordAndArrivesInsideTheClick) {
  MakeButton(0);
  bed.MouseMove(kInX, kInY);
  log.clear();
  bed.Click(kInX, kInY);
  EXPECT_EQ(log, (std::vector<std::string>{"click begins", "event 80000002", "click ends"}));
  ASSERT_EQ(owner->received.size(), 1u);
  EXPECT_EQ(owner->received[0].p1, 7u);
  EXPECT_EQ(owner->received[0].p2, 8u);
}

TEST_F(ButtonTest, SoundsAndCursorsFollowTheMouse) {
  LoggingButton* button = MakeButton(0);
  button->SetSound(1, "SndTouchButton");
  button->SetSound(2, "SndHitButton");
  button->EnableHandCursor(true);
  bed.TakeSounds();
  const plat::Cursor hand = plat::system_cursor(plat::SystemCursor::hand);
  const plat::Cursor arrow = plat::system_cursor(plat::SystemCursor::arrow);
  bed.MouseMove(kInX, kInY);
  EXPECT_EQ(plat::current_cursor(), hand);
  bed.Click(kInX, kInY);
  EXPECT_EQ(plat::current_cursor(), hand);
  bed.MouseMove(kOffX, kOffY);
  EXPECT_EQ(plat::current_cursor(), arrow);
  // Index 0 (leave) has no name: silent.
  EXPECT_EQ(bed.TakeSounds(), (std::vector<std::string>{"SndTouchButton", "SndHitButton"}));
  bed.TakeCursors();

  // With a cursor object, it hears of the change instead.
  auto* cursor_object = bed.Add(new test::EventOwner);
  cursor_object->SetName("object_cursor");
  bed.MouseMove(kInX, kInY);
  bed.MouseMove(kOffX, kOffY);
  EXPECT_EQ(cursor_object->Count(ORVALIS_EVENT_CURSOR_HAND), 1u);
  EXPECT_EQ(cursor_object->Count(ORVALIS_EVENT_CURSOR_RESTORE), 1u);
  for (plat::Cursor set : bed.TakeCursors()) EXPECT_NE(set, hand);
}

TEST_F(ButtonTest, BadInputIsSurvived) {
  // Sound indexes outside 0-3 are ignored, not written past the names.
  LoggingButton* button = MakeButton(0);
  button->SetSound(-1, "SndTouchButton");
  button->SetSound(4, "SndTouchButton");
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(button->GetSound(i), "");

  // No record, or one with event id 0: the click is silent.
  button->SetNotify(nullptr);
  bed.MouseMove(kInX, kInY);
  bed.Click(kInX, kInY);
  const ControlNotifyRecord no_id{owner->GetId(), 0, 0, 0};
  button->SetNotify(&no_id);
  bed.Click(kInX, kInY);
  EXPECT_TRUE(owner->received.empty());
  EXPECT_EQ(button->GetFrame(), 1);
  bed.MouseMove(kOffX, kOffY);
  bed.root()->DestroyObject(button, false);

  // A picture that did not load: nothing drawn, no clicks, and enabling or
  // holding it never reads the missing image.
  LoggingButton* blind = MakeButton(0, "no_such_picture");
  EXPECT_EQ(blind->GetWidth(), 0.0);
  bed.MouseMove(kInX, kInY);
  bed.Click(kInX, kInY);
  blind->ShowPanel(false);
  blind->ShowPanel(true);
  blind->SetChecked(true);
  blind->SetChecked(false);
  bed.Frames(2);
  EXPECT_TRUE(owner->received.empty());
  EXPECT_FALSE(blind->GetImageObject()->IsInputEnabled());
  EXPECT_EQ(bed.ScreenPixel(kInX, kInY), 0u);

  // A picture given later makes it a whole button.
  const ImageFrameRecord picture = bed.Picture("btn_ok");
  blind->SetPicture(&picture, true);
  bed.MouseMove(kOffX, kOffY);
  bed.MouseMove(kInX, kInY);
  bed.Click(kInX, kInY);
  EXPECT_EQ(owner->Count(kClicked), 1u);
}

TEST_F(ButtonTest, FramesAndCaptionReachTheScreen) {
  LoggingButton* button = MakeButton(0);
  bed.Frames();
  EXPECT_EQ(bed.ScreenPixel(kInX, kInY), test::kFrameColours[0]);
  bed.MouseMove(kInX, kInY);
  EXPECT_EQ(bed.ScreenPixel(kInX, kInY), test::kFrameColours[1]);

  // The caption canvas lies over the picture, transparent but for the text,
  // and goes with the button.
  button->SetCaption("OK", 0xFFFFFF, 12);
  CCanvasObject* caption = button->GetCaptionCanvas();
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(button->GetCaptionCanvas(), caption);
  EXPECT_EQ(caption->GetWidth(), 40.0);
  EXPECT_DOUBLE_EQ(caption->GetZ(), button->GetImageObject()->GetZ() + 0.01);
  EXPECT_EQ(test::WidgetTestBed::CanvasAlpha(caption, 0, 0), 0);
  bed.Frames();
  // Box glyphs: "OK" is two 6-pixel cells centred, boxes inset by a pixel.
  EXPECT_EQ(test::WidgetTestBed::CanvasPixel(caption, 15, 10), 0xFFFFFFu);
  EXPECT_EQ(test::WidgetTestBed::CanvasAlpha(caption, 15, 10), 255);
  EXPECT_NEAR(double(bed.ScreenPixel(kInX - 5, kInY) & 0xFF), 255.0, 1.0);
  EXPECT_EQ(bed.ScreenPixel(kInX - 15, kInY), test::kFrameColours[1]);
  button->MoveBy(0, 50);
  bed.Frames();
  EXPECT_EQ(caption->GetY(), kInY + 50.0);
  const uint32_t caption_id = caption->GetId();
  bed.root()->DestroyObject(button, false);
  EXPECT_EQ(bed.root()->FindObjectById(caption_id), nullptr);
}

}  // namespace button_control_test
