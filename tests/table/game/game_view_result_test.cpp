// The end of a game at the table: the finish and gain lines, the standoff,
// the result board's buttons, sound, badge and counter, and closing it into
// the next game.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "platform/window_system.h"
#include "table/game/game_player_board.h"
#include "table/game/result_board.h"
#include "tests/table/game/turn_end_view.h"

namespace game_view_result_test {

// The vector `over` is the server's result block as words. A test calls Make, edits words by their
// kOver index, copies them into the game state with Store and then calls the view. An edit without
// a Store after it is not seen by the view.
struct ResultTest : ::testing::Test {
  test::TableFixture t{1280, 900};
  test::TurnEndView* view = nullptr;
  std::vector<int32_t> over = std::vector<int32_t>(kOverWords, 0);

  // Has to come before a test's own edits, since it writes defaults into the block: chairs 0 to 5
  // finish in places 1 to 6, the 49 card slots of each chair hold -1 for no card, and no chair is
  // named for a standoff.
  void Make(int own = 1, bool looker = false) {
    t.app().SeatTable(own, looker);
    view = t.MakeView<test::TurnEndView>();
    for (int c = 0; c < 6; ++c) over[size_t(kOverFinishPlace + c)] = c + 1;
    for (int i = 0; i < 6 * 49; ++i) over[size_t(kOverRemainingCards + i)] = -1;
    over[kOverStandoffChair] = -1;
    t.TakeJournal();
  }
  CGameTableState& State() { return t.app().GetGameTableState(); }
  void Store() {
    // Only a pointer is passed, without a length, so the vector must keep its full kOverWords
    // size.
    State().LoadResultsBlock(reinterpret_cast<const uint8_t*>(over.data()));
  }
  // The field is cleared first, which ends the name with a zero as long as the name is shorter
  // than the field; the length is not checked here.
  void Rename(int chair, const std::string& name) {
    UserRecord* u = t.app().GetSeatUser(chair);
    std::memset(u->nickname, 0, sizeof u->nickname);
    std::memcpy(u->nickname, name.data(), name.size());
  }
  // Boards are kept by screen seat, so the chair is translated first. With own chair 1 the two
  // numbers need not agree.
  CGamePlayerBoard* BoardOf(int chair) {
    return dynamic_cast<CGamePlayerBoard*>(view->Boards[view->SeatOfChair(chair)]);
  }
};

TEST_F(ResultTest, FinishOrderWritesBadgesLinesAndGains) {
  Make(1);
  Rename(0, "四个汉字");
  Rename(3, "二十个字节的名字长长");
  // Odd chairs win 12 and even chairs lose 12; chair 1 is then set to 0, which is written as "+0".
  for (int c = 0; c < 6; ++c) over[size_t(kOverScoreChange + c)] = (c % 2 ? 12 : -12);
  over[kOverScoreChange + 1] = 0;
  // Chair 2 finished during play: its badge and line came then.
  BoardOf(2)->ShowFinishBadge(3, 0);
  Store();
  view->ShowFinishOrder();
  // A name is padded to 19 bytes: 8 and 11 for the four characters, 7 and 12 for "Player1". The
  // twenty-byte name is already longer and gets no padding.
  const std::string pad8(11, ' '), pad7(12, ' ');
  // Chair 2 has no finish line, as its badge was up already, but it does have a gain line. The own
  // chair's gain is written in colour 255, the others' in 2302755 whether they won or lost.
  const std::vector<std::string> expected = {
      "【走科】玩家<c=16711680>四个汉字<c=0>走头科!\r\n",
      "【走科】玩家<c=16711680>Player1<c=0>走二科!\r\n",
      "【走科】玩家<c=16711680>二十个字节的名字长长<c=0>走四科!\r\n",
      "【走科】玩家<c=16711680>Player4<c=0>走二落!\r\n",
      "【走科】玩家<c=16711680>Player5<c=0>走大落!\r\n",
      " <c=2302755>[四个汉字]" + pad8 + "<c=2302755>-12 分\r\n",
      " <c=255>[Player1]" + pad7 + "<c=255>+0 分\r\n",
      " <c=2302755>[Player2]" + pad7 + "<c=2302755>-12 分\r\n",
      " <c=2302755>[二十个字节的名字长长]<c=2302755>+12 分\r\n",
      " <c=2302755>[Player4]" + pad7 + "<c=2302755>-12 分\r\n",
      " <c=2302755>[Player5]" + pad7 + "<c=2302755>+12 分\r\n",
      "\r\n",
      "\r\n",
      " <c=0><size=14>===本局结束===\r\n",
  };
  EXPECT_EQ(test::SystemLines(t.TakeJournal()), expected);
  for (int c = 0; c < 6; ++c) EXPECT_TRUE(BoardOf(c)->finishBadge->IsVisible()) << c;
  ASSERT_NE(view->ResultBoard, nullptr);
  EXPECT_TRUE(view->ResultBoard->IsVisible());
}

TEST_F(ResultTest, SilverRoomsWriteTheSilverGain) {
  Make(1);
  t.app().GetRoomInfo().roomFlags = int32_t(kRoomFlagSilver);
  over[kOverSilverChange + 4] = -300;
  over[kOverScoreChange + 4] = -3;
  // With the six badges already up no finish lines are written. What is left is six gains and
  // three closing lines, nine in total, and index 4 is chair 4.
  for (int c = 0; c < 6; ++c) BoardOf(c)->ShowFinishBadge(c + 1, 0);
  Store();
  view->ShowFinishOrder();
  const std::vector<std::string> lines = test::SystemLines(t.TakeJournal());
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[4], " <c=2302755>[Player4]" + std::string(12, ' ') + "<c=2302755>-300 两\r\n");
}

