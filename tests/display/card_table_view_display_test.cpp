// The card-table view in a real SDL window on the X server: a four-chair
// table with the own hand, the boards, the button row, the corner buttons
// and the clock, drawn once headless and once on the interactive backend,
// must match pixel for pixel.
#include <gtest/gtest.h>

#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/framework/card_table_view.h"
#include "tests/display/display_check.h"
#include "tests/support/table_fixture.h"

namespace card_table_view_display_test {

constexpr int kW = 1024, kH = 768;

class ViewScene {
 public:
  plat::Hwnd Draw() {
    t.app().chairs = 4;
    t.app().SeatTable(0);
    t.app().SetSeatedCount(4);
    CCardTableView* view = t.MakeView<CCardTableView>();
    view->RefreshAllBoards();
    for (int i = 0; i < 12; ++i) {
      CCardHandCtrl* card = view->Cards[i];
      card->state = 1;
      card->ownerChair = 0;
      card->seat = 0;
      card->code = i * 9;
      card->faceUp = 1;
      card->rowIndex = i;
      card->rowCount = 12;
      card->raised = i == 4;
      card->Show();
    }
    for (CButtonControl* b : {view->ThrowButton, view->PassButton, view->HintButton,
                              view->SelectSinglesButton, view->SelectPairsButton,
                              view->SelectTriplesButton, view->SelectBombsButton,
                              view->SortSizeButton, view->SortCountButton, view->AutoPlayButton,
                              view->CheckResultButton})
      b->Show();
    view->Clock->Show();
    t.app().GetGameTableState().SetPhaseFlags(1);
    view->SetTurn(2, 15);
    view->LayoutObjects();
    t.scene().Frames(3);
    return t.scene().window();
  }

  test::TableFixture t{kW, kH, false};
};

// Run with the table window's cases, on a server of a desktop's size.
TEST(TableWindowDisplay, TheCardTableViewOnTheXServerMatchesItsHeadlessRender) {
  const test::Rgb expected = test::DrawHeadless<ViewScene>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  const test::Rgb shown = test::ShowOnXServer<ViewScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("card_table_view", shown, expected, kW, kH), 0)
      << "see render-failures/card_table_view_{shown,expected}.png";
}

}  // namespace card_table_view_display_test
