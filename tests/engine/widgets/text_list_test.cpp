// The text list on the widget bed: its size and row places, hiding without
// rows and on focus loss, enabling rows by their click record, and finding
// rows by place and by GBK text.
#include "engine/widgets/text_list.h"

#include <gtest/gtest.h>

#include "engine/core/canvas_object.h"
#include "engine/core/input_module.h"
#include "engine/widgets/text_list_item.h"
#include "tests/engine/widgets/widget_probes.h"
#include "tests/support/widget_test_bed.h"

namespace text_list_test {

constexpr uint32_t kFirst = 80000010, kSecond = 80000011;

class TextListTest : public ::testing::Test {
 protected:
  CTextList* Make() {
    auto* list = bed.Add(new CTextList);
    list->Create(100, 20, 12);
    list->MoveTo(150, 100);
    list->Show();
    list->Invalidate();
    return list;
  }
  ControlNotifyRecord Record(uint32_t id, uintptr_t p1 = 0) {
    return {owner->GetId(), id, p1, 0};
  }

  test::WidgetTestBed bed;
  test::EventOwner* owner = bed.Add(new test::EventOwner);
};

TEST_F(TextListTest, ThreeRowsOnABlackBodyWithMargins) {
  CTextList* list = Make();
  const ControlNotifyRecord a = Record(kFirst), b = Record(kSecond);
  list->AddItem("one", &a, 0x00FFFF);
  list->AddItem("two", &b, 0x00FFFF);
  CTextListItem* third = list->AddItem("three", &a, 0x00FFFF);
  ASSERT_NE(third, nullptr);
  CCanvasObject* body = list->GetBodyCanvas();
  ASSERT_EQ(body->GetPixelWidth(), 104);
  ASSERT_EQ(body->GetPixelHeight(), 64);
  EXPECT_EQ(list->GetWidth(), 104);
  EXPECT_EQ(list->GetHeight(), 64);
  EXPECT_EQ(body->GetPixelColour(0, 0), 0x000000u);
  EXPECT_EQ(body->GetPixelAlpha(103, 63), 255);
  const double top = body->GetTop(), left = body->GetLeft();
  const double centres[] = {12, 32, 52};
  for (int i = 0; i < 3; ++i) {
    CTextListItem* row = list->GetItemAt(i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetY(), top + centres[i]) << i;
    EXPECT_EQ(row->GetX(), left + 52) << i;
    EXPECT_GT(row->GetZ(), list->GetZ());
  }
  EXPECT_EQ(list->GetItemAt(3), nullptr);
  EXPECT_EQ(list->GetItemAt(-1), nullptr);
  // The rows follow the list.
  list->MoveBy(10, 5);
  EXPECT_EQ(third->GetY(), top + 52 + 5);

  // A click on the middle row of the focused list reaches its owner with
  // its record and keeps the focus in the list; a click outside hides it.
  bed.Frames();
  list->SetFocusObject(body->GetId());
  bed.MouseMove(int(left + 52 + 10), int(top + 32 + 5 + 5));
  bed.Click(int(left + 52 + 10), int(top + 32 + 5 + 5));
  ASSERT_EQ(owner->received.size(), 1u);
  EXPECT_EQ(owner->received[0].id, kSecond);
  EXPECT_TRUE(list->IsVisible());
  bed.MouseMove(5, 5);
  bed.Click(5, 5);
  bed.Frames();
  EXPECT_FALSE(list->IsVisible());
}

TEST_F(TextListTest, HidesWithoutRowsAndWhenItLosesTheFocus) {
  CTextList* list = Make();
  list->Layout();
  EXPECT_FALSE(list->IsVisible());

  list->Show();
  const ControlNotifyRecord a = Record(kFirst);
  list->AddItem("one", &a, 0xFFFFFF);
  bed.Frames();
  EXPECT_TRUE(list->IsVisible());
  EXPECT_TRUE(list->GetItemAt(0)->IsVisible());
  list->SetFocusObject(list->GetBodyCanvas()->GetId());
  bed.Frames();
  EXPECT_TRUE(list->IsVisible());
  list->SetFocusObject(owner->GetId());
  bed.Frames(2);
  EXPECT_FALSE(list->IsVisible());
  EXPECT_FALSE(list->GetItemAt(0)->IsVisible());
  // Shown again by the engine object's own show.
  list->Show();
  EXPECT_TRUE(list->GetItemAt(0)->IsVisible());
}

TEST_F(TextListTest, EnableItemsForSwitchesOnlyTheMatchingRows) {
  CTextList* list = Make();
  const ControlNotifyRecord a = Record(kFirst), b = Record(kSecond);
  const ControlNotifyRecord elsewhere{list->GetId(), kFirst, 0, 0};
  CTextListItem* rows[] = {list->AddItem("a", &a, 0xFFFFFF), list->AddItem("b", &b, 0xFFFFFF),
                           list->AddItem("c", &a, 0xFFFFFF),
                           list->AddItem("d", &elsewhere, 0xFFFFFF)};
  list->EnableItemsFor(owner->GetId(), kFirst, false);
  EXPECT_FALSE(rows[0]->IsInputEnabled());
  EXPECT_TRUE(rows[1]->IsInputEnabled());
  EXPECT_FALSE(rows[2]->IsInputEnabled());
  EXPECT_TRUE(rows[3]->IsInputEnabled());
  list->EnableItemsFor(owner->GetId(), kFirst, true);
  EXPECT_TRUE(rows[0]->IsInputEnabled());
  EXPECT_TRUE(rows[2]->IsInputEnabled());
}

TEST_F(TextListTest, FindsRowsByTheirExactGbkBytes) {
  CTextList* list = Make();
  const ControlNotifyRecord a = Record(kFirst);
  // "踢出" and "踢出房间", and a text whose trail byte is an ASCII letter.
  CTextListItem* kick = list->AddItem("\xCC\xDF\xB3\xF6", &a, 0xFFFFFF);
  CTextListItem* longer = list->AddItem("\xCC\xDF\xB3\xF6\xB7\xBF\xBC\xE4", &a, 0xFFFFFF);
  CTextListItem* trail = list->AddItem("\x81\x41", &a, 0xFFFFFF);
  EXPECT_EQ(list->FindItem("\xCC\xDF\xB3\xF6"), kick);
  EXPECT_EQ(list->FindItem("\xCC\xDF\xB3\xF6\xB7\xBF\xBC\xE4"), longer);
  EXPECT_EQ(list->FindItem("\x81\x41"), trail);
  EXPECT_EQ(list->FindItem("A"), nullptr);
  EXPECT_EQ(list->FindItem("\xCC\xDF"), nullptr);
  EXPECT_EQ(list->FindItem(""), nullptr);
  EXPECT_EQ(list->FindItem(nullptr), nullptr);
  EXPECT_EQ(list->GetItemCount(), 3);
}

}  // namespace text_list_test
