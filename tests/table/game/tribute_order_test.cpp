// A quick receiver's return that lands while the tribute's own step still
// waits: the return waits for that step, and the 宣点 question opens after
// both, as it does when they come one after the other.
#include <gtest/gtest.h>

#include "engine/core/canvas_object.h"
#include "table/framework/card_hand_ctrl.h"
#include "tests/table/game/message_view_fixture.h"
#include "tools/game_server/game_notices.h"

namespace tribute_order_test {

struct TributeOrderTest : test::MessageViewTest {
  void Hold(int i, int32_t chair, int32_t code) {
    CCardHandCtrl* card = view->Cards[i];
    card->state = kCardInHand;
    card->ownerChair = chair;
    card->seat = view->SeatOfChair(chair);
    card->code = code;
  }
};

TEST_F(TributeOrderTest, AReturnLandingBeforeTheTributeStepStillOpensTheDeclaration) {
  Make();
  CGameTableState& state = State();
  for (bool returnFirst : {false, true}) {
    SCOPED_TRACE(returnFirst ? "return lands before the tribute's step" : "one after the other");
    state.SetPhaseFlags(0x1 | kPhaseTribute);
    state.SetActingChair(3);
    Hold(0, 3, 40);  // the tribute, from chair 3 to chair 4
    Hold(1, 4, 41);  // the card returned
    view->ShowDeclareBoard(0);
    const auto tribute = test::Body(game_server::FallTributeNotice(3, 4, 40, 1));
    const auto back = test::Body(game_server::FallReturnNotice(4, 3, {41}, 3));
    view->OnTribute(tribute.data(), uint32_t(tribute.size()));
    // A quarter of a second: the tribute's card is still in flight.
    t.scene().RunFor(returnFirst ? 250 : 3000);
    view->OnReturnTribute(back.data(), uint32_t(back.size()));
    t.scene().RunFor(5000);
    EXPECT_EQ(state.GetPhaseFlags(), 0x1 | kPhaseDeclare);
    EXPECT_TRUE(view->DeclareBoard->IsVisible());
    EXPECT_EQ(view->Cards[0]->ownerChair, 4);
    EXPECT_EQ(view->Cards[1]->ownerChair, 3);
  }
}

}  // namespace tribute_order_test
