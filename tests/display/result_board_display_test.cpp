// The end of a game in a real SDL window on the X server: the result board of
// a silver room with its two team blocks, values and 串三户 badge, the
// base-score board in the corner, the card counter with a player's row and a
// bid word by a board, drawn once headless and once on the interactive
// backend, must match pixel for pixel.  The picture is kept for a person to
// look at.
#include <gtest/gtest.h>

#include <vector>

#include "table/game/card_counter_board.h"
#include "table/game/game_view.h"
#include "table/game/result_board.h"
#include "tests/display/display_check.h"
#include "tests/support/table_fixture.h"

namespace result_board_display_test {

constexpr int kW = 1280, kH = 960;

class ResultBoardScene {
 public:
  plat::Hwnd Draw() {
    t.app().SeatTable(1);
    t.app().GetRoomInfo().roomFlags = int32_t(kRoomFlagSilver);
    t.app().GetRoomInfo().extraFlags = 0x40000;
    CGameTableState& state = t.app().GetGameTableState();
    state.GetTableRecord()->start.baseScore = 500;
    CGameView* view = t.MakeView<CGameView>();
    view->RefreshAllBoards();

    std::vector<int32_t> over(kOverWords, 0);
    for (int c = 0; c < 6; ++c) {
      over[size_t(kOverScoreChange + c)] = c % 2 ? 12 : -12;
      over[size_t(kOverSilverChange + c)] = c % 2 ? 1200 : -1200;
      over[size_t(kOverFinishPlace + c)] = c % 2 ? (c + 1) / 2 : 4 + c / 2;
    }
    over[kOverSweep] = 1;
    over[kOverNextBase] = 600;
    state.LoadResultsBlock(reinterpret_cast<const uint8_t*>(over.data()));
    view->ShowBaseScoreBoard();
    view->ShowResultBoard();
    view->ShowBidWord(4, 0, 3, 0);

    CCardCounterBoard* counter = view->CardCounterBoard;
    for (int code = 0; code < 216; code += 3) counter->AddCard(code);
    for (int i = 0; i < 12; ++i) counter->AddPlayerCard(3, kUnknownCard);
    for (int code : {7, 20, 52, 107}) counter->AddPlayerCard(3, code);
    view->PlaceCardCounter();
    counter->ShowPlayerRow(3);
    t.scene().Frames(3);
    return t.scene().window();
  }

  test::TableFixture t{kW, kH, false};
};

TEST(TableWindowDisplay, TheEndOfAGameOnTheXServerMatchesItsHeadlessRender) {
  const test::Rgb expected = test::DrawHeadless<ResultBoardScene>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  const test::Rgb shown = test::ShowOnXServer<ResultBoardScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("result_board", shown, expected, kW, kH), 0)
      << "see render-failures/result_board_{shown,expected}.png";
  test::KeepScreenshot("result_board.png", shown.empty() ? expected : shown, kW, kH);
}

}  // namespace result_board_display_test
