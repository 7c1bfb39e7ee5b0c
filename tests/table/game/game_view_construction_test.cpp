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

namespace {

struct ConstructionTest : ::testing::Test {
  test::TableFixture t{1280, 900};
  CGameView* view = nullptr;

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
  for (CCardHandCtrl* card : view->Cards) {
    ASSERT_NE(dynamic_cast<CCardSprite*>(card), nullptr);
    EXPECT_FALSE(card->IsVisible());
  }
  for (int seat = 0; seat < 6; ++seat)
    EXPECT_NE(dynamic_cast<CGamePlayerBoard*>(view->Boards[seat]), nullptr) << seat;
  EXPECT_EQ(view->Boards[6], nullptr);
  ASSERT_NE(view->SettingsBoard, nullptr);
  EXPECT_FALSE(view->SettingsBoard->IsVisible());
}

}  // namespace
