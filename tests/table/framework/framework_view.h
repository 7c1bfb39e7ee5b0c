// A framework card-table view with nothing of a game's but what a game
// supplies it with, the game state area (word 0 the chair of the table play,
// -1 free, then the play, then a flag word per chair) and the chairs'
// entries, and the fixture its tests share: six players on the test table,
// the own one on chair 2, hands dealt onto the view's own card controls.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/framework/card_table_view.h"
#include "table/framework/play_search.h"
#include "tests/support/table_fixture.h"

namespace test {

class FrameworkView : public CCardTableView {
 public:
  static constexpr int kPlayWords = sizeof(CardCombination) / 4;
  int32_t area[1 + kPlayWords + 8] = {-1};
  int32_t entries[8][4] = {};
  int32_t* GetGameStateArea() override { return area; }
  int32_t* GetChairEntry(int32_t chair) override {
    return chair >= 0 && chair < 8 ? entries[chair] : nullptr;
  }
};

// The framework's own reading of some cards, as the table holds a play.
inline CardCombination ReadPlay(std::initializer_list<int> codes) {
  CCardGameRules rules = cardtable::MakeFrameworkRules();
  const std::vector<int> list(codes);
  CardCombinationList readings;
  ClearCombinationList(&readings);
  rules.AnalysePlay(0, list.data(), int(list.size()), &readings, cardtable::kPlayMask);
  rules.SelectBestReading(&readings);
  return readings.entries[0];
}

// Codes: value v (1 the two .. 13 the ace) of suit s is s * 13 + v - 1.
constexpr int Card(int value, int suit = 0) { return suit * 13 + value - 1; }
constexpr int kSmallJoker = 52;
constexpr int kBigJoker = 53;

struct FrameworkViewTest : ::testing::Test {
  TableFixture t;
  FrameworkView* view = nullptr;
  int32_t own = 2;

  void Make(bool looker = false) {
    t.app().SeatTable(own, looker);
    t.app().settings.SoundEffect = 1;
    t.app().GetRoomInfo().roomId = 31;
    t.app().GetTableInfo().tableNo = 7;
    view = t.MakeView<FrameworkView>();
    t.TakeJournal();
    t.TakeSounds();
  }
  CTinyGlobal& State() { return *t.app().GetTableState(); }
  // A new deal on the same view: the cards back, nothing sent, no prompt.
  void Again() {
    view->ResetDeal();
    view->area[0] = -1;
    t.requester().requests.clear();
    next_card_ = 0;
    view->CancelActionsOf(view->PassHint->GetId());
    view->PassHint->Hide();
    t.TakeJournal();
    t.TakeSounds();
  }
  // A chair's hand: one card control per code, after the cards dealt so far.
  void Deal(std::initializer_list<int> codes, int32_t chair = -1) {
    if (chair == -1) chair = own;
    int32_t i = 0;
    for (int code : codes) {
      while (view->Cards[next_card_]->state == kCardInHand) ++next_card_;
      CCardHandCtrl* card = view->Cards[next_card_++];
      card->state = kCardInHand;
      card->ownerChair = chair;
      card->seat = view->ChairToPosition(chair);
      card->code = code;
      card->faceUp = chair == own ? 1 : 0;
      card->rowIndex = i++;
      card->rowCount = int32_t(codes.size());
      card->raised = 0;
      card->Draw();
    }
  }
  CCardHandCtrl* CardOf(int code) {
    for (CCardHandCtrl* card : view->Cards)
      if (card->code == code) return card;
    return nullptr;
  }
  void Raise(std::initializer_list<int> codes) {
    for (int code : codes) CardOf(code)->Raise();
  }
  std::vector<int> Raised() {
    std::vector<int> out;
    for (CCardHandCtrl* card : view->Cards)
      if (card->state == kCardInHand && card->ownerChair == own && card->raised)
        out.push_back(card->code);
    std::sort(out.begin(), out.end());
    return out;
  }
  void SetTablePlay(int32_t chair, const CardCombination& play) {
    view->area[0] = chair;
    std::memcpy(view->area + 1, &play, sizeof play);
  }
  // The own turn with the play buttons shown and enabled.
  void OwnTurn() {
    State().SetPhaseFlags(1);
    State().SetActingChair(own);
    for (CButtonControl* b : {view->ThrowButton, view->PassButton, view->HintButton}) {
      b->Show();
      b->ShowPanel(true);
    }
  }
  // The game messages sent (request 229510), by id.
  std::vector<uint32_t> GameMessages() {
    std::vector<uint32_t> ids;
    for (const SentRequest& r : t.requester().Sent(229510)) ids.push_back(uint32_t(r.word(2)));
    return ids;
  }

 private:
  int next_card_ = 0;
};

inline std::vector<uint8_t> WordBytes(const std::vector<int32_t>& words) {
  std::vector<uint8_t> out;
  for (int32_t w : words)
    for (int b = 0; b < 4; ++b) out.push_back(uint8_t(uint32_t(w) >> (8 * b)));
  return out;
}

}  // namespace test
