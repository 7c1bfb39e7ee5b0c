// The game's notification handler: which view operation each id reaches and
// with what, what it writes into the table state first, and the bodies it
// refuses before anything changes.
#include "table/game/game_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "table/game/game_view.h"
#include "table/game/play_notice.h"
#include "tests/support/table_fixture.h"

namespace game_session_test {

using Bytes = std::vector<uint8_t>;
using Calls = std::vector<std::string>;

// `size` zero bytes with the given words set (as much of each as fits).
Bytes Body(size_t size, std::initializer_list<std::pair<size_t, int32_t>> words = {}) {
  // Words are four bytes each, so index 3 fills bytes 12 to 15. An index has to start inside the
  // body, because `size - 4 * index` is unsigned and would wrap past it.
  Bytes b(size, 0);
  // The copy is cut at the end of the body: `Body(1, {{0, 1}})` stores a single byte of the four.
  for (const auto& [index, value] : words)
    std::memcpy(b.data() + 4 * index, &value, std::min<size_t>(4, size - 4 * index));
  return b;
}

// The view operations the session calls, recorded instead of run.
class SessionView : public CGameView {
 public:
  // Tests compare these texts, and several differ from the method that records them:
  // ShowRoundHeader appears as "OnRoundStart", ResetDeal as "ResetTable".
  Calls calls;
  // Copies of the last notices, kept so that a test can look at their words after Dispatch has
  // returned.
  PlayNotice play{};
  PassNotice pass{};

  void OnGameStarted(int32_t chair) override { Add("OnGameStarted", chair); }
  // The word is unsigned, so it is widened instead of being printed as a negative number.
  void OnPlayerOffline(uint32_t word) override { Add("OnPlayerOffline", int64_t(word)); }
  void ShowRoundHeader() override { calls.push_back("OnRoundStart"); }
  void ResetDeal() override { calls.push_back("ResetTable"); }
  void RefreshSeatedBoards() override { calls.push_back("RefreshSeatedBoards"); }
  // Here and in the other overrides that take a byte pointer only the length is recorded, so the
  // expected number is the size of the body handed on, not proof of its contents.
  void OnBidFinished(const uint8_t*, uint32_t length) override { Add("OnBidEnd", length); }
  void OnPlayNotice(const PlayNotice& p) override {
    play = p;
    Add("OnPlayerThrow", p.Chair());
  }
  void OnPassNotice(const PassNotice& p) override {
    pass = p;
    Add("OnPlayerPass", p.Chair());
  }
  void OnGameMessage(const uint8_t*, uint32_t length) override { Add("OnGameMessage", length); }
  void ShowFinishOrder() override { calls.push_back("ShowFinishOrder"); }
  void OnStandoff() override { calls.push_back("OnStandoff"); }
  void EnterRobotMode() override { calls.push_back("EnterRobotMode"); }
  void OnStartButton() override { calls.push_back("OnStartButton"); }
  void OnBuyThree(const uint8_t*, uint32_t length) override { Add("OnBuyThree", length); }
  void OnDeclare(const uint8_t*, uint32_t length) override { Add("OnDeclare", length); }
  void OnRevolution(const uint8_t*, uint32_t length) override { Add("OnRevolution", length); }
  void OnClaimLead(const uint8_t*, uint32_t length) override { Add("OnClaimLead", length); }
  void OnBurn(const uint8_t*, uint32_t length) override { Add("OnBurn", length); }
  void OnBurnAsk(const uint8_t*, uint32_t length) override { Add("OnBurnAsk", length); }
  void ShowChatAtBoard(const uint8_t*, uint32_t length) override { Add("ShowChatAtBoard", length); }

 private:
  // int64_t holds both signed chairs and unsigned lengths without changing their value.
  void Add(const char* name, int64_t value) {
    calls.push_back(std::string(name) + " " + std::to_string(value));
  }
};

struct SessionTest : ::testing::Test {
  test::TableFixture t;
  SessionView* view = nullptr;

