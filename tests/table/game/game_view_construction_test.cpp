// The game view's objects as it makes them, which pictures its width picks,
// and where its layout puts them at two sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "table/game/card_sprite.h"
#include "table/game/game_player_board.h"
#include "table/game/game_set_board.h"
#include "table/game/game_view.h"
#include "tests/support/table_fixture.h"

namespace game_view_construction_test {

// The view pointer stays null until Make runs, so each test calls Make before it touches the view.
// Anything the view reads while it is being built, such as the room's flags, has to be set before
// that call.
struct ConstructionTest : ::testing::Test {
  test::TableFixture t{1280, 900};
  CGameView* view = nullptr;

  // The table is seated first because the view is made for a seated table. Draining the journal
  // last drops whatever construction wrote there, so a later read would hold just what the test
  // itself caused.
  void Make(int own = 0, bool looker = false) {
    t.app().SeatTable(own, looker);
    view = t.MakeView<CGameView>();
    t.TakeJournal();
  }
};

TEST_F(ConstructionTest, MakesTheTableOfSix) {
  Make();
  EXPECT_EQ(view->ChairCount, 6);
  EXPECT_EQ(view->KeepAliveAction, -1);
  EXPECT_EQ(view->BurnChair, -1);
  EXPECT_EQ(view->ThreeTickCounter, 15);
  EXPECT_EQ(view->SortMode, 1);
  // The sprite cast is an ASSERT because a null slot or a card of another class makes the
  // visibility check below it pointless. Each card must exist from the start yet stay hidden until
  // something deals it.
  for (CCardHandCtrl* card : view->Cards) {
    ASSERT_NE(dynamic_cast<CCardSprite*>(card), nullptr);
    EXPECT_FALSE(card->IsVisible());
  }
  for (int seat = 0; seat < 6; ++seat)
    EXPECT_NE(dynamic_cast<CGamePlayerBoard*>(view->Boards[seat]), nullptr) << seat;
  // Boards has more slots than there are chairs. Indices 0 to 5 are filled and index 6 stays null,
  // so code that walks the whole array must check for null.
  EXPECT_EQ(view->Boards[6], nullptr);
  ASSERT_NE(view->SettingsBoard, nullptr);
  EXPECT_FALSE(view->SettingsBoard->IsVisible());
}

TEST_F(ConstructionTest, OnlyTheTablesOwnObjectsShowAfterConstruction) {
  Make();
  // The array holds base pointers so that prompts, boards and buttons of different classes can go
  // through one loop. The id in the failure message tells which of them was visible.
  CEngineObject* hidden[] = {view->WaitBuyThreePrompt, view->WaitTributePrompt,
                             view->WaitReturnPrompt,   view->WaitDeclarePrompt,
                             view->NoOpenPointNotice,  view->DeclareBoard,
                             view->RevolutionBoard,    view->ClaimLeadBoard,
                             view->DeclareYes,         view->RevolutionNo,
                             view->ClaimLeadQuestion,  view->ReturnTributeBoard,
                             view->SettingsBoard,      view->PassHint};
  for (CEngineObject* o : hidden) {
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(o->IsVisible()) << o->GetId();
  }
  EXPECT_EQ(view->WaitDeclarePrompt->GetZ(), 1001.0);
  // 9999.99 has no exact binary form, so this height and the button's are compared with a
  // tolerance, while 1001.0 can be compared exactly. The button must lie one above its board, or
  // the two would compete for the same depth.
  EXPECT_DOUBLE_EQ(view->DeclareBoard->GetZ(), 9999.99);
  EXPECT_DOUBLE_EQ(view->DeclareYes->GetZ(), 9999.99 + 1.0);
  EXPECT_EQ(view->ReturnTributeBoard->GetWidth(), 198.0);
  EXPECT_EQ(view->ReturnTributeBoard->GetHeight(), 40.0);
  EXPECT_TRUE(view->Background->IsVisible());
  // The slogan shows and hides with the start button.
  view->StartButton->Show();
  EXPECT_TRUE(view->Slogan->IsVisible());
  view->StartButton->Hide();
  EXPECT_FALSE(view->Slogan->IsVisible());
  // The yield button is there but takes no input until the flow enables it.
  ASSERT_NE(view->YieldButton, nullptr);
  EXPECT_FALSE(view->YieldButton->IsInputEnabled());
  EXPECT_TRUE(view->ReturnButton->IsInputEnabled());
  // The small hint button shares the hint button's id.
  EXPECT_EQ(view->SmallHintButton->IsVisible(), 0u);
  // No card counter without the room's extra flag, and nothing uses it.
  EXPECT_EQ(view->CardCounterButton, nullptr);
  EXPECT_EQ(view->CardCounterBoard, nullptr);
  // This room has no card counter, so both counter pointers are null while the layout runs.
  // Nothing is compared afterwards: the check is that sizing and arranging get through without
  // using them.
  RECT r{0, 0, 900, 700};
  view->SetViewRect(&r);
  view->ArrangeTable();
}

TEST_F(ConstructionTest, TheCardCounterComesWithTheRoomsExtraFlag) {
  // The flag must be in the room info before Make, since the view decides on the counter button
  // while it is built. Setting it afterwards would leave the pointer null, as in the test above.
  t.app().GetRoomInfo().extraFlags = 0x40000;
  Make();
  ASSERT_NE(view->CardCounterButton, nullptr);
  // The expected place is worked out from the rectangle the view reports, not from the window
  // size, so the check holds whatever margins the view keeps around itself.
  RECT r;
  view->GetViewRect(&r);
  EXPECT_EQ(view->CardCounterButton->GetX(), r.right - 177);
  EXPECT_EQ(view->CardCounterButton->GetY(), r.bottom - 17);
}

// The wide pictures begin above 1600 pixels of window.
TEST(ConstructionWidth, WidePicturesAboveSixteenHundred) {
  // The two widths sit on either side of the limit: 1600 still gets the normal pictures and 1601
  // is the first to get the wide ones. Each width gets a new fixture and a new view, because the
  // pictures are picked when the view is made.
  for (int width : {1600, 1601}) {
    test::TableFixture t{width, 1000};
    t.app().SeatTable(0);
    CGameView* view = t.MakeView<CGameView>();
    const bool wide = width > 1600;
    // Wide does not mean larger for every picture: the throw button shrinks from 64 to 60 while
    // the bid button grows from 72 to 78. A single scale factor could not replace these pairs.
    EXPECT_EQ(view->ThrowButton->GetWidth(), wide ? 60.0 : 64.0) << width;
    EXPECT_EQ(view->BidButtons[3]->GetWidth(), wide ? 78.0 : 72.0) << width;
    EXPECT_EQ(view->YieldButton->GetWidth(), 64.0) << "one picture at every width";
    EXPECT_EQ(view->StartButton->GetWidth(), 120.0) << "the wide start button always";
    // Both number controls get the same two-digit value before they are measured, so a difference
    // in width comes from the digit pictures and not from the number shown.
    view->Clock->SetValue(88);
    view->CountdownDigits->SetValue(88);
    EXPECT_EQ(view->Clock->GetWidth(), wide ? 36.0 : 32.0) << width;
    EXPECT_EQ(view->CountdownDigits->GetWidth(), 32.0) << width;
  }
}

// Where the layout puts the objects, from the view rectangle, at two sizes.
TEST(ConstructionLayout, PlacesFromTheViewRectangle) {
  // One width lies below the 1600 limit and one above it, so the layout is checked with both sets
  // of pictures.
  for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{1920, 1080}}) {
    test::TableFixture t{width, height};
    t.app().SeatTable(1);
    // Without this flag the counter button would be null and its row in the table below would end
    // the test at the null check.
    t.app().GetRoomInfo().extraFlags = 0x40000;
    CGameView* view = t.MakeView<CGameView>();
    // The same view is laid out twice, first without a visible portrait and then with one. The
    // second pass therefore also shows that positions are worked out afresh and not carried over.
    for (bool portrait : {false, true}) {
      auto* board = dynamic_cast<CGamePlayerBoard*>(view->Boards[0]);
      ASSERT_NE(board, nullptr);
      if (portrait) {
        if (!board->portrait) {
          board->portrait = view->CreateCanvas(135, 270, 0xFF00FF);
        }
        board->portrait->Show();
      } else if (board->portrait) {
        board->portrait->Hide();
      }
      // The rectangle starts at 13, 21 and not at zero, so that a position which leaves out the
      // origin shows up as wrong. For 1024 by 768 it gives W 724 and H 708, hence cx = 13 + 362 =
      // 375 and cy = 21 + 354 = 375.
      RECT r{13, 21, 13 + width - 300, 21 + height - 60};
      view->SetViewRect(&r);
      const int L = r.left, T = r.top, W = r.right - r.left, H = r.bottom - r.top;
      const int cx = L + W / 2, cy = T + H / 2;
      // These heights are read from the view and its resources instead of being written as
      // numbers, because they may differ between the two sizes.
      const int s19 = view->GetIntSetting(kLayoutBigCardHeight);
      const int s16 = view->GetIntSetting(kLayoutBoardHeight);
      const int hb = view->LoadResource("PlayerBoardSmall", 0).height;
      const int y0 = T + H - s19 - s16 - 30 - int(view->PassButton->GetHeight() / 2);
      POINT kind2{};
      // The anchor is asked for after SetViewRect, because the board has to be in its new place
      // before it can say where the countdown belongs.
      view->Boards[0]->GetClockAnchor(&kind2, 2);
      struct At {
        const char* what;
        CEngineObject* object;
        int x, y;
      };
      // The start button's row is the only one that depends on the portrait, moving 127 to the
      // right and up against the board's height when one shows. The other rows must give the same
      // place in both passes.
      std::vector<At> rows = {
          {"background", view->Background, cx, cy},
          {"settings", view->SettingsBoard, cx, cy},
          {"start", view->StartButton, portrait ? W / 2 + 127 : W / 2,
           portrait ? T + H - hb - 135 : 3 * H / 4},
          {"sort toggle", view->SortToggleButton, L + W - 77, T + H - 17},
          {"small hint", view->SmallHintButton, L + W - 127, T + H - 17},
          {"big cards", view->BigCardsButton, L + W - 71, T + H - 15},
          {"type sort", view->TypeSortButton, L + W - 43, T + H - 15},
          {"value sort", view->ValueSortButton, L + W - 15, T + H - 15},
          {"auto play", view->AutoPlayButton, L + 27, T + H - 15},
          {"return", view->ReturnButton, cx, y0},
          {"return board", view->ReturnTributeBoard, cx, T + H / 2 + 50},
          {"burn", view->BurnButton, cx - 55, y0},
          {"no burn", view->NoBurnButton, cx + 55, y0},
          {"counter", view->CardCounterButton, L + W - 177, T + H - 17},
          {"ask", view->AskCardViewButton, L + 41, T + H - 18},
          {"declare", view->DeclareBoard, cx, T + H - s19 - s16 - 122},
          {"revolution", view->RevolutionBoard, cx, T + H - s19 - s16 - 122},
          {"claim lead", view->ClaimLeadBoard, cx, T + H - s19 - s16 - 122},
          {"wait declare", view->WaitDeclarePrompt, cx, cy - 50},
          {"wait buy", view->WaitBuyThreePrompt, cx, cy},
          {"wait tribute", view->WaitTributePrompt, cx, cy},
          {"wait return", view->WaitReturnPrompt, cx, cy},
          {"countdown", view->CountdownDigits, int(kind2.x), int(kind2.y)},
      };
      // The four bid buttons stand 81 apart in one row, at -121, -40, 41 and 122 from the centre.
      // With cx at 375 that is 254, 335, 416 and 497.
      for (int i = 0; i < 4; ++i) rows.push_back({"bid", view->BidButtons[i], cx - 121 + 81 * i, y0});
      for (const At& at : rows) {
        ASSERT_NE(at.object, nullptr) << at.what;
        EXPECT_EQ(at.object->GetX(), at.x) << at.what << " at " << width << ", " << portrait;
        EXPECT_EQ(at.object->GetY(), at.y) << at.what << " at " << width << ", " << portrait;
      }
      // The question follows its board; the yes and no buttons stand either side.
      EXPECT_EQ(view->DeclareQuestion->GetY(), view->DeclareBoard->GetTop() + 42);
      // Yes and no are measured from opposite edges of the board, 82 inwards from each, so they
      // stay symmetrical whatever width the board's picture has.
      EXPECT_EQ(view->DeclareYes->GetX(), view->DeclareBoard->GetLeft() + 82);
      EXPECT_EQ(view->DeclareNo->GetX(), view->DeclareBoard->GetRight() - 82);
      EXPECT_EQ(view->DeclareNo->GetY(), view->DeclareBoard->GetTop() + 95);
      // The slogan hangs under the start button.
      EXPECT_EQ(view->Slogan->GetX(), view->StartButton->GetX());
    }
  }
}

}  // namespace game_view_construction_test
