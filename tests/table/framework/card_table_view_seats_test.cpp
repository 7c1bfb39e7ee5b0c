// Chairs and board positions, the turn handed over, codes placed on a hand,
// the auto-play notices and the replay recorder's feed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/image_holder.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "shell/replay_wnd.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/framework/card_table_view.h"
#include "table/framework/player_board.h"
#include "tests/support/table_fixture.h"

namespace card_table_view_seats_test {

// A view with a game state area and chair entries, recording which chairs'
// played cards it clears.
class TurnView : public CCardTableView {
 public:
  // Word 0 at -1 means a free table; a test writes a chair there to put a play down.
  int32_t area[4] = {-1, 0, 0, 0};
  int32_t entries[6][2] = {};
  std::vector<int32_t> cleared;
  int32_t* GetGameStateArea() override { return area; }
  int32_t* GetChairEntry(int32_t chair) override {
    // A chair off the table gets null, so the index never leaves the six entries.
    return chair >= 0 && chair < 6 ? entries[chair] : nullptr;
  }
  // The order of the calls is kept as well, which lets a test follow the path of the turn from
  // chair to chair.
  void ClearTableCards(int32_t chair) override { cleared.push_back(chair); }
};

struct SeatTest : ::testing::Test {
  test::TableFixture t;
  TurnView* view = nullptr;

