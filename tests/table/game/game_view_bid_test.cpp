// Bidding: the bid buttons on the own turn, a bid notice's line, word, voice
// and turn, the end of the bidding, and notices that name no chair.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "table/game/card_counter_board.h"
#include "table/game/game_player_board.h"
#include "tests/table/game/turn_end_view.h"

namespace game_view_bid_test {

// Make stores this as the operate time and the tests expect it back in view->turns, so a turn
// started with some other time fails.
constexpr int32_t kTurnSeconds = 20;

struct BidTest : ::testing::Test {
  test::TableFixture t{1280, 900};
  test::TurnEndView* view = nullptr;

  void Make(int own = 2, bool looker = false, uint32_t extra_flags = 0) {
    t.app().SeatTable(own, looker);
    // The room flags go in before the view is made. With 0x40000 set the finished view has a card
    // counter board, which the last test of this file needs.
    t.app().GetRoomInfo().extraFlags = int32_t(extra_flags);
    view = t.MakeView<test::TurnEndView>();
    State().SetPhaseFlags(kPhaseBid | 1);
    State().GetTableRecord()->start.operateTime = kTurnSeconds;
    // Drops what building the view wrote, so later journal checks see only what the notices
    // caused.
    t.TakeJournal();
  }
  CGameTableState& State() { return t.app().GetGameTableState(); }
  // Notice 221165: word 1 the chair, 2 the pass flag, 3 the score.
  void Bid(int32_t chair, int32_t pass, int32_t score) {
    const std::vector<uint8_t> body = test::NoticeWords({0, chair, pass, score});
    view->OnBid(body.data(), uint32_t(body.size()));
  }
  // The buttons stand in the order 1, 2 and 3 points, then pass. A hidden button counts as
  // disabled, so four false values can mean that the row is not shown at all.
  std::vector<bool> Enabled() {
    std::vector<bool> out;
    for (CButtonControl* b : view->BidButtons) out.push_back(b->IsVisible() && b->IsInputEnabled());
    return out;
  }
  bool Shown() {
    for (CButtonControl* b : view->BidButtons)
      if (b->IsVisible()) return true;
    return false;
  }
  // The picture the board of that seat shows as its effect, or "".
  std::string Word(int seat, const std::vector<std::string>& names) {
    // The index is a seat counted from the own chair, not a chair number: seat = (chair - own + 6)
    // % 6. With own chair 2, chair 3 is seat 1 and chair 1 is seat 5.
    auto* board = dynamic_cast<CGamePlayerBoard*>(view->Boards[seat]);
    if (!board || !board->effectImage || !board->effectImage->IsVisible()) return "";
    // Names the picture by comparing image pointers, which relies on LoadResource giving the same
    // image for the same name. A visible picture that is not in the list gives "?", so it is not
    // mistaken for an empty effect.
    ImageFrameRecord shown;
    board->effectImage->GetImage()->GetFrameRecord(&shown);
    for (const std::string& name : names)
      if (shown.image && shown.image == view->LoadResource(name.c_str(), 0).image) return name;
    return "?";
  }
  // Holds the words of both layouts, so a picture from the wrong layout is reported by its own
  // name instead of as "?".
  const std::vector<std::string> kWords = {"文字_不叫", "文字_1分", "文字_2分", "文字_3分",
                                           "放大版_不叫", "放大版_文字_1分", "放大版_2分",
                                           "放大版_3分"};
};

TEST_F(BidTest, ButtonsAboveTheCurrentBidAreEnabledOnTheOwnTurn) {
  Make(2);
  State().SetActingChair(2);
  // With the bid at 2, the buttons for 1 and 2 points would not raise it and are disabled; 3
  // points and the pass stay open.
  State().SetBidScore(2);
  view->ShowBidButtons(1);
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, true, true}));
  State().SetBidScore(0);
  view->ShowBidButtons(1);
  EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true}));
  view->ShowBidButtons(0);
  EXPECT_FALSE(Shown());
  State().SetActingChair(3);
  view->ShowBidButtons(1);
  EXPECT_FALSE(Shown());
}