TEST_F(ResultTest, PlacesOutsideTheSixAnnounceNothing) {
  Make(1);
  for (int c = 0; c < 4; ++c) BoardOf(c)->ShowFinishBadge(c + 1, 0);
  // 0 and 9 lie just below and well above the places 1 to 6. Chairs 4 and 5 get neither a line nor
  // a badge, but their gains are still written, so the count is nine again.
  over[kOverFinishPlace + 4] = 0;
  over[kOverFinishPlace + 5] = 9;
  Store();
  view->ShowFinishOrder();
  const std::vector<std::string> lines = test::SystemLines(t.TakeJournal());
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0].rfind(" <c=", 0), 0u);  // the gains come first
  EXPECT_FALSE(BoardOf(4)->finishBadge->IsVisible());
  EXPECT_FALSE(BoardOf(5)->finishBadge->IsVisible());
}

TEST_F(ResultTest, RemainingCardsAreUncoveredOnlyWhenEveryCodeIsACard) {
  Make(1);
  // One bad slot keeps a chair's whole hand covered. 216 rules out chair 2 and -2 rules out chair
  // 4, while 215 is still a card and -1 an empty slot, so chairs 0, 1, 3 and 5 remain.
  over[kOverRemainingCards + 49 * 2 + 5] = 216;
  over[kOverRemainingCards + 49 * 4] = -2;
  over[kOverRemainingCards + 49 * 5] = 215;
  Store();
  view->OnStandoff();
  EXPECT_EQ(view->uncovered, (std::vector<int32_t>{0, 1, 3, 5}));
}

TEST_F(ResultTest, AStandoffWithoutAChairWritesOnlyItsLine) {
  Make(1);
  Store();
  view->OnStandoff();
  EXPECT_EQ(test::SystemLines(t.TakeJournal()),
            (std::vector<std::string>{
                " <z=tv系统通知> 连续3次无人叫分，可以退出游戏，或点击开始继续游戏！\r\n"}));
  EXPECT_EQ(view->TakeSounds(), (std::vector<std::string>{"Snd_standoff"}));
  EXPECT_EQ(view->startButtons, 1);
  // A standoff does not build the result board.
  EXPECT_EQ(view->ResultBoard, nullptr);

  // With a chair named, its own line and sound come before the general ones.
  over[kOverStandoffChair] = 3;
  Store();
  view->OnStandoff();
  EXPECT_EQ(test::SystemLines(t.TakeJournal()),
            (std::vector<std::string>{
                " <z=tv系统通知><c=255> Player3<>不叫\r\n",
                " <z=tv系统通知> 连续3次无人叫分，可以退出游戏，或点击开始继续游戏！\r\n"}));
  EXPECT_EQ(view->TakeSounds(), (std::vector<std::string>{"BuJiao", "Snd_standoff"}));
}

TEST_F(ResultTest, AnOnlookersStandoffOffersNoStart) {
  Make(1, true);
  Store();
  view->OnStandoff();
  EXPECT_EQ(view->startButtons, 0);
}

