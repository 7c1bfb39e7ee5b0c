// The game view's hand helpers on a dealt own hand: the class and big-card
// buttons with their second press, the sort toggle, the lead's choice and
// the burner's follow-up, a click that completes a selection, the layout by
// width, the chat by a board, the cards shown to an onlooker, the auto-play
// pace and the hand counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "table/game/game_app.h"
#include "table/game/game_player_board.h"
#include "table/game/game_view.h"
#include "tests/support/table_fixture.h"

namespace game_view_helpers_test {

constexpr int kOwn = 0;

// Value 1 (the two) .. 13 (the ace), 14 and 15 the jokers; `copy` picks the
// suit and deck so that equal values get distinct codes.
int32_t Card(int32_t value, int32_t copy = 0) {
  const int32_t deck = copy / 4 % 4, suit = copy % 4;
  if (value >= 14) return deck * 54 + 52 + (value - 14);
  return deck * 54 + suit * 13 + value - 1;
}

// The view with a play area of the test's own and the flow's operations
// counted (their owners build them elsewhere).
class HandView : public CGameView {
 public:
  int32_t area[80] = {-1};
  std::vector<int32_t> sorts;
  int timeouts = 0;
  int32_t* GetGameStateArea() override { return area; }
  void SortHand(int32_t mode) override { sorts.push_back(mode); }
  void AutoPlayMove() override { ++timeouts; }
};

// One table at a time (each brings its own headless platform).
struct Table {
  test::TableFixture t{1024, 768};
  HandView* view = nullptr;