  // The table is seated before the view is made, and whatever either step recorded or journalled
  // is dropped last, so each test sees only the effects of its own notices.
  void SetUp() override {
    t.app().SeatTable(2);
    view = t.MakeView<SessionView>();
    view->calls.clear();
    t.TakeJournal();
  }
  CGameTableState& state() { return t.app().GetGameTableState(); }
  // The cast yields null for any other handler type, so the fixture must have installed a
  // CGameSession before this is used.
  CGameSession& session() { return *dynamic_cast<CGameSession*>(t.app().GetNotifyHandler()); }
  // Only the recorded calls are cleared between runs. Table state and the journal carry over,
  // which lets a test send several notices in a row. An empty body goes in as a null pointer with
  // length 0.
  Calls Run(uint32_t id, const Bytes& body) {
    view->calls.clear();
    session().Dispatch(id, body.empty() ? nullptr : body.data(), uint32_t(body.size()));
    return view->calls;
  }
};

// An empty `calls` means that no view operation is reached, either because the body is refused or
// because the notice acts elsewhere, as when a player leaves.
struct RouteCase {
  const char* name;
  uint32_t id;
  Bytes body;
  Calls calls;
};

// Row order matters: the first row of each id also becomes its fuzz seed, so the accepted body
// comes before the refused ones.
std::vector<RouteCase> RouteCases() {
  // Most refused rows sit one step outside a limit: one byte short, chair 6 where 5 is the last,
  // card 216 where 215 is the last, or next chair -2 where -1 is allowed. In word 6 of a play, 605
  // names chair 5 and passes, while 705 names chair 6 and is refused.
  return {
      {"ready", 201160, Body(16, {{3, 4}}), {"OnGameStarted 4"}},
      {"ready, short", 201160, Body(15), {}},
      {"round start", 211040, Body(356), {"OnRoundStart"}},
      {"round start, short", 211040, Body(355), {}},
      {"round over", 211080, Body(1800), {"ShowFinishOrder"}},
      {"standoff", 211080, Body(1800, {{446, 1}}), {"OnStandoff"}},
      {"round over, short", 211080, Body(1799), {}},
      {"table record", 211160, Body(9832), {"ResetTable", "RefreshSeatedBoards"}},
      {"table record, short", 211160, Body(9831), {}},
      {"offline", 211240, Body(4, {{0, 1003}}), {"OnPlayerOffline 1003"}},
      {"bid result", 221168, Body(20, {{0, 5}}), {"OnBidEnd 20"}},
      {"bid result, bad chair", 221168, Body(20, {{0, 6}}), {}},
      {"bid result, short", 221168, Body(16), {}},
      {"play", 221170, Body(320, {{3, 1}, {5, 2}}), {"OnPlayerThrow 1"}},
      {"play, head only", 221170, Body(64, {{3, 1}, {5, -1}}), {"OnPlayerThrow 1"}},
      {"play, longer than its record", 221170, Body(400, {{3, 1}}), {"OnPlayerThrow 1"}},
      {"play, short", 221170, Body(63), {}},
      {"play, bad chair", 221170, Body(64, {{3, 6}}), {}},
      {"play, bad next chair", 221170, Body(64, {{3, 1}, {5, -2}}), {}},
      {"play, 65 cards", 221170, Body(64, {{3, 1}, {15, 65}}), {}},
      {"play, bad card", 221170, Body(68, {{3, 1}, {16, 216}}), {}},
      {"play, 憋三 of chair 6", 221170, Body(64, {{3, 1}, {6, 705}}), {}},
      {"play, 烧牌失败 of chair 6", 221170, Body(64, {{3, 1}, {6, 7001}}), {}},
      {"play, 憋三 of chair 5", 221170, Body(64, {{3, 1}, {6, 605}}), {"OnPlayerThrow 1"}},
      {"pass", 223100, Body(56, {{2, 3}, {4, 4}}), {"OnPlayerPass 3"}},
      {"pass, bad chair", 223100, Body(56, {{2, -1}}), {}},
      {"pass, short", 223100, Body(52), {}},
      {"game message", 229500, Body(24, {{2, 19840344}, {4, 4}}), {"OnGameMessage 24"}},
      {"robot mode", 229522, Body(1, {{0, 1}}), {"EnterRobotMode"}},
      {"robot mode off", 229522, Body(4), {}},
      {"robot mode, empty", 229522, {}, {}},
      {"robot start, not engaged", 229523, {}, {}},
      {"robot close, not engaged", 229527, {}, {}},
      {"buy three", 19840340, Body(144), {"OnBuyThree 144"}},
      {"buy three, short", 19840340, Body(140), {}},
      {"declare", 19840344, Body(20), {"OnDeclare 20"}},
      {"revolution", 19840345, Body(28), {"OnRevolution 28"}},
      {"claim lead", 19840346, Body(24), {"OnClaimLead 24"}},
      {"burn", 19840347, Body(56), {"OnBurn 56"}},
      {"burn, short", 19840347, Body(52), {}},
      {"burn ask", 19840348, Body(28), {"OnBurnAsk 28"}},
      {"chat", 211200, Body(12), {"ShowChatAtBoard 12"}},
      {"an id of the card-table session", 221165, Body(8), {}},
      {"a player left", 211000, Body(28, {{1, 3}}), {}},
      {"a table snapshot", 211028, Body(64 + 356, {{16 + 19, 3}}), {"OnRoundStart"}},
  };
}

TEST_F(SessionTest, EveryIdReachesItsOperationAndShortBodiesNothing) {
  // All rows run through one session, so a row must not depend on a fresh table. EXPECT carries on
  // after a mismatch, and the name tells which row failed.
  for (const RouteCase& c : RouteCases()) EXPECT_EQ(Run(c.id, c.body), c.calls) << c.name;
}

TEST_F(SessionTest, APlayNoticeFillsWhatTheBodyLeavesWithMinusOne) {
  Run(221170, Body(64, {{3, 1}, {15, 0}}));
  // The 64-byte body ends after word 15, just before the first card, so all 64 card entries have
  // to come from the fill.
  for (int i = 0; i < 64; ++i) ASSERT_EQ(view->play.Cards()[i], -1) << i;
  EXPECT_EQ(view->play.words[12], 0);

  Bytes body = Body(400, {{3, 2}, {15, 2}, {16, 7}, {17, 8}});
  // The record is 16 head words and 64 cards, 320 bytes in all. The bytes behind it get a value
  // unlike the zeros inside it, and the play must still be taken.
  for (size_t i = 320; i < body.size(); ++i) body[i] = 0xFF;
  Run(221170, body);
  EXPECT_EQ(view->play.Cards()[0], 7);
  EXPECT_EQ(view->play.Cards()[1], 8);
  // The count in word 15 is 2, yet card 2 stays 0: the fill depends on where the body ends, not on
  // the count.
  EXPECT_EQ(view->play.Cards()[2], 0) << "the body's own zeros count";
}

TEST_F(SessionTest, TheRoundStartLoadsTheStartBlockFirst) {
  // Chair 3 is marked ready beforehand so that the check below can see the round start clear it.
  state().SetChairReady(3);
  Bytes block = Body(356, {{8, 7}, {15, 0x11}});
  ASSERT_EQ(Run(211040, block), Calls{"OnRoundStart"});
  EXPECT_TRUE(t.app().IsGamePlaying());
  EXPECT_EQ(state().GetGameNumber(), 7);
  EXPECT_EQ(state().GetPhaseFlags(), 0x11);
  EXPECT_EQ(state().IsChairReady(3), 0);

  // A block naming a card that does not exist changes nothing.
  const int cards = int(offsetof(TableStartBlock, cards) / 4);
  // Each bad block carries game number 9, so finding 7 afterwards shows that the cards are checked
  // before any of the block is stored.
  for (int32_t bad : {216, -2, 875966513}) {
    ASSERT_EQ(Run(211040, Body(356, {{8, 9}, {cards + 3, bad}})), Calls{}) << bad;
    EXPECT_EQ(state().GetGameNumber(), 7);
  }
}

TEST_F(SessionTest, TheBidResultWritesTheRecordBeforeTheView) {
  // Starting from 0x11 makes the 0x101 below a visible effect of the notice.
  state().SetPhaseFlags(0x11);
  Run(221168, Body(20, {{0, 4}, {1, 3}, {2, 100}, {3, 101}, {4, 102}}));
  EXPECT_EQ(state().GetPhaseFlags(), 0x101);
  // The chair in word 0 lands in two places, record word 13 and the acting chair, and both must
  // agree.
  EXPECT_EQ(state().GetRecordWord13(), 4);
  EXPECT_EQ(state().GetActingChair(), 4);
  EXPECT_EQ(state().GetBidScore(), 3);
  const TableStartBlock& start = state().GetTableRecord()->start;
  EXPECT_EQ(start.setAsideCards[0], 100);
  EXPECT_EQ(start.setAsideCards[2], 102);
}

TEST_F(SessionTest, ATableRecordReplacesTheWholeCopyAfterTheReset) {
  // Word 2457 is the last of the 9832 bytes, so a copy that stopped early would fail the
  // comparison.
  Bytes record = Body(9832, {{8, 12}, {2457, 77}});
  Run(211160, record);
  EXPECT_EQ(std::memcmp(state().GetTableRecord(), record.data(), record.size()), 0);
}

TEST_F(SessionTest, AStandoffAppliesNoResult) {
  Bytes over = Body(1800, {{446, 1}});
  const int32_t bouts = t.app().GetSeatUser(0)->bouts;
  // Non-zero flags are set first, since the zero expected below would otherwise prove nothing.
  state().SetPhaseFlags(0x101);
  Run(211080, over);
  EXPECT_EQ(t.app().GetSeatUser(0)->bouts, bouts);
  EXPECT_EQ(state().GetPhaseFlags(), 0);
  EXPECT_FALSE(t.app().IsGamePlaying());

  // Clearing the low byte turns word 446 from 1 to 0, so the same body is now an ordinary result
  // and the bout is counted.
  over[446 * 4] = 0;
  Run(211080, over);
  EXPECT_EQ(t.app().GetSeatUser(0)->bouts, bouts + 1);
}

TEST_F(SessionTest, RobotStartPressesStartOnlyForAnEngagedPlayer) {
  // The flag is set directly because this view only records EnterRobotMode and engages nothing. It
  // stays set for the second run, so only the looker flag differs there.
  view->AutoPlayEngaged = 1;
  EXPECT_EQ(Run(229523, {}), Calls{"OnStartButton"});
  t.app().GetCommandLine().looker = 1;
  EXPECT_EQ(Run(229523, {}), Calls{}) << "an onlooker";
}

TEST_F(SessionTest, APlayerWhoLeavesEndsTheGameWithTheDeductions) {
  // Word 1 is the chair and a non-zero word 2 selects the forced-exit text. Word 6 supplies the 两
  // amount and word 5 the 分 amount, both shown without their sign: -500 and -30 become 500 and 30.
  Run(211000, Body(28, {{1, 3}, {2, 1}, {5, -30}, {6, -500}}));
  EXPECT_EQ(t.app().HasPlayerLeft(), 1);
  // The base's step first: the wait text goes and the connection closes.
  EXPECT_EQ(t.TakeJournal(),
            (std::vector<std::string>{
                "wait hide ", "disconnect",
                "quit Player3 已经强行退出，游戏结束。(扣除500两,30分)|10|48|wzf抱歉"}));
}

TEST_F(SessionTest, APlayerWhoLeavesFreelyAndBadLeaveNotices) {
  // With word 2 at zero the text is the plain departure and has no deduction part.
  Run(211000, Body(28, {{1, 0}}));
  EXPECT_EQ(t.TakeJournal(),
            (std::vector<std::string>{"wait hide ", "disconnect",
                                      "quit Player0 已经离开，游戏结束。|10|48|wzf抱歉"}));
  // The most negative change still shows as an amount.
  Run(211000, Body(28, {{1, 1}, {2, 1}, {5, INT32_MIN}, {6, 0}}));
  // The size of INT32_MIN is 2147483648, one more than int32_t can hold, so the amount has to be
  // worked out in a wider or unsigned type.
  EXPECT_EQ(t.TakeJournal(),
            (std::vector<std::string>{
                "wait hide ", "disconnect",
                "quit Player1 已经强行退出，游戏结束。(扣除0两,2147483648分)|10|48|wzf抱歉"}));
  // One body is shorter than the 28-byte minimum and two name chairs outside 0 to 5. The empty
  // journal shows that they are refused before the base's step, so the connection stays open.
  for (const Bytes& bad : {Body(24, {{1, 1}}), Body(28, {{1, 6}}), Body(28, {{1, -1}})}) {
    Run(211000, bad);
    EXPECT_TRUE(t.TakeJournal().empty());
  }
}

TEST_F(SessionTest, ASnapshotStartsTheRoundFromTheBlockBehindItsSeats) {
  // A 64-byte head naming no seat entries, then the start block.
  Bytes snapshot = Body(64 + 356, {{16 + 8, 9}});
  // The head takes 16 words, so word 16 + 8 is word 8 of the start block, the game number.
  EXPECT_EQ(Run(211028, snapshot), Calls{"OnRoundStart"});
  EXPECT_EQ(state().GetGameNumber(), 9);
  EXPECT_EQ(Run(211028, Body(64 + 355)), Calls{}) << "a start block cut short";
}

TEST_F(SessionTest, TheLeastLengthsAreTheTablesOwn) {
  EXPECT_EQ(CGameSession::MinimumBodyLength(221170), 64);
  EXPECT_EQ(CGameSession::MinimumBodyLength(211000), 28);
  // An id that the game session has no length for itself gets the base session's answer, and an id
  // unknown to both gives -1.
  EXPECT_EQ(CGameSession::MinimumBodyLength(221165), CGameClientSession::MinimumBodyLength(221165));
  EXPECT_EQ(CGameSession::MinimumBodyLength(1), -1);
}

// The fuzz seeds: the first body of each of the session's ids above (the
// good one), with setup 0.  Written when TAVREL_WRITE_CORPUS names a folder; otherwise
// checked against the stored ones.  Layout: [id][setup bits][body].
TEST(TableNoticeCorpus, FuzzSeedsAreTheRoutesBodies) {
  std::vector<std::pair<std::string, std::string>> seeds;
  std::set<uint32_t> seen;
  for (const RouteCase& c : RouteCases()) {
    // insert reports false for an id already seen, so later rows of the same id are passed over.
    // 221165 is left out because it belongs to the card-table session.
    if (c.id == 221165 || !seen.insert(c.id).second) continue;
    std::string seed;
    // The id is stored low byte first: 201160 is 0x311C8 and becomes C8 11 03 00. With the setup
    // byte, a notice without a body makes a five-byte seed.
    for (int i = 0; i < 4; ++i) seed += char(c.id >> (8 * i));
    seed += '\0';
    seed.append(c.body.begin(), c.body.end());
    seeds.emplace_back(std::to_string(c.id), seed);
  }
  // A new id in the table changes this count and needs a stored seed of its own. The assertion
  // stops the test before a wrong set is written.
  ASSERT_EQ(seeds.size(), 21u);
  // Writing does not end the test: the comparison with the stored seeds below still runs.
  if (const char* write_to = std::getenv("TAVREL_WRITE_CORPUS")) {
    for (const auto& [name, bytes] : seeds)
      test::write_text(std::string(write_to) + "/" + name, bytes);
  }
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  // This has to stop the test, because a std::string must not be built from a null pointer.
  ASSERT_NE(source, nullptr);
  for (const auto& [name, bytes] : seeds)
    EXPECT_EQ(test::read_text(std::string(source) + "/fuzz/corpus/table_notice/" + name), bytes)
        << name;
}

}  // namespace game_session_test