TEST_F(BidTest, AnOnlookerNeverSeesTheButtons) {
  Make(2, true);
  State().SetActingChair(2);
  view->ShowBidButtons(1);
  EXPECT_FALSE(Shown());
  // Bidding goes round by falling chair number, so a bid from chair 3 hands the turn to chair 2,
  // and one from chair 2 to chair 1.
  Bid(3, 0, 1);  // the turn comes to the watched chair
  EXPECT_EQ(State().GetActingChair(), 2);
  EXPECT_FALSE(Shown());
}

TEST_F(BidTest, ABidIsWrittenShownSpokenAndHandsTheTurnBack) {
  Make(2);
  Bid(3, 0, 2);
  EXPECT_EQ(test::SystemLines(t.TakeJournal()),
            (std::vector<std::string>{" <z=tv系统通知><c=255> Player3<>叫了<c=255> 2分<>\r\n"}));
  EXPECT_EQ(State().GetBidScore(), 2);
  EXPECT_EQ(Word(1, kWords), "文字_2分");
  EXPECT_EQ(view->TakeSounds(), (std::vector<std::string>{"F2"}));
  EXPECT_EQ(view->turns, (std::vector<std::pair<int32_t, int32_t>>{{2, kTurnSeconds}}));
  // The turn came to the own chair: only 3 分 and 不叫 take a press.
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, true, true}));

  Bid(2, 1, 0);
  EXPECT_EQ(test::SystemLines(t.TakeJournal()),
            (std::vector<std::string>{" <z=tv系统通知><c=255> Player2<>不叫\r\n"}));
  EXPECT_EQ(State().GetBidScore(), 2);  // a pass keeps the bid
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Word(0, kWords), "文字_不叫");
  EXPECT_EQ(view->TakeSounds(), (std::vector<std::string>{"BuJiao"}));
  EXPECT_EQ(view->turns.back().first, 1);
}

TEST_F(BidTest, WordsAndVoices) {
  Make(2);
  t.app().GetSeatUser(4)->word17 = 1;  // a female voice
  // A word and a voice need either the pass flag or a score from 1 to 3. Score 0 without the flag
  // and score 4 must leave both empty.
  struct Case {
    const char* what;
    int32_t chair, pass, score;
    bool wide;
    int seat;
    std::string word;
    std::vector<std::string> sounds;
  } cases[] = {
      {"score 0 without the pass flag", 3, 0, 0, false, 1, "", {}},
      {"score 4", 3, 0, 4, false, 1, "", {}},
      {"1 point", 3, 0, 1, false, 1, "文字_1分", {"F1"}},
      {"3 points, wide", 5, 0, 3, true, 3, "放大版_3分", {"F3"}},
      {"female pass", 4, 1, 0, false, 2, "文字_不叫", {"female_BuJiao"}},
      {"female 2 points, wide", 4, 0, 2, true, 2, "放大版_2分", {"female_F2"}},
  };
  for (const Case& c : cases) {
    // The view is shared by the cases, so old effects are hidden first. Otherwise an expected ""
    // would fail on the word left by an earlier case.
    for (CPlayerBoard* b : view->Boards)
      if (auto* board = dynamic_cast<CGamePlayerBoard*>(b)) board->HideEffect();
    t.app().SetWideLayout(c.wide);
    view->ShowBidWord(c.chair, c.pass, c.score, 0);
    EXPECT_EQ(Word(c.seat, kWords), c.word) << c.what;
    EXPECT_EQ(view->TakeSounds(), c.sounds) << c.what;
  }
}

