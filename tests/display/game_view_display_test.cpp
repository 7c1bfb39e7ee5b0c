// The game view of the table of six in a real SDL window on the X server: a
// dealt table (the own 49 cards face up, the other hands face down, turned
// on the sides), the six boards, the 宣点 question with its buttons and the
// clock, drawn once headless and once on the interactive backend, must match
// pixel for pixel.  The picture is kept for a person to look at.
#include <gtest/gtest.h>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "table/game/game_view.h"
#include "tests/display/display_check.h"
#include "tests/support/table_fixture.h"

namespace game_view_display_test {

constexpr int kW = 1280, kH = 960;

class GameViewScene {
 public:
  plat::Hwnd Draw() {
    t.app().SeatTable(0);
    CGameView* view = t.MakeView<CGameView>();
    view->RefreshAllBoards();
    int rows[6] = {};
    for (int i = 0; i < kViewCardCount; ++i) {
      CCardHandCtrl* card = view->Cards[i];
      const int chair = i < 49 ? 0 : 1 + (i - 49) % 5;
      card->state = kCardInHand;
      card->ownerChair = chair;
      card->seat = view->SeatOfChair(chair);
      card->code = (i * 7) % kViewCardCount;
      card->faceUp = chair == 0;
      card->raised = i == 5 || i == 6;
      card->rowIndex = rows[chair]++;
    }
    for (CCardHandCtrl* card : view->Cards) card->rowCount = rows[card->ownerChair];
    view->DeclareBoard->Show();
    view->Clock->SetValue(15);
    view->Clock->Show();
    t.app().GetGameTableState().SetPhaseFlags(0x100001);
    view->LayoutObjects();
    t.scene().Frames(3);
    return t.scene().window();
  }

  test::TableFixture t{kW, kH, false};
};

TEST(TableWindowDisplay, TheGameViewOnTheXServerMatchesItsHeadlessRender) {
  const test::Rgb expected = test::DrawHeadless<GameViewScene>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  const test::Rgb shown = test::ShowOnXServer<GameViewScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("game_view", shown, expected, kW, kH), 0)
      << "see render-failures/game_view_{shown,expected}.png";
  test::KeepScreenshot("game_view.png", shown.empty() ? expected : shown, kW, kH);
}

}  // namespace game_view_display_test
