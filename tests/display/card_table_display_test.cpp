// The card-table framework's board and cards in the project's default skin,
// drawn once headless and once in a real SDL window on the X server: the two
// must match pixel for pixel.
#include <gtest/gtest.h>

#include "engine/scene/view_object.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/framework/player_board.h"
#include "tests/display/display_check.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/panel_harness.h"

namespace card_table_display_test {

constexpr int kW = 400, kH = 300;

// Each backend gets a scene of its own, default-constructed, so Draw must give the same picture
// every time and take nothing from outside.
class CardTableScene {
 public:
  plat::Hwnd Draw() {
    // The skin goes in first, since the board and cards created below take their pictures from it.
    for (const std::vector<uint8_t>& pack : test::DefaultSkinPacks())
      engine.root()->LoadPackMemory(pack.data(), uint32_t(pack.size()));
    auto* view = engine.Add(new CViewObject);
    view->SetName(kGameViewName);
    const RECT area{0, 0, kW, kH};
    view->SetViewRect(&area);
    engine.app().player_count = 4;
    // Chair 2 is the one the board is given below, so the board has a seated user to show.
    engine.SeatUser(2, 11, "对家Bob");
    auto* board = engine.Add(new CPlayerBoard);
    board->SetApp(&engine.app());
    board->Create(2);
    board->Layout();
    board->SetChair(2);
    board->ShowReady();
    // Three cards form one row at seat 0 (index 0 to 2 of 3); the other three are rows of one at
    // seats 3, 1 and 2, the last with code -1 instead of a card's number.
    const struct {
      int32_t state, seat, code, index, count;
    } cards[] = {{1, 0, 0, 0, 3}, {1, 0, 25, 1, 3}, {1, 0, 52, 2, 3},
                 {2, 3, 44, 0, 1}, {1, 1, 9, 0, 1}, {1, 2, -1, 0, 1}};
    for (const auto& c : cards) {
      auto* card = engine.Add(new CCardHandCtrl);
      card->SetApp(&engine.app());
      card->Create();
      card->ChooseCardSize();
      card->state = c.state;
      card->seat = c.seat;
      card->code = c.code;
      card->faceUp = 1;
      card->raised = 0;
      card->rowIndex = c.index;
      card->rowCount = c.count;
      // Draw comes last because it works from the fields set above.
      card->Draw();
    }
    engine.Frames(3);
    return engine.window();
  }

  // Owns the window whose handle Draw returns, so the scene must outlive any use of that handle.
  test::PanelEngine engine{kW, kH};
};

TEST(CardTableDisplay, TheBoardAndCardsOnTheXServerMatchTheirHeadlessRender) {
  const test::Rgb expected = test::DrawHeadless<CardTableScene>();
  // A render of any size but 400 x 300 = 120000 pixels ends the test before the comparison.
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  const test::Rgb shown = test::ShowOnXServer<CardTableScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("card_table", shown, expected, kW, kH), 0)
      << "see render-failures/card_table_{shown,expected}.png";
}

}  // namespace card_table_display_test