TEST_F(BidTest, TheWordStandsByTheBoardTowardTheCentre) {
  Make(2);
  auto* own = dynamic_cast<CGamePlayerBoard*>(view->Boards[0]);
  auto* left_upper = dynamic_cast<CGamePlayerBoard*>(view->Boards[2]);
  view->ShowBidWord(2, 0, 1, 0);
  ASSERT_NE(own->effectImage, nullptr);
  EXPECT_EQ(own->effectImage->GetX(), own->GetEffectPoint().x);
  // The own word takes only its x from the board's effect point; its height follows the throw
  // button, 50 pixels above it. The word of chair 4 uses its effect point for both, moved 50
  // pixels to the right.
  EXPECT_EQ(own->effectImage->GetY(), view->ThrowButton->GetY() - 50);
  view->ShowBidWord(4, 0, 1, 0);
  ASSERT_NE(left_upper->effectImage, nullptr);
  EXPECT_EQ(left_upper->effectImage->GetX(), left_upper->GetEffectPoint().x + 50);
  EXPECT_EQ(left_upper->effectImage->GetY(), left_upper->GetEffectPoint().y);
}

TEST_F(BidTest, NoticesNamingNoChairAreRefused) {
  Make(2);
  Bid(9, 0, 2);
  Bid(-1, 1, 0);
  // Three words end before the score in word 3, so the notice must be refused although chair 3 is
  // a valid one.
  const std::vector<uint8_t> short_body = test::NoticeWords({0, 3, 0});
  view->OnBid(short_body.data(), uint32_t(short_body.size()));
  // The body has its full 37 words, so the only thing wrong with it is winner 6, the first number
  // past chairs 0 to 5.
  std::vector<int32_t> end(37, 0);
  end[0] = 6;  // the winner
  const std::vector<uint8_t> end_body = test::NoticeWords(end);
  view->OnBidEnd(end_body.data(), uint32_t(end_body.size()));
  EXPECT_TRUE(test::SystemLines(t.TakeJournal()).empty());
  EXPECT_TRUE(view->turns.empty());
  EXPECT_TRUE(view->sounds.empty());
  EXPECT_EQ(State().GetBidScore(), 0);
}

TEST_F(BidTest, TheEndOfTheBiddingNamesTheLandlord) {
  Make(2, false, 0x40000);
  CCardCounterBoard* counter = view->CardCounterBoard;
  ASSERT_NE(counter, nullptr);
  // Fills the counter with 216 codes. The notice then gives the three cards in words 2 to 4 to the
  // own chair, and they no longer count as unseen: 216 - 3 = 213.
  for (int code = 0; code < 216; ++code) counter->AddCard(code);
  std::vector<int32_t> words(37, 0);
  words[0] = 2;  // the winner: the own chair
  words[1] = 3;
  words[2] = 100, words[3] = 101, words[4] = 102;
  // The last three words repeat the closing bid in the order of a bid notice: chair 1, no pass, 3
  // points. Its line and voice must come before those that announce the landlord.
  words[34] = 1, words[35] = 0, words[36] = 3;
  State().SetActingChair(2);  // as the session stores it
  const std::vector<uint8_t> body = test::NoticeWords(words);
  view->OnBidEnd(body.data(), uint32_t(body.size()));
  EXPECT_EQ(test::SystemLines(t.TakeJournal()),
            (std::vector<std::string>{" <z=tv系统通知><c=255> Player1<>叫了<c=255> 3分<>\r\n",
                                      " <z=tv系统通知> 本局地主：<c=255>Player2 3分<>\r\n"}));
  EXPECT_EQ(view->TakeSounds(), (std::vector<std::string>{"F3", "Snd_Start"}));
  // Chair 1 seen from own chair 2 is seat (1 - 2 + 6) % 6 = 5, so the closing bid's word appears
  // there and not on the landlord's board.
  EXPECT_EQ(Word(5, kWords), "文字_3分");
  EXPECT_EQ(view->turns, (std::vector<std::pair<int32_t, int32_t>>{{2, kTurnSeconds}}));
  EXPECT_FALSE(Shown());
  ASSERT_NE(view->BaseScoreBoard(), nullptr);
  EXPECT_TRUE(view->BaseScoreBoard()->IsVisible());
  EXPECT_EQ(view->sorts, (std::vector<int32_t>{kSortSizeDown}));
  EXPECT_EQ(counter->GetUnseenCount(), 213);
}

}  // namespace game_view_bid_test
