// The check box on the widget bed: it toggles at the press and posts one
// record per change, delivered on a later frame.
#include "engine/widgets/check_box_control.h"

#include <gtest/gtest.h>

#include "engine/core/image_object.h"
#include "tests/engine/widgets/widget_probes.h"
#include "tests/support/widget_test_bed.h"

namespace check_box_control_test {

constexpr uint32_t kOn = 80000010, kOff = 80000011;
constexpr int kX = 60, kY = 60;

class CheckBoxTest : public ::testing::Test {
 protected:
  CCheckBoxControl* Make(const char* picture, int32_t state) {
    auto* box = bed.Add(new CCheckBoxControl);
    const ImageFrameRecord frame = bed.Picture(picture);
    EXPECT_EQ(box->Create(&frame, state), state);
    const ControlNotifyRecord on{owner->GetId(), kOn, 0, 0}, off{owner->GetId(), kOff, 0, 0};
    box->SetNotify(&on);
    box->SetOffNotify(&off);
    box->MoveTo(kX, kY);
    box->Show();
    box->Invalidate();
    bed.Frames();
    return box;
  }

  test::WidgetTestBed bed;
  test::EventOwner* owner = bed.Add(new test::EventOwner);
  void SetUp() override { bed.AddPicture("chk", 16, 16, {0x000000, 0xFFFFFF}); }
};

TEST_F(CheckBoxTest, APressTogglesAtOnceAndPostsOneRecord) {
  CCheckBoxControl* box = Make("chk", 0);
  EXPECT_EQ(box->GetKind(), 6u);
  EXPECT_TRUE(owner->received.empty());  // creation notifies nobody
  bed.MouseMove(kX, kY);
  bed.MouseDown(kX, kY);  // toggled before any release
  EXPECT_EQ(box->GetCheck(), 1);
  EXPECT_EQ(box->GetImageObject()->GetFrame(), 1);
  EXPECT_EQ(bed.ScreenPixel(kX, kY), 0xFFFFFFu);
  bed.MouseUp(kX, kY);
  bed.Click(kX, kY);
  EXPECT_EQ(box->GetCheck(), 0);
  EXPECT_EQ(box->GetImageObject()->GetFrame(), 0);
  ASSERT_EQ(owner->received.size(), 2u);
  EXPECT_EQ(owner->received[0].id, kOn);
  EXPECT_EQ(owner->received[1].id, kOff);
}

TEST_F(CheckBoxTest, RecordsArriveOnTheNextFrameAlsoForAnUnchangedState) {
  CCheckBoxControl* box = Make("chk", 1);
  box->SetCheck(1);  // already on: posts again, as a press would
  EXPECT_TRUE(owner->received.empty());
  bed.Frames();
  ASSERT_EQ(owner->received.size(), 1u);
  EXPECT_EQ(owner->received[0].id, kOn);
  box->SetCheck(0);
  box->Toggle();
  bed.Frames();
  EXPECT_EQ(owner->Count(kOff), 1u);
  EXPECT_EQ(owner->Count(kOn), 2u);
  EXPECT_EQ(box->GetImageObject()->GetFrame(), 1);

  // Records with a zero target or event id are not posted.
  const ControlNotifyRecord no_target{0, kOn, 0, 0}, no_id{owner->GetId(), 0, 0, 0};
  box->SetNotify(&no_target);
  box->SetOffNotify(&no_id);
  box->Toggle();
  box->Toggle();
  bed.Frames();
  EXPECT_EQ(owner->received.size(), 3u);
}

TEST_F(CheckBoxTest, AMissingPictureMakesABoxThatTakesNoPress) {
  CCheckBoxControl* box = Make("no_such_picture", 0);
  bed.MouseMove(kX, kY);
  bed.Click(kX, kY);
  EXPECT_EQ(box->GetCheck(), 0);
  EXPECT_TRUE(owner->received.empty());
  EXPECT_EQ(bed.ScreenPixel(kX, kY), 0u);
  box->SetCheck(1);  // still works from code
  bed.Frames();
  EXPECT_EQ(box->GetCheck(), 1);
  EXPECT_EQ(owner->Count(kOn), 1u);
}

}  // namespace check_box_control_test