  void Make(bool looker = false) {
    t.app().SeatTable(kOwn, looker);
    view = t.MakeView<HandView>();
    t.TakeJournal();
    t.TakeSounds();
  }
  // Deals `values` to the chair, row 0 first; answers the cards.
  std::vector<CCardHandCtrl*> Deal(int chair, const std::vector<int32_t>& values) {
    std::vector<CCardHandCtrl*> dealt;
    int32_t row = 0;
    std::vector<int> copies(16, 0);
    for (int32_t v : values) {
      const int32_t code = Card(v, copies[v]++ + chair * 4);
      CCardHandCtrl* card = view->Cards[code];
      card->code = code;
      card->state = kCardInHand;
      card->ownerChair = chair;
      card->seat = view->SeatOfChair(chair);
      card->rowIndex = row++;
      card->raised = 0;
      dealt.push_back(card);
    }
    for (CCardHandCtrl* card : dealt) card->rowCount = int32_t(dealt.size());
    return dealt;
  }
  // The values of the raised own cards, in row order.
  std::vector<int32_t> Raised() {
    std::vector<std::pair<int32_t, int32_t>> rows;
    for (CCardHandCtrl* card : view->Cards)
      if (card->state == kCardInHand && card->ownerChair == kOwn && card->raised)
        rows.push_back({card->rowIndex, GetCardRank(card->code)});
    std::sort(rows.begin(), rows.end());
    std::vector<int32_t> values;
    for (auto [row, value] : rows) values.push_back(value);
    return values;
  }
};

using Values = std::vector<int32_t>;
struct HelpersTest : Table, ::testing::Test {};

TEST_F(HelpersTest, ClassButtonsRaiseTheirClassAndASecondPressDeselects) {
  Make();
  Deal(kOwn, {5, 7, 7, 9, 9, 9});
  view->SelectByClass(2);
  EXPECT_EQ(Raised(), (Values{7, 7}));
  EXPECT_EQ(view->SelectToggles[2], 1);
  view->SelectByClass(3);  // another class replaces it
  EXPECT_EQ(Raised(), (Values{9, 9, 9}));
  EXPECT_EQ(view->SelectToggles[2], 0);
  EXPECT_EQ(view->SelectToggles[3], 1);
  view->SelectByClass(3);
  EXPECT_TRUE(Raised().empty());
  EXPECT_EQ(view->SelectToggles[3], 0);
  view->SelectByClass(50);  // out of range: nothing
  EXPECT_TRUE(Raised().empty());
}

TEST_F(HelpersTest, BigCardsButtonAndItsSecondPress) {
  Make();
  Deal(kOwn, {5, 9, 11, 11, 11, 12, 13, 13, 1, 14});
  view->SelectByClass(1);
  view->SelectBigCards();
  // Queens: 3 + 11 reaches 14; a lone ten (1 + 9) and king (1 + 12) do not.
  EXPECT_EQ(Raised(), (Values{11, 11, 11, 13, 13, 1, 14}));
  EXPECT_EQ(std::vector<int32_t>(view->SelectToggles, view->SelectToggles + 4),
            (Values{1, 0, 0, 0}));
  view->SelectBigCards();
  EXPECT_TRUE(Raised().empty());
  EXPECT_EQ(view->SelectToggles[0], 0);
}

TEST_F(HelpersTest, SortButtons) {
  Make();
  view->OnSortToggle();
  EXPECT_EQ(view->SortMode, 6);
  EXPECT_EQ(view->PreviousSortMode, 1);
  view->OnSortToggle();
  EXPECT_EQ(view->SortMode, 1);
  EXPECT_EQ(view->PreviousSortMode, 6);
  view->SortByType();
  view->SortByValue();
  EXPECT_EQ(view->sorts, (Values{6, 1, 6, 1}));
  EXPECT_EQ(t.TakeSounds(), std::vector<std::string>(4, "snd_sort"));
}

TEST_F(HelpersTest, DeselectAllLowersOnlyOwnCards) {
  Make();
  std::vector<CCardHandCtrl*> own = Deal(kOwn, {5, 6});
  std::vector<CCardHandCtrl*> other = Deal(2, {8});
  for (CCardHandCtrl* card : {own[0], own[1], other[0]}) card->raised = 1;
  view->SelectToggles[1] = 1;
  view->DeselectAll();
  EXPECT_TRUE(Raised().empty());
  EXPECT_EQ(other[0]->raised, 1);
  EXPECT_EQ(view->SelectToggles[1], 0);
}

TEST(LeadChoiceTest, TheLeadAndTheBurnersFollowUp) {
  struct Case {
    const char* name;
    std::vector<int32_t> hand;  // row 0 first
    int32_t order;
    bool burner;
    uint32_t room_flags;
    Values raised;
  };
  // The hand list runs from the highest row down, so the chosen card is the
  // lowest row whose order reaches n.
  const Case cases[] = {
      {"order 2 takes the threes", {2, 5, 5, 13}, 2, false, 0, {2}},
      {"order 3 skips them", {2, 5, 5, 13}, 3, false, 0, {5, 5}},
      {"a two is of order 40", {2, 2, 1}, 3, false, 0, {1}},
      {"burner, one plain value, no 0x10: all", {7, 7, 14}, 3, true, 0, {7, 7, 14}},
      {"burner, only threes and a two, no 0x10: all", {2, 2, 1}, 3, true, 0, {2, 2, 1}},
      {"burner, only threes and a two, 0x10: no threes", {2, 2, 1}, 3, true, 0x10, {1}},
      {"burner, threes alone, 0x10: the threes", {2, 2}, 3, true, 0x10, {2, 2}},
      {"burner, two plain values: the lead only", {5, 7, 7}, 3, true, 0, {5}},
  };
  for (const Case& c : cases) {
    Table h;
    h.Make();
    h.t.app().GetRoomInfo().roomFlags = int32_t(c.room_flags);
    h.Deal(kOwn, c.hand);
    h.view->BurnChair = c.burner ? kOwn : 3;
    h.view->SelectByOrder(c.order);
    EXPECT_EQ(h.Raised(), c.raised) << c.name;
  }
}

TEST_F(HelpersTest, ClickCompletesASelection) {
  Make();
  // Rows 0..5: three nines, two aces, a two.
  std::vector<CCardHandCtrl*> hand = Deal(kOwn, {9, 9, 9, 13, 13, 1});
  // A free table: the click takes every card of its value.
  view->area[0] = -1;
  view->AutoSelectOnClick(hand[1]);
  EXPECT_EQ(Raised(), (Values{9, 9, 9}));
  // With cards raised a click only toggles its own card.
  view->AutoSelectOnClick(hand[3]);
  EXPECT_EQ(Raised(), (Values{9, 9, 9, 13}));
  view->DeselectAll();

  // Against a pair of eights: from the lowest nine, or the one before the
  // click when the click lies beyond the pair's reach.
  view->area[0] = 2;
  view->area[3] = 8;
  view->area[4] = 2;
  view->AutoSelectOnClick(hand[0]);
  EXPECT_EQ(Raised(), (Values{9, 9}));
  EXPECT_TRUE(hand[0]->raised && hand[1]->raised);
  view->DeselectAll();
  view->AutoSelectOnClick(hand[2]);
  EXPECT_TRUE(hand[1]->raised && hand[2]->raised && !hand[0]->raised);
  view->DeselectAll();

  // Against a pair of aces (value 13 on the same scale as the orders): an
  // ace does not beat it and stays alone; a two (order 40) would.
  view->area[3] = 13;
  view->AutoSelectOnClick(hand[3]);
  EXPECT_EQ(Raised(), (Values{13}));
  view->DeselectAll();
  // A single on the table completes nothing.
  view->area[3] = 5;
  view->area[4] = 1;
  view->AutoSelectOnClick(hand[0]);
  EXPECT_EQ(Raised(), (Values{9}));
  view->DeselectAll();
  // With the return button up nothing is completed.
  view->area[0] = -1;
  view->ReturnButton->Show();
  view->AutoSelectOnClick(hand[0]);
  EXPECT_EQ(Raised(), (Values{9}));
}

TEST_F(HelpersTest, WidthChoosesTheLayoutAndTheCardBacks) {
  Make();
  struct Case {
    int32_t width;
    int wide;
    int32_t big_w, big_h, small_w, small_h;
  };
  const Case cases[] = {
      {870, 0, 50, 68, 50, 68},   {871, 0, 71, 96, 50, 68},    {1400, 0, 71, 96, 50, 68},
      {1401, 1, 98, 132, 71, 96}, {1920, 1, 98, 132, 71, 96},
  };
  for (const Case& c : cases) {
    const RECT r{0, 0, c.width, 700};
    view->SetViewRect(&r);
    EXPECT_EQ(t.app().IsWideLayout(), c.wide) << c.width;
    view->LoadCardBacks(c.width, 700);
    EXPECT_EQ(view->GetIntSetting(kLayoutBigCardWidth), c.big_w) << c.width;
    EXPECT_EQ(view->GetIntSetting(kLayoutBigCardHeight), c.big_h) << c.width;
    EXPECT_EQ(view->GetIntSetting(kLayoutSmallCardWidth), c.small_w) << c.width;
    EXPECT_EQ(view->GetIntSetting(kLayoutSmallCardHeight), c.small_h) << c.width;
    EXPECT_EQ(view->GetIntSetting(kLayoutBoardHeight), 34) << c.width;
    EXPECT_EQ(view->GetIntSetting(kLayoutColour2), 0xF67130) << c.width;
    // The pass hint takes the wide layout's picture, hidden either way.
    view->ShowPassHint();
    EXPECT_EQ(view->PassHint->GetWidth(), c.wide ? 240 : 180) << c.width;
    EXPECT_FALSE(view->PassHint->IsVisible());
  }
}

// A chat notice: sender, kind at word 2, the text after 36 bytes.
std::vector<uint8_t> Chat(int32_t sender, int32_t kind, const std::string& text) {
  std::vector<uint8_t> body(36 + text.size() + 1, 0);
  std::memcpy(body.data(), &sender, 4);
  std::memcpy(body.data() + 8, &kind, 4);
  std::memcpy(body.data() + 36, text.data(), text.size());
  return body;
}

TEST_F(HelpersTest, ChatShowsAtTheSendersBoard) {
  Make();
  t.app().SeatUser(2, 4001, "onlooker", /*looker=*/true);
  auto bubble = [&](int chair) {
    auto* board = dynamic_cast<CGamePlayerBoard*>(view->Boards[view->SeatOfChair(chair)]);
    return board && board->chatBubble && board->chatBubble->IsVisible();
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> body;
    bool shown;
  };
  const Case cases[] = {
      {"a looker's chat", Chat(4001, 8, "<c=0>hi\r\n"), false},
      {"a server text", Chat(1003, 2, "<c=0>hi\r\n"), false},
      {"an unknown sender", Chat(9999, 8, "<c=0>hi\r\n"), false},
      {"no '>'", Chat(1003, 8, "hi\r\n"), false},
      {"one byte after '>'", Chat(1003, 8, "<c=0>x"), false},
      {"a short body", std::vector<uint8_t>(20, 0), false},
      {"a player's chat", Chat(1003, 8, "<c=0>你好\r\n"), true},
  };
  for (const Case& c : cases) {
    view->ShowChatAtBoard(c.body.data(), uint32_t(c.body.size()));
    EXPECT_EQ(bubble(2), c.shown) << c.name;
  }
}

// The record of cards shown to onlookers: a word, the chair, the count, the
// codes.
std::vector<uint8_t> LookAt(int32_t chair, int32_t count, const std::vector<int32_t>& codes) {
  std::vector<int32_t> words = {0, chair, count};
  words.insert(words.end(), codes.begin(), codes.end());
  std::vector<uint8_t> body(words.size() * 4);
  std::memcpy(body.data(), words.data(), body.size());
  return body;
}

TEST_F(HelpersTest, CardsShownToAnOnlooker) {
  Make(/*looker=*/true);
  std::vector<CCardHandCtrl*> hand = Deal(kOwn, {5, 5, 5});
  for (CCardHandCtrl* card : hand) card->code = -1;  // face down to the looker
  const std::vector<int32_t> codes = {Card(9), Card(3), Card(12)};
  // Refused: a chair outside the table, a record too short for its head.
  for (const std::vector<uint8_t>& bad : {LookAt(6, 3, codes), LookAt(-1, 3, codes),
                                          std::vector<uint8_t>(8, 0)}) {
    view->ShowChairCardsToLookers(bad.data(), uint32_t(bad.size()));
    EXPECT_TRUE(t.TakeSounds().empty());
  }
  EXPECT_EQ(t.app().GetGameTableState().lookAtCards, 0);
  // A count beyond the bytes that came is cut to them.
  const std::vector<uint8_t> body = LookAt(kOwn, 1000, codes);
  view->ShowChairCardsToLookers(body.data(), uint32_t(body.size()));
  std::vector<int32_t> shown;
  for (CCardHandCtrl* card : hand) shown.push_back(card->code);
  std::sort(shown.begin(), shown.end());
  std::vector<int32_t> wanted = codes;
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(shown, wanted);
  EXPECT_EQ(t.app().GetGameTableState().lookAtCards, 1);
  EXPECT_FALSE(view->AskCardViewButton->IsVisible());
  EXPECT_EQ(t.TakeSounds(), std::vector<std::string>{"Snd_kanpai"});
}

TEST_F(HelpersTest, AutoPlayPaceTakesEverySecondTick) {
  Make();
  CGameTableState& state = t.app().GetGameTableState();
  state.SetActingChair(kOwn);
  for (int i = 0; i < 5; ++i) view->AutoPlayTick();
  EXPECT_EQ(view->timeouts, 2);
  // Another chair's 宣点 question, or a choice on screen, holds it.
  state.SetActingChair(3);
  state.SetPhaseFlags(kPhaseDeclare);
  for (int i = 0; i < 4; ++i) view->AutoPlayTick();
  EXPECT_EQ(view->timeouts, 2);
  state.SetPhaseFlags(kPhasePlay);
  view->BurnButton->Show();
  for (int i = 0; i < 4; ++i) view->AutoPlayTick();
  EXPECT_EQ(view->timeouts, 2);
  view->BurnButton->Hide();
  for (int i = 0; i < 4; ++i) view->AutoPlayTick();
  EXPECT_EQ(view->timeouts, 4);
}

TEST_F(HelpersTest, HandCountsCloseUpTheRow) {
  Make();
  std::vector<CCardHandCtrl*> hand = Deal(2, {4, 6, 8, 10});
  hand[1]->state = kCardPlayed;
  hand[0]->rowIndex = 0;
  hand[2]->rowIndex = 5;
  hand[3]->rowIndex = 2;
  view->UpdateHandCounts(2);
  EXPECT_EQ(hand[0]->rowIndex, 0);
  EXPECT_EQ(hand[3]->rowIndex, 1);
  EXPECT_EQ(hand[2]->rowIndex, 2);
  for (CCardHandCtrl* card : {hand[0], hand[2], hand[3]}) EXPECT_EQ(card->rowCount, 3);
}

}  // namespace game_view_helpers_test
