// Inline pictures, animations and buttons of the rich text, and link items,
// on the widget bed: sizes, copy texts, button frames under the mouse, and
// the address posted to the owner view.
#include "engine/widgets/rich_inline_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/image_object.h"
#include "tests/support/recording_object.h"
#include "tests/support/widget_test_bed.h"

namespace rich_inline_object_test {

// Keeps the addresses it is sent and frees their blocks, as a view does.
class OwnerView : public test::RecordingObject {
 public:
  // Registers the address event with the recorder, so that the text behind p1 is kept with the
  // event and Addresses can read it later.
  OwnerView() { text_ids.insert(RICHVIEW_EVENT_OPEN_URL); }
  uint32_t OnEvent(EngineEvent* event) override {
    // The recorder runs first because it reads the text through p1. Freeing the block before that
    // would leave it a dead pointer.
    const uint32_t result = test::RecordingObject::OnEvent(event);
    if (event && event->id == RICHVIEW_EVENT_OPEN_URL) FreeEventText(event->p1);
    return result;
  }
  // Returns the addresses in the order they arrived and skips other events the object has
  // recorded.
  std::vector<std::string> Addresses() const {
    std::vector<std::string> out;
    for (const test::ReceivedEvent& e : events)
      if (e.id == RICHVIEW_EVENT_OPEN_URL) out.push_back(e.text);
    return out;
  }
};

class RefitProbe : public CRichInlineObject {
 public:
  void OnRefit(int32_t width, int32_t height) override {
    // Packs both sizes into one number so a single comparison checks them: 200 by 50 becomes
    // 2000050. Heights must stay below 10000 for the two to remain apart.
    refits.push_back(width * 10000 + height);
  }
  std::vector<int32_t> refits;
};

class RichInlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bed.AddPicture("pic", 30, 20, {0x0000FF});
    // Three colours make three frames, which gives the animation test something to step through.
    bed.AddPicture("anim", 10, 10, {0x0000FF, 0x00FF00, 0xFF0000});
    bed.AddButtonPicture("btn", 40, 20);
    owner = bed.Add(new OwnerView);
  }

  test::WidgetTestBed bed;
  OwnerView* owner = nullptr;
};

TEST_F(RichInlineTest, PictureTakesItsOwnSizeUnlessGivenOne) {
  auto* plain = bed.Add(new CRichInlineObject);
  // Before anything is set, the copy text is the one for an unknown object. Each setter then
  // replaces it with the text of its own kind.
  EXPECT_STREQ(plain->GetAltText(), "[未知物体]");
  const ImageFrameRecord frame = bed.Picture("pic");
  EXPECT_EQ(plain->SetPicture(&frame, 0, 0), plain->GetId());
  EXPECT_EQ(plain->GetWidthPx(), 30);
  EXPECT_EQ(plain->GetHeightPx(), 20);
  EXPECT_STREQ(plain->GetAltText(), "[图片]");
  EXPECT_NE(plain->GetBodyId(), 0u);

  auto* sized = bed.Add(new CRichInlineObject);
  // A size of 0 means the picture's own, and each side is decided alone. With 12 and 0 the width
  // becomes 12 while the height stays 20 and is not scaled along.
  sized->SetPicture(&frame, 12, 0);
  EXPECT_EQ(sized->GetWidthPx(), 12);
  EXPECT_EQ(sized->GetHeightPx(), 20);
}

TEST_F(RichInlineTest, AnimationFramesAdvance) {
  auto* anim = bed.Add(new CRichInlineObject);
  anim->SetAnimation("anim", 0, 0);
  EXPECT_STREQ(anim->GetAltText(), "[动画]");
  ASSERT_NE(anim->GetImageObject(), nullptr);
  anim->MoveTo(100, 100);  // seen: a picture nobody sees is not stepped
  anim->ShowObject();
  std::vector<int32_t> seen;
  for (int i = 0; i < 40; ++i) {
    bed.Frames();
    const int32_t f = anim->GetImageObject()->GetFrame();
    // Stores a frame number only when it differs from the last one. Three entries therefore mean
    // at least two steps, and a return to an earlier frame counts as a step too.
    if (seen.empty() || seen.back() != f) seen.push_back(f);
  }
  EXPECT_GE(seen.size(), 3u);
}