TEST_F(ResultTest, TheBoardSoundsTheOwnTeamsResult) {
  Make(1);
  struct Case {
    int32_t own_score;
    const char* sound;
  } cases[] = {{12, "Snd_win"}, {0, "Snd_lose"}, {-12, "Snd_lose"}};
  // A score change of 0 sounds like a loss; it takes a gain above 0 to win.
  for (const Case& c : cases) {
    over[kOverScoreChange + 1] = c.own_score;
    Store();
    view->ShowResultBoard();
    EXPECT_EQ(view->TakeSounds(), (std::vector<std::string>{c.sound})) << c.own_score;
  }
  CEngineObject* board = view->ResultBoard;
  RECT r;
  view->GetViewRect(&r);
  EXPECT_EQ(board->GetX(), r.left + (r.right - r.left) / 2);
  EXPECT_EQ(board->GetY(), r.top + (r.bottom - r.top) / 2);
  EXPECT_EQ(board->GetZ(), 60000.0);
  // The board has been shown three times by now, and the counter stands at its start value with
  // its timer set.
  EXPECT_EQ(view->ThreeTickCounter, kThreeTickStart);
  EXPECT_NE(view->ThreeTickAction, 0u);
}

// The result board over the animating 托管中 mark: the mark's frames go on
// under the board but nothing reaches the screen, and the engine sleeps
// between its timed steps instead of ticking; the board closed, the mark
// shows again.
TEST_F(ResultTest, TheBoardOverTheAutomaticPlayMarkPresentsNothingOnTicks) {
  Make(1);
  t.window()->ShowAutoPlaying(1);
  auto& engine = t.scene();
  // Counts the presents during the given scene time as the difference of a running total, so
  // earlier ones do not matter.
  const auto presents_over = [&](uint32_t ms) {
    const uint64_t before = plat::detail::presents_so_far();
    engine.RunFor(ms);
    return plat::detail::presents_so_far() - before;
  };
  EXPECT_GT(presents_over(1000), 3u);  // the mark's frames
  Store();
  view->ShowResultBoard();
  // The result is dropped on purpose: the board's own appearance is presented in these 200 ms, and
  // the count of 0 is taken after it.
  presents_over(200);
  EXPECT_EQ(presents_over(3000), 0u);
  EXPECT_GT(engine.core().MsUntilWork(), 100u);
  // The mark's frames reach the screen again once the board is hidden and its area is redrawn.
  view->ResultBoard->Hide();
  view->ResultBoard->Invalidate();
  EXPECT_GT(presents_over(1000), 3u);
}

TEST_F(ResultTest, OkTakesAPressOnlyOnceTheGameIsOver) {
  Make(1);
  Store();
  t.app().SetGamePlaying();
  view->ShowResultBoard();
  ASSERT_NE(view->ResultOkButton(), nullptr);
  EXPECT_FALSE(view->ResultOkButton()->IsInputEnabled());
  t.app().ClearGamePlaying();
  // Whether OK takes a press is decided when the board is shown, so the board is shown again after
  // the game's state has changed.
  view->ShowResultBoard();
  EXPECT_TRUE(view->ResultOkButton()->IsInputEnabled());
  EXPECT_TRUE(view->ResultOkButton()->IsVisible());
  EXPECT_TRUE(view->ResultCloseButton->IsVisible());

  over[kOverNoButtons] = 1;
  Store();
  view->ShowResultBoard();
  EXPECT_FALSE(view->ResultOkButton()->IsVisible());
  EXPECT_FALSE(view->ResultCloseButton->IsVisible());
  // Showing the board with the word back at 0 proves that the buttons were hidden for that result
  // only.
  over[kOverNoButtons] = 0;
  Store();
  view->ShowResultBoard();
  EXPECT_TRUE(view->ResultOkButton()->IsVisible());
}

// An onlooker's OK is not the player's (the game's state does not enable
// it), but results without buttons hide it with the close button.
TEST_F(ResultTest, AnOnlookersOkTakesAPressWhateverTheGameButHidesWithTheResults) {
  Make(1, true);
  over[kOverNoButtons] = 1;
  Store();
  t.app().SetGamePlaying();
  view->ShowResultBoard();
  // An onlooker's board has a button of its own in place of the player's OK, so the player's one
  // is null.
  EXPECT_EQ(view->ResultOkButton(), nullptr);
  ASSERT_NE(view->ResultCloseButton, nullptr);
  ASSERT_NE(view->LookerOkButton, nullptr);
  EXPECT_FALSE(view->ResultCloseButton->IsVisible());
  EXPECT_FALSE(view->LookerOkButton->IsVisible());

  over[kOverNoButtons] = 0;
  Store();
  view->ShowResultBoard();
  EXPECT_TRUE(view->LookerOkButton->IsVisible());
  EXPECT_TRUE(view->LookerOkButton->IsInputEnabled()) << "while the game runs too";
  // A press closes the board.
  CEngineObject* board = view->ResultBoard;
  // The board's x is its centre, and 287 pixels below its top edge the point falls on the
  // onlooker's OK button.
  const int x = int(board->GetX()), y = int(board->GetTop()) + 287;
  t.scene().MouseMove(x, y);
  t.scene().Click(x, y);
  EXPECT_FALSE(board->IsVisible());
}