  void Make(int own, bool looker = false) {
    t.app().SeatTable(own, looker);
    view = t.MakeView<TurnView>();
    // Whatever building the view wrote is thrown away, so a test's journal starts with its own
    // lines.
    t.TakeJournal();
  }
  CGameTableState& state() { return t.app().GetGameTableState(); }
  bool ShowsPicture(CButtonControl* button, const char* name) {
    ImageFrameRecord shown;
    button->GetImageObject()->GetImage()->GetFrameRecord(&shown);
    // Pictures are compared by pointer, which relies on a name loading the same shared image each
    // time. The null check keeps two missing pictures from passing as a match.
    return shown.image && shown.image == view->LoadResource(name, 0).image;
  }
};

TEST_F(SeatTest, ChairsAndPositionsCountFromTheOwnChair) {
  Make(4);
  // On a ring of six, chair 1 sits three places from the own chair 4, straight across whichever
  // way one counts.
  EXPECT_EQ(view->ChairToPosition(1), 3);
  EXPECT_EQ(view->PositionToChair(3), 1);
  EXPECT_EQ(view->ChairToPosition(4), 0);
  EXPECT_EQ(view->PrevChair(0), 5);
  EXPECT_EQ(view->NextChair(5), 0);
  EXPECT_EQ(view->NextPosition(5), 0);
  EXPECT_EQ(view->PrevPosition(0), 5);
  EXPECT_EQ(view->PositionToChair(6), -1);
  EXPECT_EQ(view->PositionToChair(-1), -1);
  EXPECT_EQ(view->ChairToPosition(7), -1);
  EXPECT_EQ(view->ChairToPosition(-1), -1);
  EXPECT_EQ(view->SeatOfChair(2), view->ChairToPosition(2)) << "one operation, two names";
  // Going to a position and back returns each of the six chairs, so the two mappings undo each
  // other.
  for (int c = 0; c < 6; ++c) EXPECT_EQ(view->PositionToChair(view->ChairToPosition(c)), c);
}

TEST_F(SeatTest, ThePartnerChairIsTwoBeforeTheOwnOne) {
  // The table's size is set before Make, so the view is built for four chairs. Two before chair 0
  // then wraps round to chair 2.
  t.app().chairs = 4;
  Make(0);
  std::vector<int32_t> partners;
  // The loop runs past both ends of the four chairs, so -1, 4 and 5 must also be refused as
  // partners.
  for (int c = -1; c < 6; ++c)
    if (view->IsPartnerChair(c)) partners.push_back(c);
  EXPECT_EQ(partners, std::vector<int32_t>{2});
}

TEST_F(SeatTest, EveryChairGetsTheBoardOfItsPosition) {
  Make(4);
  EXPECT_EQ(view->ChairCount, 6);
  for (int position = 0; position < 6; ++position) {
    ASSERT_NE(view->Boards[position], nullptr);
    EXPECT_EQ(view->Boards[position]->GetPosition(), position);
  }
  EXPECT_EQ(view->Boards[6], nullptr);
}

TEST_F(SeatTest, TheTurnClearsExactlyTheChairsSteppedOver) {
  Make(4);
  // 0x100 on top of the running flag 0x1 marks the play itself, the phase in which a turn clears
  // played cards.
  state().SetPhaseFlags(0x101);
  state().SetActingChair(2);
  view->SetTurn(5, 17);
  // The turn runs downwards and wraps: from 2 it steps on 1, 0 and 5. The chair handed the turn is
  // cleared too, the one that gave it up is not.
  EXPECT_EQ(view->cleared, (std::vector<int32_t>{1, 0, 5}));
  EXPECT_EQ(state().GetActingChair(), 5);
  // The time goes into word 0 of the acting chair's entry as well as onto the clock.
  EXPECT_EQ(view->entries[5][0], 17);
  EXPECT_EQ(view->Clock->GetValue(), 17);
  for (int c = 0; c < 6; ++c)
    EXPECT_EQ(view->Boards[view->ChairToPosition(c)]->GetTurnMark(), c == 5 ? 1 : 0) << c;

  view->cleared.clear();
  view->SetTurn(5, -1);
  EXPECT_TRUE(view->cleared.empty()) << "the chair to act already";
  EXPECT_EQ(view->Clock->GetValue(), 17) << "a negative time leaves the clock";
}

TEST_F(SeatTest, ATurnOutsideThePlayClearsNothingAndAChairOffTheTableNothingAtAll) {
  Make(0);
  state().SetPhaseFlags(0x1);
  state().SetActingChair(3);
  view->SetTurn(1, 10);
  EXPECT_TRUE(view->cleared.empty());
  EXPECT_EQ(state().GetActingChair(), 1);

  state().SetPhaseFlags(0x101);
  // 6 is the first number past the last chair, so the upper bound is tried right at its edge.
  for (int chair : {7, -1, 6}) {
    view->SetTurn(chair, 10);
    EXPECT_TRUE(view->cleared.empty()) << chair;
    EXPECT_EQ(state().GetActingChair(), 1) << chair;
  }
  // An acting chair off the table: the walk still stops.
  state().SetActingChair(9);
  view->SetTurn(2, 10);
  // Stepping down from 9 might not meet the target at once, so the walk is held to one round of
  // six. It still ends on the target chair.
  EXPECT_LE(view->cleared.size(), 6u);
  EXPECT_EQ(view->cleared.back(), 2);
}

TEST_F(SeatTest, TheClockStandsAtTheAnchorOfItsModeBesideTheBoard) {
  Make(0);
  struct Case {
    const char* name;
    int32_t phase;
    int32_t table_chair;
    int32_t mode;
  };
  const Case cases[] = {{"free table in play", 0x101, -1, 1},
                        {"a play on the table", 0x101, 3, 0},
                        {"outside the play", 0x1, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Phase and table chair are set before SetTurn, which picks the anchor from them. From the
    // second case on chair 2 is already acting, so the clock has to be placed again even when the
    // turn stays put.
    state().SetPhaseFlags(c.phase);
    view->area[0] = c.table_chair;
    view->SetTurn(2, 9);
    POINT at{};
    view->Boards[view->ChairToPosition(2)]->GetClockAnchor(&at, c.mode);
    EXPECT_EQ(view->Clock->GetX(), at.x);
    EXPECT_EQ(view->Clock->GetY(), at.y);
  }
}

TEST_F(SeatTest, KnownCodesGoOnAHandOnlyWhenTheyAreAllOfIt) {
  Make(0);
  // Three cards of chair 2 in hand, face down.
  for (int i = 0; i < 3; ++i) {
    view->Cards[i]->state = 1;
    view->Cards[i]->ownerChair = 2;
  }
  const int32_t two[] = {5, 40};
  view->SetChairCards(2, two, 2);
  EXPECT_EQ(view->Cards[0]->code, -1) << "fewer codes than cards: nothing";
  // Four codes are passed but counting stops at -1, leaving 0 and 12 for three cards, so the hand
  // stays unknown. The 7 behind the gap doesn't make up the number.
  const int32_t three[] = {0, 12, -1, 7};  // a two, an ace, then the end
  view->SetChairCards(2, three, 4);
  EXPECT_EQ(view->Cards[0]->code, -1) << "two valid codes for three cards";
  const int32_t all[] = {0, 12, 7};
  view->SetChairCards(2, all, 3);
  std::vector<int32_t> codes, rows;
  for (int i = 0; i < 3; ++i) {
    codes.push_back(view->Cards[i]->code);
    rows.push_back(view->Cards[i]->rowIndex);
    EXPECT_EQ(view->Cards[i]->rowCount, 3);
    EXPECT_EQ(view->Cards[i]->faceUp, 1);
  }
  EXPECT_EQ(rows, (std::vector<int32_t>{0, 1, 2}));
  int32_t sorted[] = {0, 12, 7};
  // The expected order comes from the view's own sort, so this holds the two to the same order
  // without spelling it out here.
  view->SortCardsByOrder(sorted, 3);
  EXPECT_EQ(codes, std::vector<int32_t>(sorted, sorted + 3));
}

TEST_F(SeatTest, CodesSortByOrderLargestFirstBeforeTheFirstGap) {
  Make(0);
  // An ace (12), a king (11), the big joker (53), a two (0), then -1.
  int32_t cards[] = {11, 0, 53, 12, -1, 30};
  // Four codes stand before the -1, and that is the number returned. The 30 behind it is neither
  // counted nor moved.
  EXPECT_EQ(view->SortCardsByOrder(cards, 6), 4);
  EXPECT_EQ(cards[0], 53);
  EXPECT_EQ(cards[4], -1);
  EXPECT_EQ(cards[5], 30) << "what follows the gap stays";
}

TEST_F(SeatTest, AutoPlayNoticesChangeTheOwnButtonsOnlyForAPlayer) {
  Make(4);
  const std::vector<uint8_t> on = test::GameMessage(kGameMessageAutoPlayOn, test::Words({4}));
  const std::vector<uint8_t> off = test::GameMessage(kGameMessageAutoPlayOff, test::Words({4}));
  view->OnGameMessage(on.data(), uint32_t(on.size()));
  EXPECT_EQ(view->AutoPlayOn, 1);
  EXPECT_TRUE(ShowsPicture(view->AutoPlayButton, "btn_CancelAutoPlay"));
  EXPECT_EQ(t.TakeJournal(),
            std::vector<std::string>{"line  <m=tv系统通知> #r游戏托管已启动,单击鼠标解除!\r\n"});
  // A second passes before the off notice, which has to leave AutoPlayOffTime non-zero.
  t.scene().RunFor(1000);
  view->OnGameMessage(off.data(), uint32_t(off.size()));
  EXPECT_EQ(view->AutoPlayOn, 0);
  EXPECT_TRUE(ShowsPicture(view->AutoPlayButton, "btn_AutoPlay"));
  EXPECT_NE(view->AutoPlayOffTime, 0u);
  EXPECT_EQ(t.TakeJournal(), std::vector<std::string>{"line  <z=tv系统通知> #b游戏托管已解除!\r\n"});
}

TEST_F(SeatTest, ALookersAutoPlayNoticeChangesOnlyTheBoardMark) {
  Make(4, true);
  const std::vector<uint8_t> on = test::GameMessage(kGameMessageAutoPlayOn, test::Words({4}));
  view->OnGameMessage(on.data(), uint32_t(on.size()));
  EXPECT_EQ(view->AutoPlayOn, 0);
  EXPECT_TRUE(t.TakeJournal().empty());
  // Position 0 is the own chair's, so this is the board of chair 4, the one the notice names. The
  // assertion stops the test before a null mark is used.
  ASSERT_NE(view->Boards[0]->GetMark(), nullptr);
  EXPECT_NE(view->Boards[0]->GetMark()->IsVisible(), 0u);
}

TEST_F(SeatTest, ShortOrForeignGameMessagesAreDropped) {
  Make(4);
  std::vector<uint8_t> lying = test::GameMessage(kGameMessageAutoPlayOn, test::Words({4}));
  // The real body is one word of four bytes. Trusting the 200 would read far past the end of the
  // message.
  lying[16] = 200;  // a body longer than the message
  view->OnGameMessage(lying.data(), uint32_t(lying.size()));
  // With no body there is no chair word to read, so the notice can't be tied to a seat.
  const std::vector<uint8_t> empty = test::GameMessage(kGameMessageAutoPlayOn, {});
  view->OnGameMessage(empty.data(), uint32_t(empty.size()));
  view->OnGameMessage(nullptr, 40);
  EXPECT_EQ(view->AutoPlayOn, 0);
  EXPECT_TRUE(t.TakeJournal().empty());
}

TEST_F(SeatTest, BiddingNoticesHandTheTurnOn) {
  Make(0);
  state().SetPhaseFlags(0x1);
  state().GetTableRecord()->start.operateTime = 25;
  // Word 1 is the bidder, chair 3, and the turn goes on downwards to chair 2. The time on the
  // clock is the table record's operateTime, since the notice carries none.
  const std::vector<uint8_t> bid = test::Words({0, 3, 0, 0});
  view->On221165(bid.data(), uint32_t(bid.size()));
  EXPECT_EQ(state().GetActingChair(), 2) << "the chair before the bidder";
  EXPECT_EQ(view->Clock->GetValue(), 25);
  // Word 1 takes up bytes 4 to 7, so a body needs eight bytes before it can be read.
  view->On221165(bid.data(), 7);  // too short for word 1
  EXPECT_EQ(state().GetActingChair(), 2);
}

// ---- the replay feed ----------------------------------------------------------------------

struct FeedTest : SeatTest {
  void SetUp() override {
    // The recorder is switched on before the view and its replay are made, so that CreateReplay
    // finds it on.
    t.app().recorder_on = true;
    Make(0);
    view->CreateReplay();
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use Replay without
    // a check of their own.
    ASSERT_NE(view->Replay, nullptr);
  }
  void Feed(std::initializer_list<int32_t> ids) {
    const std::vector<uint8_t> body = test::Words({1, 2, 3});
    // Each notice gets the same three-word, 12-byte body, because these tests turn on the order of
    // the ids and not on the contents.
    for (int32_t id : ids) view->FeedReplayRecorder(uint32_t(id), body.data(), 12);
  }
};

TEST_F(FeedTest, AGameOverWithoutAStartSavesNothing) {
  Feed({kNotifyCardsThrown, kNotifyGameOver});
  EXPECT_FALSE(view->Replay->IsRecording());
  EXPECT_TRUE(t.TakeJournal().empty());
}

TEST_F(FeedTest, AGameFromStartToEndIsSavedAndItsFolderNamed) {
  Feed({kNotifyGameStarted, kNotifyCardsThrown, kNotifyPassed, 211300});
  EXPECT_TRUE(view->Replay->IsRecording());
  Feed({kNotifyGameOver});
  EXPECT_FALSE(view->Replay->IsRecording());
  const std::vector<std::string> j = t.TakeJournal();
  ASSERT_EQ(j.size(), 1u);
  const std::string head = "line  <z=tv系统通知><c=255> 游戏录像已保存到<url_text=";
  // The search is held to position 0, so this asks for a prefix. It is an assertion because substr
  // below throws if the line is shorter than the head.
  ASSERT_EQ(j[0].rfind(head, 0), 0u) << j[0];
  // The folder is what lies between the head and the next comma, where the link's caption begins.
  const std::string folder = j[0].substr(head.size(), j[0].find(',', head.size()) - head.size());
  EXPECT_EQ(folder.find(".tvrep"), std::string::npos) << "the folder, not the file: " << folder;
  const std::string tail = ",录像目录><c=255>\r\n";
  EXPECT_EQ(j[0].substr(j[0].size() - tail.size()), tail);
}

TEST_F(FeedTest, TheMatchFeedKeepsNothingWithoutASnapshot) {
  // The mode is set after SetUp has made the replay, so the feed has to look at it when a notice
  // arrives.
  t.app().SetMatchMode(true);
  Feed({kNotifyGameStarted, kNotifyGameOver});
  EXPECT_FALSE(view->Replay->IsRecording());
  // The same start notice now begins a recording, because the snapshot came before it.
  Feed({kNotifyTableSnapshot, kNotifyGameStarted});
  EXPECT_TRUE(view->Replay->IsRecording());
  Feed({kNotifyGameOver});
  EXPECT_FALSE(view->Replay->IsRecording());
  EXPECT_TRUE(t.TakeJournal().empty()) << "the match feed writes no line";
}

TEST_F(SeatTest, TheSessionFeedsTheViewItFindsAsMainGame) {
  Make(0);
  // The cast picks the base the session stores, so both sides compare the address of the same
  // sub-object.
  EXPECT_EQ(t.app().GetGameView(), static_cast<CGameViewServices*>(view));
}

}  // namespace card_table_view_seats_test