TEST_F(RichInlineTest, ButtonFramesAndTheAddressOnALaterFrame) {
  auto* button = bed.Add(new CRichInlineObject);
  button->SetButton("btn", owner->GetId(), 0, 0);
  button->SetUrl("http://a/b");
  EXPECT_STREQ(button->GetAltText(), "[按钮]");
  button->MoveTo(100, 100);
  button->Show();
  button->Invalidate();
  bed.Frames();
  CImageObject* image = button->GetImageObject();
  ASSERT_NE(image, nullptr);

  bed.MouseMove(100, 100);
  EXPECT_EQ(image->GetFrame(), RICH_BUTTON_FRAME_HOVER);
  bed.MouseDown(100, 100);
  EXPECT_EQ(image->GetFrame(), RICH_BUTTON_FRAME_PRESSED);
  bed.MouseUp(100, 100);
  // The pointer is still over the button after the release, so the hover frame comes back.
  EXPECT_EQ(image->GetFrame(), RICH_BUTTON_FRAME_HOVER);
  bed.Frames(2);
  EXPECT_EQ(owner->Addresses(), std::vector<std::string>{"http://a/b"});

  // Sent straight, the click posts: the owner hears of it only on a later
  // frame, by which time the button may be gone; the address is a copy.
  EngineEvent click{button->GetId(), ORVALIS_EVENT_LBUTTON_CLICK, 0, 0};
  // SendEvent runs the click at once, yet the owner still has only the first address. The second
  // is waiting to be delivered.
  button->SendEvent(&click);
  EXPECT_EQ(owner->Addresses().size(), 1u);
  // The button goes between the posting and the delivery. The address must still arrive whole, so
  // the posted event may not point into the button.
  bed.root()->DestroyObject(button, false);
  bed.Frames(2);
  EXPECT_EQ(owner->Addresses(), (std::vector<std::string>{"http://a/b", "http://a/b"}));
}

TEST_F(RichInlineTest, EnableAndDisableSetFrameAndInputOnce) {
  auto* button = bed.Add(new CRichInlineObject);
  button->SetButton("btn", owner->GetId(), 0, 0);
  CImageObject* image = button->GetImageObject();
  ASSERT_NE(image, nullptr);
  // On a button ShowPanel switches between disabled and enabled. It sets the frame and the input
  // of the image object inside and does not go through the mouse.
  button->ShowPanel(false);
  EXPECT_EQ(image->GetFrame(), RICH_BUTTON_FRAME_DISABLED);
  EXPECT_FALSE(image->IsInputEnabled());
  button->ShowPanel(true);
  // Enabling sets the hover frame directly, although no mouse has been near the button.
  EXPECT_EQ(image->GetFrame(), RICH_BUTTON_FRAME_HOVER);
  EXPECT_TRUE(image->IsInputEnabled());
}

TEST_F(RichInlineTest, RefitEventReachesOnRefit) {
  auto* probe = bed.Add(new RefitProbe);
  EngineEvent refit{probe->GetId(), RICH_INLINE_EVENT_REFIT, 200, 50};
  // The event carries the width in p1 and the height in p2. SendEvent delivers it directly, so the
  // result can be checked without running a frame.
  EXPECT_EQ(probe->SendEvent(&refit), 0u);
  EXPECT_EQ(probe->refits, std::vector<int32_t>{200 * 10000 + 50});
}

TEST_F(RichInlineTest, LinkItemPostsItsAddressAndNothingWhenEmpty) {
  auto* link = bed.Add(new CLinkItem);
  // The arguments are the address, the name of the hover picture and the id of the object that is
  // told of clicks. No picture name means no hover picture.
  link->SetLink("http://x", "", owner->GetId());
  auto* empty = bed.Add(new CLinkItem);
  empty->SetLink("", "", owner->GetId());
  link->OnClick(0, 0);
  empty->OnClick(0, 0);
  // OnClick only posts. The list is still empty here and fills while the frames run, and then only
  // with the address of the link that has one.
  EXPECT_TRUE(owner->Addresses().empty());
  bed.Frames(2);
  EXPECT_EQ(owner->Addresses(), std::vector<std::string>{"http://x"});
}

TEST_F(RichInlineTest, HoverPictureFadesInOverTheOwnerAndHidesOnLeave) {
  auto* link = bed.Add(new CLinkItem);
  link->SetLink("http://x", "pic", owner->GetId());
  CImageObject* hover = link->GetHoverImage();
  ASSERT_NE(hover, nullptr);
  EXPECT_FALSE(hover->IsVisible());
  link->OnEnter(0, 0);
  EXPECT_TRUE(hover->IsVisible());
  // The picture must lie well in front of the link, by more than 0.5 in z, or the owner's content
  // could cover it.
  EXPECT_GT(hover->GetZ(), link->GetZ() + 0.5);
  bed.Frames(30);
  EXPECT_DOUBLE_EQ(hover->GetAlpha(), 1.0);
  // Entering fades the picture in over several frames, but leaving hides it at once: no frame runs
  // before the check.
  link->OnLeave(0, 0);
  EXPECT_FALSE(hover->IsVisible());

  // Without a hover picture entering changes nothing but the cursor the view
  // then asks for.
  auto* plain = bed.Add(new CLinkItem);
  plain->SetLink("http://y", "", owner->GetId());
  // Throws away the cursors asked for so far, so the next call reports only what OnEnter causes.
  bed.TakeCursors();
  plain->OnEnter(0, 0);
  bed.Frames();
  EXPECT_TRUE(bed.TakeCursors().empty());
  plain->SetHandCursor();
  EXPECT_EQ(bed.TakeCursors().size(), 1u);
}

}  // namespace rich_inline_object_test