TEST_F(ResultTest, TheSweepBadgeMarksTheBlockThatTookTheFirstThreePlaces) {
  Make(1);  // own team 1, 3, 5: the own block's first row is chair 1
  struct Case {
    const char* what;
    int32_t sweep;
    int32_t place0, place1;  // of chairs 0 and 1, the blocks' first rows
    bool before;
    bool shown;
    // A block is marked when its first row has a place below 4: place 2 for chair 1 marks the own
    // block, place 1 for chair 0 the opponents'. With 4 and 5 neither qualifies and the badge
    // keeps the state it had. Without a sweep it is hidden, even with a first place.
    bool own_block;
  } cases[] = {
      {"own block", 1, 4, 2, false, true, true},
      {"opponents' block", 1, 1, 5, false, true, false},
      {"no sweep hides it", 0, 1, 5, true, false, false},
      {"neither block: kept hidden", 1, 4, 5, false, false, false},
      {"neither block: kept shown", 1, 4, 5, true, true, false},
  };
  for (const Case& c : cases) {
    over[kOverSweep] = c.sweep;
    over[kOverFinishPlace + 0] = c.place0;
    over[kOverFinishPlace + 1] = c.place1;
    Store();
    view->ShowResultBoard();  // builds it the first time
    CImageObject* badge = view->ResultBadge();
    ASSERT_NE(badge, nullptr);
    c.before ? badge->Show() : badge->Hide();
    // The first showing only builds the badge. Its visibility and position are then set by hand,
    // so whatever differs afterwards comes from the second showing.
    badge->MoveTo(0, 0);
    view->ShowResultBoard();
    EXPECT_EQ(bool(badge->IsVisible()), c.shown) << c.what;
    // The position is checked only where a block was found; in the other cases the badge is not
    // placed.
    if (c.sweep && (c.place0 < 4 || c.place1 < 4)) {
      const POINT at = ResultBadgePoint(false, c.own_block);
      EXPECT_EQ(badge->GetX(), view->ResultBoard->GetLeft() + at.x) << c.what;
      EXPECT_EQ(badge->GetY(), view->ResultBoard->GetTop() + at.y) << c.what;
    }
  }
}

TEST_F(ResultTest, ClosingRestoresReadyMarksAndTheCountdown) {
  Make(1);
  t.app().SetRoomOptions(0x40 | 0x80);
  Store();
  view->ShowResultBoard();
  // Both changes come after the board is up, as when players get ready or leave while the results
  // are being read.
  State().SetChairReady(3);
  t.app().GetSeatUser(4)->userId = 0;  // chair 4 has left
  t.app().SetGamePlaying();
  view->OnCloseResultButton();
  EXPECT_FALSE(view->ResultBoard->IsVisible());
  EXPECT_EQ(view->startButtons, 0);  // a new game runs already

  t.app().ClearGamePlaying();
  view->ShowResultBoard();
  view->OnCloseResultButton();
  EXPECT_FALSE(view->ResultBoard->IsVisible());
  EXPECT_TRUE(BoardOf(3)->GetReadyMark()->IsVisible());
  // A board may have no ready mark at all, which counts as not shown.
  EXPECT_FALSE(BoardOf(5)->GetReadyMark() && BoardOf(5)->GetReadyMark()->IsVisible());
  EXPECT_EQ(BoardOf(4)->GetChair(), -1);
  EXPECT_EQ(view->startButtons, 1);
  EXPECT_EQ(view->countdowns, 1);

  // A robot starts by itself: no button, no countdown.
  view->AutoPlayEngaged = 1;
  view->OnCloseResultButton();
  // The counters run on through the test, so 1 means that this close added nothing to the one
  // before.
  EXPECT_EQ(view->startButtons, 1);
  EXPECT_EQ(view->countdowns, 1);
}

}  // namespace game_view_result_test
