// The framework view's answers to the server's table notices and its deal
// set-up: lines, sounds, marks and cards moved, and bad records dropped
// before anything changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/widgets/number_control.h"
#include "net/game_client_session.h"
#include "table/framework/player_board.h"
#include "tests/support/temp_folder.h"
#include "tests/table/framework/framework_view.h"

namespace card_table_view_notices_test {

using test::WordBytes;
using test::Card;
using test::ReadPlay;
using Lines = std::vector<std::string>;

// Builds notice bodies and feeds them to the view. The own chair is 2 and chair c has user id 1001
// + c, so user 1005 is chair 4, on board 4 - 2 = 2.
struct NoticeTest : test::FrameworkViewTest {
  // A play notice: chair, next chair, its seconds, then the play.
  std::vector<uint8_t> Play(int32_t chair, int32_t next, const CardCombination& play,
                            int32_t seconds = 20) {
    // Sixteen header words and one for each card; words not set below stay 0. In bytes, the count
    // is at 60 and the first card at 64, the places the bad records below change.
    std::vector<int32_t> words(16 + size_t(play.count), 0);
    words[3] = chair;
    words[5] = next;
    words[7] = seconds;
    words[12] = int32_t(play.type);
    words[13] = int32_t(play.mask);
    words[14] = play.value;
    words[15] = play.count;
    for (int32_t i = 0; i < play.count; ++i) words[16 + size_t(i)] = play.cards[i];
    std::vector<uint8_t> out;
    // Each word goes out lowest byte first, whatever the machine's own order: 1003 becomes EB 03
    // 00 00.
    for (int32_t w : words)
      for (int b = 0; b < 4; ++b) out.push_back(uint8_t(uint32_t(w) >> (8 * b)));
    return out;
  }
  void Throw(const std::vector<uint8_t>& body) {
    view->OnPlayerThrow(body.data(), uint32_t(body.size()));
  }
  // The area starts with the chair that played, followed by type, mask, value, count and the
  // cards. The count is therefore at 1 + 3 and the first card at 1 + 4.
  std::vector<int32_t> TableCards() {
    const int32_t n = view->area[1 + 3];
    return std::vector<int32_t>(view->area + 1 + 4, view->area + 1 + 4 + n);
  }
};

TEST_F(NoticeTest, OwnChairOfflineOnlyTellsTheServerAnotherGetsALineAndAMark) {
  Make();
  view->OnPlayerOffline(1003);
  // The own user reported as offline is answered with a message that the player is present. No
  // line is written, and the mark is not what this test looks at.
  EXPECT_EQ(GameMessages(), std::vector<uint32_t>{kGameMessagePresent});
  EXPECT_EQ(t.TakeJournal(), Lines{"request 229510 20"});

  view->OnPlayerOffline(1005);
  EXPECT_EQ(t.TakeJournal(), Lines{"line  <z=tv系统通知> <c=4953725>Player4掉线了!\r\n"});
  EXPECT_EQ(view->Boards[2]->IsOffline(), 1);
  view->OnPlayerOffline(4242);  // nobody at the table
  EXPECT_TRUE(t.TakeJournal().empty());
}

TEST_F(NoticeTest, APlayerComesBackOnlyFromTheOfflineMark) {
  Make();
  const auto back = [&](int32_t chair) {
    const std::vector<uint8_t> m = test::GameMessage(19840324, WordBytes({chair}));
    view->OnGameMessage(m.data(), uint32_t(m.size()));
  };
  // Chair 3 was never marked offline, so its return says nothing.
  back(3);
  EXPECT_TRUE(t.TakeJournal().empty());
  view->Boards[2]->SetOffline(1);
  State().SetActingChair(4);
  // Twelve seconds are left for chair 4. The clock must later show this number and not a fresh
  // full turn.
  view->entries[4][0] = 12;
  // While no turn runs (between games) the line comes, the clock does not.
  view->StopClock();
  back(4);
  EXPECT_EQ(t.TakeJournal(), Lines{"line  <z=tv系统通知> <c=16150832>Player4重新回到了游戏!\r\n"});
  EXPECT_EQ(view->Boards[2]->IsOffline(), 0);
  EXPECT_FALSE(view->Clock->IsVisible());
  // In the chair's turn the clock shows what is left of it.
  view->Boards[2]->SetOffline(1);
  // The first return took the mark away, so it is set again just above; without it the second
  // return would be ignored and the clock would stay hidden.
  view->StartClock();
  back(4);
  EXPECT_TRUE(view->Clock->IsVisible());
  EXPECT_EQ(view->Clock->GetValue(), 12);
}

TEST_F(NoticeTest, AStartLineForAnotherChairNoneInMatchMode) {
  Make();
  view->OnGameStarted(4);
  // Two calls but only one line: the own start is passed over.
  view->OnGameStarted(own);
  EXPECT_EQ(t.TakeJournal(), Lines{"line <c=8421504> Player4 已经开始\r\n"});
  t.app().SetMatchMode(true);
  view->OnGameStarted(4);
  EXPECT_TRUE(t.TakeJournal().empty());
}

TEST_F(NoticeTest, APlayMovesTheCardsSoundsAndHandsTheTurnOn) {
  Make();
  Deal({Card(3), Card(3, 1)});
  Deal({Card(7), Card(7, 1), Card(7, 2), Card(7, 3), Card(7, 4), Card(7, 5), Card(7, 6),
        Card(7, 7)},
       3);
  // Eight sevens of the four decks: suits 4.. are the next decks' codes.
  const CardCombination bomb = ReadPlay({Card(7), Card(7, 1), Card(7, 2), Card(7, 3),
                                         54 + Card(7), 54 + Card(7, 1), 54 + Card(7, 2),
                                         54 + Card(7, 3)});
  ASSERT_EQ(bomb.type, CT_BOMB);
  // Chair 3 plays and hands on to the own chair with 25 seconds, which is what the clock shows
  // below.
  Throw(Play(3, own, bomb, 25));
  EXPECT_EQ(t.TakeSounds(), Lines{"Snd_Bomb78"});
  EXPECT_EQ(view->area[0], 3);
  // All eight cards leave the hand for the table, so none is left in hand and none is counted
  // twice.
  EXPECT_EQ(view->CountCards(3, kCardPlayed), 8);
  EXPECT_EQ(view->CountCards(3, kCardInHand), 0);
  EXPECT_EQ(State().GetActingChair(), own);
  EXPECT_EQ(view->Clock->GetValue(), 25);
  // The cards fly to the table. After a second each must have landed, with its drawn place equal
  // to the place it was sent to.
  t.scene().RunFor(1000);
  for (CCardHandCtrl* card : view->Cards)
    if (card->state == kCardPlayed) {
      EXPECT_EQ(card->flying, 0);
      EXPECT_EQ(card->GetX(), card->x);
    }
}

TEST_F(NoticeTest, ThrowSoundsByTypeAndCount) {
  Make();
  struct Case {
    uint32_t type;
    int32_t count;
    const char* sound;
  };
  // A bomb of three has no sound, hence the null, which becomes an empty list below. Seven shares
  // its sound with eight, which the play of eight cards above covers.
  const Case cases[] = {{CT_BOMB, 3, nullptr},       {CT_BOMB, 4, "Snd_Bomb4"},
                        {CT_BOMB, 5, "Snd_Bomb5"},   {CT_BOMB, 6, "Snd_Bomb6"},
                        {CT_BOMB, 7, "Snd_Bomb78"},  {CT_FOUR_JOKERS, 4, "Snd_4King"},
                        {CT_PAIR, 2, "Snd_Throw"}};
  for (const Case& c : cases) {
    view->PlayThrowSound(c.type, c.count);
    EXPECT_EQ(t.TakeSounds(), c.sound ? Lines{c.sound} : Lines{}) << c.type << " " << c.count;
  }
}

TEST_F(NoticeTest, ARunReadsLargestFirstUnlessTheOwnHandSortsUpward) {
  Make();
  const std::vector<int32_t> up{Card(3), Card(4), Card(5, 1), Card(6), Card(7)};
  const std::vector<int32_t> down{Card(7), Card(6), Card(5, 1), Card(4), Card(3)};
  CardCombination straight = ReadPlay({Card(3), Card(4), Card(5, 1), Card(6), Card(7)});
  ASSERT_EQ(straight.type, CT_STRAIGHT);
  // ReadPlay may order the cards its own way, so they are written back smallest first. Only then
  // does a reversed table prove that the view turned the run round.
  for (size_t i = 0; i < up.size(); ++i) straight.cards[i] = up[i];
  struct Case {
    int32_t sort_mode;
    std::vector<int32_t> shown;
  };
  for (const Case& c : {Case{kSortSizeUp, up}, Case{kSortCountOther, up},
                        Case{kSortSizeDown, down}, Case{kSortSuit, down}}) {
    // The mode is set directly, without sorting a hand: no cards are dealt here and only the
    // table's copy of the play is compared.
    view->SortMode = c.sort_mode;
    Throw(Play(3, 4, straight));
    EXPECT_EQ(TableCards(), c.shown) << "sort mode " << c.sort_mode;
  }
}

TEST_F(NoticeTest, APassMarksTheChairAndACleanedTableEmpties) {
  Make();
  Deal({Card(9)}, 3);
  Throw(Play(3, 1, ReadPlay({Card(9)})));
  const auto pass = [&](int32_t cleared) {
    // Word 2 is the chair that passed, word 4 the next chair, word 5 whether the table is cleared
    // and word 8 the seconds. Chair 1 passes, which seen from chair 2 is board (1 - 2 + 6) % 6 =
    // 5.
    const std::vector<uint8_t> body = WordBytes({0, 0, 1, 0, 0, cleared, 0, 0, 15});
    view->OnPlayerPass(body.data(), uint32_t(body.size()));
  };
  // Empties the list, so that the sound of the throw is not taken for that of the pass.
  t.TakeSounds();
  pass(0);
  EXPECT_EQ(t.TakeSounds(), Lines{"Snd_Pass"});
  EXPECT_EQ(view->area[0], 3);
  EXPECT_EQ(view->CountCards(3, kCardPlayed), 1);
  EXPECT_TRUE(view->Boards[5]->GetPictureObject() && view->Boards[5]->GetPictureObject()->IsVisible());
  // Clearing frees the table, marked by chair -1, and turns the played card into one that is not
  // shown.
  pass(1);
  EXPECT_EQ(view->area[0], -1);
  EXPECT_EQ(view->CountCards(-1, kCardPlayed), 0);
  EXPECT_EQ(view->CountCards(3, kCardNotShown), 1);
  EXPECT_EQ(State().GetActingChair(), 0);
  EXPECT_EQ(view->Clock->GetValue(), 15);
}

TEST_F(NoticeTest, ARefusalTurnsTheWatchedCardsFaceDown) {
  Make(true);  // watching chair 2 as user 2001
  Deal({Card(3), Card(4)});
  for (CCardHandCtrl* card : view->Cards)
    if (card->state == kCardInHand) card->faceUp = 1;
  const auto answer = [&](int32_t looker, int32_t allow) {
    // Word 4 names the looker and word 5 says whether he may watch. An answer meant for somebody
    // else, like 2999, must leave the own view of the cards as it is.
    const std::vector<uint8_t> r = WordBytes({1003, 31, 7, 2, looker, allow, 0, 0, 0, 0});
    view->OnLookOnPermission(r.data(), uint32_t(r.size()));
  };
  answer(2001, 1);
  answer(2999, 0);  // another looker's refusal
  EXPECT_EQ(view->IsLookOnCardsShown(), 1);
  answer(2001, 0);
  EXPECT_EQ(view->IsLookOnCardsShown(), 0);
  // The two cards stay in the hand and only lose their codes, so the hand keeps its size while
  // nothing can be read from it.
  EXPECT_EQ(view->CountCards(own, kCardInHand), 2);
  EXPECT_EQ(CardOf(Card(3)), nullptr) << "the codes are gone";
  const Lines lines = t.TakeJournal();
  // Three answers give three lines. The check stops the test before the third is read from a
  // shorter list.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "line  <c=2906200>Player2禁止Looker看牌 \r\n");
}

TEST_F(NoticeTest, ShownCardsGoOnTheChairsHandAndTheLookerStopsAsking) {
  Make(true);
  // A code of -1 is a card whose face is not known. The notice below fills in the codes of these
  // three.
  Deal({-1, -1, -1}, 2);
  // Shown beforehand, so that the hidden button at the end is the work of the notice.
  view->AskCardViewButton->Show();
  const std::vector<uint8_t> body = WordBytes({0, 2, 3, Card(9), Card(3), Card(12)});
  view->ShowChairCardsToLookers(body.data(), uint32_t(body.size()));
  EXPECT_EQ(view->IsLookOnCardsShown(), 1);
  EXPECT_NE(CardOf(Card(12)), nullptr);
  EXPECT_FALSE(view->AskCardViewButton->IsVisible());
}

TEST_F(NoticeTest, BadRecordsAreDroppedBeforeAnythingChanges) {
  Make();
  Deal({Card(3), Card(4)}, 3);
  const CardCombination single = ReadPlay({Card(3)});
  std::vector<uint8_t> long_count = Play(3, 4, single);
  // Byte 60 is the low byte of the count. It now claims 65 cards while the body holds one.
  long_count[60] = 65;
  std::vector<uint8_t> huge_count = Play(3, 4, single);
  // Two bytes are set, 232 + 3 x 256 = 1000, so the count no longer fits in one byte.
  huge_count[60] = 0xE8;
  huge_count[61] = 0x03;
  std::vector<uint8_t> bad_code = Play(3, 4, single);
  // Four decks of 54 cards have the codes 0 to 215, so 216 is the first one past the end.
  bad_code[64] = 216;
  std::vector<uint8_t> cut = Play(3, 4, ReadPlay({Card(3)}));
  // One byte short: 67 instead of 68, so the last card's code is not complete although the count
  // is right.
  cut.resize(cut.size() - 1);
  struct Case {
    const char* what;
    std::vector<uint8_t> body;
  };
  const Case plays[] = {
      {"short", WordBytes({0, 0, 0, 3})},
      {"chair -1", Play(-1, 4, single)},
      {"chair 6", Play(6, 4, single)},
      {"chair 255", Play(255, 4, single)},
      {"next chair 6", Play(3, 6, single)},
      {"65 cards", long_count},
      {"1000 cards", huge_count},
      {"a code of 216", bad_code},
      {"codes past the bytes", cut},
  };
  for (const Case& c : plays) {
    SCOPED_TRACE(c.what);
    Throw(c.body);
  }
  // The first has eight words where a pass needs nine. The others have the full length and fail on
  // a chair outside 0 to 5 alone; they also ask for a cleared table.
  const Case passes[] = {
      {"short", WordBytes({0, 0, 3, 0, 4, 1, 0, 0})},
      {"chair -1", WordBytes({0, 0, -1, 0, 4, 1, 0, 0, 15})},
      {"next chair 6", WordBytes({0, 0, 3, 0, 6, 1, 0, 0, 15})},
  };
  for (const Case& c : passes) view->OnPlayerPass(c.body.data(), uint32_t(c.body.size()));
  const Case shown[] = {
      {"short", WordBytes({0, 3})},
      {"chair 255", WordBytes({0, 255, 1, Card(3)})},
      {"65 cards", WordBytes({0, 3, 65, Card(3)})},
      {"codes past the bytes", WordBytes({0, 3, 2, Card(3)})},
  };
  for (const Case& c : shown)
    view->ShowChairCardsToLookers(c.body.data(), uint32_t(c.body.size()));
  for (int32_t chair : {-1, 6, 255}) {
    const std::vector<uint8_t> m = test::GameMessage(19840329, WordBytes({chair}));
    view->OnGameMessage(m.data(), uint32_t(m.size()));
  }
  // A header that promises more body than came.
  CGameClientSession session;
  session.SetGameApp(&t.app());
  std::vector<uint8_t> m = test::GameMessage(19840337, WordBytes({0, 3, 1, Card(3)}));
  // The low byte of the body length in the header. It promises 40 bytes where four words, 16
  // bytes, follow. This one goes through the session, because the length is part of the message
  // and not of the notice's body.
  m[16] = 40;
  session.Dispatch(229500, m.data(), uint32_t(m.size()));

  // One look at the end covers all the records above: the table is free, chair 3 holds its two
  // cards, and no sound or line came out. A failure here does not say which record got through.
  EXPECT_EQ(view->area[0], -1);
  EXPECT_EQ(view->CountCards(3, kCardInHand), 2);
  EXPECT_EQ(view->CountCards(-1, kCardPlayed), 0);
  EXPECT_EQ(view->IsLookOnCardsShown(), 0);
  EXPECT_TRUE(t.TakeSounds().empty());
  EXPECT_TRUE(t.TakeJournal().empty());
}

// ---- the deal ------------------------------------------------------------------------------

TEST_F(NoticeTest, TheDealHeaderNamesTableAndDealOrTheKnockoutRound) {
  Make();
  t.app().SetMatchMode(true);
  t.app().SetMatchRound(0);
  view->ShowRoundHeader();
  Lines lines = t.TakeJournal();
  ASSERT_EQ(lines.size(), 2u);
  // A search from the back that may only start at 0 is a test for the beginning of the line; what
  // follows the prefix is left unchecked.
  EXPECT_EQ(lines[0].rfind("line \r\n<c=16711680><size=16><第7桌,第", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("line \r\n<size=12>【第", 0), 0u) << lines[1];
  t.app().SetMatchRound(2);
  view->ShowRoundHeader();
  // From a knockout round on, a single line with the round replaces the two lines with table and
  // deal.
  EXPECT_EQ(t.TakeJournal(), Lines{"line  <c=255><size=16>淘汰赛第二轮\r\n"});
}

TEST_F(NoticeTest, ResettingTheDealForgetsTheHintsAndStopsTheClock) {
  Make();
  view->StartTurnClock();
  view->Clock->SetValue(10);
  view->HintRecord.type = CT_PAIR;
  view->HintBackup.type = CT_SINGLE;
  view->ResetDeal();
  EXPECT_EQ(view->HintRecord.type, 0u);
  EXPECT_EQ(view->HintBackup.type, 0u);
  EXPECT_EQ(view->ClockAction, 0u);
  // Three seconds pass on purpose: a clock still running would have gone from 10 down to 7.
  t.scene().RunFor(3000);
  EXPECT_EQ(view->Clock->GetValue(), 10);
  for (CCardHandCtrl* card : view->Cards) EXPECT_EQ(card->raised, 0);
}

TEST_F(NoticeTest, TheClockCountsOncePerSecondEvenWhenStartedTwice) {
  Make();
  view->StartTurnClock();
  view->StartTurnClock();
  view->Clock->SetValue(10);
  // The extra 100 ms put the check clear of the third tick. Two timers running side by side would
  // have taken off six and left 4.
  t.scene().RunFor(3100);
  EXPECT_EQ(view->Clock->GetValue(), 7);
  view->StopTurnClock();
  t.scene().RunFor(2000);
  EXPECT_EQ(view->Clock->GetValue(), 7);
  EXPECT_FALSE(view->Clock->IsVisible());
}

TEST_F(NoticeTest, TheGamePanelFadesInInTheCornerAndTheMatchPanelNeedsTheOwnRecord) {
  Make();
  view->ShowGameInfo();
  ASSERT_NE(view->InfoPanel, nullptr);
  EXPECT_TRUE(view->InfoPanel->IsVisible());
  // Visible but still fully transparent: the fade has only begun, and it is complete one second
  // later.
  EXPECT_EQ(view->InfoPanel->GetAlpha(), 0.0);
  RECT r;
  view->GetViewRect(&r);
  EXPECT_EQ(view->InfoPanel->GetLeft(), r.left + 10);
  EXPECT_EQ(view->InfoPanel->GetTop(), r.top + 10);
  t.scene().RunFor(1000);
  EXPECT_EQ(view->InfoPanel->GetAlpha(), 1.0);

  // Without the own user record the match panel draws nothing.
  CEngineObject* panel = view->InfoPanel;
  // Hidden first, so that a match panel drawn in spite of the missing record would show up as
  // visible again.
  panel->Hide();
  // The id 4242 belongs to nobody at the table, so looking up the own record finds nothing.
  t.app().SetOwnUser(4242, own);
  view->ShowMatchInfo();
  EXPECT_FALSE(panel->IsVisible());
}

// ---- the fuzz seeds ------------------------------------------------------------------------

// One good body of each notice the framework view answers, with the fuzz
// target's setup byte (bit 1 a game runs, bit 3 a play on the table, bit 4
// the own turn).  Written when TAVREL_WRITE_CORPUS names a folder; otherwise
// checked against the stored ones.  Layout: [id][setup bits][body].
TEST(FrameworkNoticeCorpus, FuzzSeedsAreGoodBodies) {
  const auto bytes = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };
  // A single card from chair 3 with chair 2 next and 20 seconds: sixteen header words, then the
  // one code that word 15 counts.
  std::vector<int32_t> play{0, 0, 0, 3, 0, 2, 0, 20, 0, 0, 0, 0, 1, 1, 0, 1, Card(9)};
  const std::vector<std::pair<uint32_t, std::string>> notices = {
      {201160, bytes(WordBytes({0, 0, 0, 3}))},
      {211240, bytes(WordBytes({1005}))},
      {229550, bytes(WordBytes({1001}))},
      {229570, bytes(WordBytes({1003, 31, 7, 2, 1001, 0, 0, 0, 0, 0}))},
      {229580, bytes(WordBytes({0, 3, 2, Card(9), Card(3)}))},
      {223100, bytes(WordBytes({0, 0, 3, 0, 2, 1, 0, 0, 15}))},
      {221170, bytes(WordBytes(play))},
      {229500, bytes(test::GameMessage(19840324, WordBytes({4})))},
      {221165, bytes(WordBytes({0, 3}))},
      {221168, ""},
      {211300, ""},
  };
  std::vector<std::pair<std::string, std::string>> seeds;
  for (const auto& [id, body] : notices) {
    std::string seed;
    // The id goes in as four bytes, lowest first: 211300 is hex 33964 and becomes 64 39 03 00.
    for (int i = 0; i < 4; ++i) seed += char(id >> (8 * i));
    // Hex 1A is 2 + 8 + 16, which sets bits 1, 3 and 4. A notice with an empty body thus gives a
    // seed of five bytes.
    seed += char(0x1A);
    seeds.emplace_back(std::to_string(id), seed + body);
  }
  // Writing does not replace the check: the comparison below still runs against the stored seeds,
  // which match at once only if they were up to date or have just been overwritten.
  if (const char* write_to = std::getenv("TAVREL_WRITE_CORPUS"))
    for (const auto& [name, seed] : seeds) test::write_text(std::string(write_to) + "/" + name, seed);
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  // Needed even when seeds are written. It stops the test before a string is built from a null
  // pointer.
  ASSERT_NE(source, nullptr);
  for (const auto& [name, seed] : seeds)
    EXPECT_EQ(test::read_text(std::string(source) + "/fuzz/corpus/framework_notice/" + name), seed)
        << name;
}

}  // namespace card_table_view_notices_test
