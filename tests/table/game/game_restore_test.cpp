// The table rebuilt from a record of a running game: cards from their
// entries, the phase's turn and choices in their priority, the boards'
// marks; and where the turn clock stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/image_object.h"
#include "engine/widgets/number_control.h"
#include "table/game/card_sprite.h"
#include "table/game/game_view.h"
#include "tests/support/table_fixture.h"
#include "tests/table/game/card_look.h"

namespace game_restore_test {

using Calls = std::vector<std::string>;

// The view with the other topics' operations the restore calls recorded.
class RestoreView : public CGameView {
 public:
  // Holds the calls in the order they came. Make and Restore both empty it, so a comparison sees
  // only what one restore did.
  Calls calls;

  // Only the id is logged, so a test can tell which message was sent but not what it carried.
  uint32_t SendGameMessage(uint32_t id, uint32_t, const void*, int32_t) override {
    Add("SendGameMessage", id);
    return 0;
  }
  void ShowBidButtons(int32_t show) override { Add("ShowBidButtons", show); }
  void SendBuyThree() override { calls.push_back("SendBuyThree"); }
  void SendBuyThreeDone() override { calls.push_back("SendBuyThreeDone"); }
  void ShowDeclareBoard(int32_t show) override { Add("ShowDeclareBoard", show); }
  void ShowRevolutionBoard(int32_t show) override { Add("ShowRevolutionBoard", show); }
  void ShowClaimLeadBoard(int32_t show) override { Add("ShowClaimLeadBoard", show); }
  // Answers true without making a request, so the caller goes on as after a tribute that was sent.
  bool SendTribute(int32_t kind) override {
    Add("SendTribute", kind);
    return true;
  }
  void ShowReturnTributeBoard(int32_t show, int32_t kind, int32_t count) override {
    calls.push_back("ShowReturnTributeBoard " + std::to_string(show) + " " +
                    std::to_string(kind) + " " + std::to_string(count));
  }
  void ShowReturnButton(int32_t show) override { Add("ShowReturnButton", show); }
  void ShowBurnButtons(int32_t show) override { Add("ShowBurnButtons", show); }
  // Logged under the name UpdateTurnPrompt, which is what the expected lists must spell.
  void ShowPlayButtons() override { calls.push_back("UpdateTurnPrompt"); }

 private:
  // The 64-bit value takes both the unsigned message id and the signed arguments without changing
  // either.
  void Add(const char* name, int64_t value) {
    calls.push_back(std::string(name) + " " + std::to_string(value));
  }
};

// The own chair is not 0 while its seat is, so code that mixes up chairs and seats fails here.
constexpr int kOwn = 2;

// Each test calls Make, fills in the record by hand and then calls Restore. Nothing is set up
// before Make, so using t(), record() or view earlier would go through a null pointer.
struct RestoreTest : ::testing::Test {
  std::unique_ptr<test::TableFixture> fixture;
  // Obtained from the fixture and replaced with it by each Make. Do not keep a copy of it, or of a
  // sprite or board reached through it, across a Make.
  RestoreView* view = nullptr;

  test::TableFixture& t() { return *fixture; }
  // Builds a fresh table: the old fixture is destroyed before the new one exists, and the player
  // is seated before the view is made. The times differ from each other so that the seconds on the
  // clock show which one was used: with 5 seconds spent, 20 leaves 15, 12 leaves 7, 13 leaves 8,
  // 14 leaves 9 and 11 leaves 6.
  void Make(bool looker = false) {
    view = nullptr;
    fixture.reset();
    fixture = std::make_unique<test::TableFixture>();
    t().app().SeatTable(kOwn, looker);
    view = t().MakeView<RestoreView>();
    TableRecord& r = record();
    InitTableRecord(&r);
    r.start.operateTime = 20;
    r.start.value15[0] = 12;  // declaration and burn
    r.start.value15[1] = 13;  // return of tribute
    r.start.value15[2] = 14;  // buy-three and tribute
    r.start.value10 = 11;     // revolution and claim lead
    r.start.turnUsedSeconds = 5;
    // -1 means there is no play to answer. A test that wants one sets the chair itself.
    r.state.lastPlayChair = -1;
    // Drops what the setup itself logged, so that neither the calls nor the journal begin with it.
    view->calls.clear();
    t().TakeJournal();
  }
  // Refers into the current fixture's table state, so the reference ends with the next Make.
  TableRecord& record() { return *t().app().GetGameTableState().GetTableRecord(); }
  CGameTableState& state() { return t().app().GetGameTableState(); }
  // Runs one restore and returns a copy of its calls. Changes made to the record afterwards are
  // not seen until something reads it again.
  Calls Restore() {
    view->calls.clear();
    view->RestoreGameState();
    return view->calls;
  }
  // A clock that is not to be seen is moved to (-1000, -1000) rather than hidden, so its place is
  // what tells.
  bool ClockParked() { return view->Clock->GetX() == -1000 && view->Clock->GetY() == -1000; }
  // Where and what each board shows of its hand's count.
  std::vector<double> RestCounts() {
    std::vector<double> out;
    for (int chair = 0; chair < 6; ++chair) {
      // A board may have no count control and then adds nothing. Since each control adds four
      // numbers, one that appears or goes missing changes the length and fails the comparison too.
      CNumberControl* n = view->GameBoardOfChair(chair)->GetRestCards();
      if (n)
        out.insert(out.end(), {n->GetX(), n->GetY(), double(n->IsVisible()), double(n->GetValue())});
    }
    return out;
  }
};

// When a phase word holds several phase bits, one of them wins. 0x10011 has both the bidding bit
// 0x10 and the buy-three bit 0x10000 and must show only the bid buttons; 0x140001 has declaration
// 0x100000 and revolution 0x40000 and must ask for the declaration.
TEST_F(RestoreTest, ThePhaseDecidesTheTurnAndTheChoices) {
  struct Case {
    const char* name;
    int32_t phase;
    int32_t acting;
    Calls calls;       // after the presence message
    int32_t turn;      // the chair whose clock runs, -1 none
    // The phase's time less the 5 seconds spent. It is not checked when turn is -1.
    int32_t seconds;
  };
  const Case cases[] = {
      {"bidding", 0x11, 3, {"ShowBidButtons 1"}, 3, 15},
      {"bidding before buy-three", 0x10011, 3, {"ShowBidButtons 1"}, 3, 15},
      {"buy-three, own turn", 0x10001, kOwn, {"SendBuyThree"}, kOwn, 9},
      {"buy-three, another's", 0x10001, 4, {}, 4, 9},
      {"buy-three shown", 0x20001, kOwn, {"SendBuyThreeDone"}, -1, 0},
      {"declaration", 0x100001, 4, {"ShowDeclareBoard 1"}, kOwn, 7},
      {"declaration before revolution", 0x140001, 4, {"ShowDeclareBoard 1"}, kOwn, 7},
      {"revolution, own turn", 0x40001, kOwn, {"ShowRevolutionBoard 1"}, kOwn, 6},
      {"revolution, another's", 0x40001, 4, {}, -1, 0},
      {"claim lead, own turn", 0x80001, kOwn, {"ShowClaimLeadBoard 1"}, kOwn, 6},
      {"claim lead, another's", 0x80001, 1, {}, 1, 6},
      {"tribute", 0x200001, kOwn, {"SendTribute 4"}, kOwn, 9},
      {"return, own turn", 0x400001, kOwn,
       {"ShowReturnTributeBoard 1 7 2", "ShowReturnButton 1"}, kOwn, 8},
      {"return, another's", 0x400001, 0, {}, 0, 8},
      {"burn", 0x800001, 3, {"ShowBurnButtons 1"}, 3, 7},
      {"play", 0x101, 3, {"UpdateTurnPrompt"}, 3, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new table for each case, since choices and turns left by the last one could make the next
    // pass or fail wrongly.
    Make();
    record().start.statusBits = c.phase;
    record().start.currentChair = c.acting;
    // These are set for every phase, though only the tribute cases expect them back: 4 in
    // "SendTribute 4", and 7 and 2 in "ShowReturnTributeBoard 1 7 2".
    record().state.gameValues[0] = 4;   // tribute kind
    record().state.gameValues[1] = 7;   // return kind
    record().state.gameWords[14] = 2;   // cards to return
    record().state.answerMark[kOwn] = 1;
    // The presence message comes first in each of these restores, before the phase's own calls,
    // and the comparison is on order as well as content.
    Calls expected{"SendGameMessage 19840325"};
    expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    EXPECT_EQ(Restore(), expected);
    // The turn may differ from the record's acting chair: in the declaration cases chair 4 acts,
    // yet the clock goes to the own chair. Where no turn is given the acting chair stays the
    // recorded one.
    if (c.turn >= 0) {
      EXPECT_EQ(state().GetActingChair(), c.turn);
      EXPECT_EQ(view->Clock->GetValue(), c.seconds);
    } else {
      EXPECT_EQ(state().GetActingChair(), c.acting) << "no turn given";
    }
  }
}

TEST_F(RestoreTest, TheDeclarationChoiceIsOnlyForTheOwnUndeclaredChair) {
  Make();
  record().start.statusBits = 0x100001;
  // A chair that has already declared gets its mark back instead of the question, so the presence
  // message is the only call.
  record().state.bonusKind[kOwn] = 1;
  EXPECT_EQ(Restore(), Calls{"SendGameMessage 19840325"});
  EXPECT_TRUE(view->GameBoardOfChair(kOwn)->xuanMark->IsVisible());

  // Made anew so the declaration set above is gone, and the empty list is due to the onlooker's
  // seat alone.
  Make(/*looker=*/true);
  record().start.statusBits = 0x100001;
  EXPECT_EQ(Restore(), Calls{}) << "an onlooker sends and chooses nothing";
}

// All of three conditions are needed: the own chair leads, it is its turn, and no play lies on the
// table. Each of the last three cases breaks just one of them.
TEST_F(RestoreTest, AnOwnLeadInPlayMustLeadOnlyOnAFreeTable) {
  struct Case {
    const char* name;
    int32_t leader, acting, last_play;
    int32_t must_lead;
  } cases[] = {
      {"own lead, own turn, free table", kOwn, kOwn, -1, 1},
      {"own lead, own turn, a play to answer: no 让", kOwn, kOwn, 4, 0},
      {"another's lead", 3, kOwn, -1, 0},
      {"another's turn", kOwn, 3, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make();
    record().start.statusBits = 0x101;
    record().start.currentChair = c.acting;
    record().state.chairValue = c.leader;
    record().state.lastPlayChair = c.last_play;
    record().state.decided = 1;
    // Starts at 1 so that the cases expecting 0 prove the restore clears it, rather than leaves it
    // alone.
    view->MustLead = 1;
    Restore();
    EXPECT_EQ(view->MustLead, c.must_lead);
    // Holds in all four cases, whoever leads or acts.
    EXPECT_EQ(view->PlayOpened, 1);
    EXPECT_EQ(view->ScrambleStarted, 1);
  }
}

// Taking INT32_MIN from the bidding time of 20 gives 2147483668, which is 21 more than an int32_t
// holds. The difference has to be worked out in a wider type and then cut to INT32_MAX.
TEST_F(RestoreTest, ASpentTimeBeyondTheWordsRangeIsHeldToIt) {
  Make();
  record().start.statusBits = 0x11;
  record().start.currentChair = 3;
  record().start.turnUsedSeconds = INT32_MIN;
  Restore();
  EXPECT_EQ(record().chairs[3].turnSeconds, INT32_MAX);
}

// SetTurn looks at the phase each time it is called, so the test rewrites statusBits between calls
// without restoring again. In the revolution phase the clock is parked for another chair and comes
// back for the own one; in play it stands for another chair as well.
TEST_F(RestoreTest, TheClockIsParkedWhileBuyThreeShows) {
  Make();
  record().start.statusBits = 0x20001;
  record().start.currentChair = 4;
  Restore();
  view->SetTurn(4, 10);
  EXPECT_TRUE(ClockParked());
  record().start.statusBits = 0x40001;
  view->SetTurn(4, 10);
  EXPECT_TRUE(ClockParked()) << "another chair's revolution question";
  view->SetTurn(kOwn, 10);
  EXPECT_FALSE(ClockParked());
  record().start.statusBits = 0x101;
  view->SetTurn(4, 10);
  EXPECT_FALSE(ClockParked());
  // SetTurn also stores the seconds in the chair's own entry, not only on the clock.
  EXPECT_EQ(record().chairs[4].turnSeconds, 10);
}

TEST_F(RestoreTest, CardsComeFromTheirEntriesAndBadEntriesStayReset) {
  Make();
  // The restore hands this value on to exitRequestsSent, checked below.
  record().chairs[kOwn].privateValue = 1;
  // Entry i of the record describes sprite i, so the index used here is the one to look up on the
  // view afterwards.
  auto entry = [&](int i, int32_t code, int32_t where, int32_t chair, int32_t pos, int32_t n) {
    CardEntry& e = record().state.cards[i];
    e.code = code;
    e.where = where;
    e.chair = chair;
    e.position = pos;
    e.playCount = n;
  };
  entry(0, 40, kCardInHand, kOwn, 0, 2);
  // A code of -1 is a card whose face is not known, so it has an owner and a seat but lies face
  // down.
  entry(1, -1, kCardInHand, 3, 1, 2);
  entry(2, 7, kCardPlayed, 3, 0, 1);
  entry(3, 8, kCardInHand, 7, 0, 1);    // no chair
  entry(4, 216, kCardInHand, 1, 0, 1);  // no card
  entry(5, 9, 5, 1, 0, 1);              // no display state
  entry(6, 10, kCardInHand, 1, 49, 1);  // past a hand
  Restore();
  EXPECT_EQ(t().app().GetGameTableState().exitRequestsSent, 1);
  const CCardSprite* own = view->Sprite(0);
  EXPECT_EQ(own->code, 40);
  EXPECT_EQ(own->ownerChair, kOwn);
  EXPECT_EQ(own->seat, 0);
  EXPECT_EQ(own->faceUp, 1);
  EXPECT_EQ(view->Sprite(1)->faceUp, 0);
  EXPECT_EQ(view->Sprite(1)->seat, view->SeatOfChair(3));
  EXPECT_EQ(view->Sprite(2)->state, kCardPlayed);
  EXPECT_EQ(view->Sprite(2)->code, 7) << "each entry's own code";
  // Each of these entries has a single bad field, with the rest in range. The entry is passed over
  // whole: no value is clamped, and no owner or state is taken from its good fields.
  for (int i = 3; i <= 6; ++i) {
    EXPECT_EQ(view->Sprite(i)->ownerChair, -1) << i;
    EXPECT_EQ(view->Sprite(i)->state, kCardNotShown) << i << ": as a reset leaves it";
  }
}

// What the table holds of a card and how it looks.
std::vector<double> CardState(CCardSprite* card) {
  // Everything is turned into double so that fields and looks fit in one vector and one comparison
  // covers them.
  std::vector<double> out{double(card->state),    double(card->ownerChair), double(card->seat),
                          double(card->rowIndex), double(card->rowCount),   double(card->code),
                          double(card->faceUp),   double(card->x),          double(card->y)};
  const std::vector<double> look = test::LookOf(card);
  out.insert(out.end(), look.begin(), look.end());
  return out;
}

// Compares the restore with the longer way to the same table. The cards are first left in a bad
// state, then restored and noted down; after that everything is laid out and drawn again, and no
// card may change. A restore that skips a card needing a redraw is caught here.
TEST_F(RestoreTest, EveryCardEndsAsAFullLayoutAndRedrawOfTheRestoredTableLeavesIt) {
  struct Case {
    const char* name;
    bool looker;
    int32_t phase;
    bool plays;        // three chairs' plays on the table, one large enough to show its size
    int32_t rebel;     // a revolutionary chair, -1 none
    bool finished;     // chairs 0 and 4 out with their places, their hands empty
  };
  const Case cases[] = {
      {"mid-game, bidding", false, 0x11, false, -1, false},
      {"an onlooker", true, 0x11, false, -1, false},
      {"play, with plays on the table and a revolutionary", false, 0x101, true, 4, false},
      {"play, the player a revolutionary", false, 0x101, true, kOwn, false},
      {"an onlooker at play", true, 0x101, true, -1, false},
      {"finish order", false, 0x101, true, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.looker);
    // What the table showed before: every card dealt face up with a count
    // and the mark, some turned, half clear or hidden.
    for (int i = 0; i < kViewCardCount; ++i) {
      CCardSprite* card = view->Sprite(i);
      card->state = kCardInHand;
      // Deals the sprites round the six chairs: sprite 13 goes to chair 1 as its row 2. With 216
      // sprites each chair holds 36, hence the rowCount.
      card->ownerChair = i % 6;
      card->seat = view->SeatOfChair(i % 6);
      card->rowIndex = i / 6;
      card->rowCount = 36;
      card->faceUp = 1;
      card->code = i;
      card->count = 3;
      card->markFlag = 1;
      card->Draw();
    }
    // Leftovers that the card's recorded fields do not show, so a restore comparing only those
    // fields would miss them.
    view->Sprite(1)->GetBodyImage()->RotateTo(30);
    view->Sprite(2)->SetAlpha(0.4);
    view->Sprite(3)->Hide();
    // The record: eight cards a chair, out of deal order (one row place
    // twice, one left out); the own chair's known, the others' not.
    record().start.statusBits = c.phase;
    record().start.currentChair = 3;
    auto entry = [&](int i, int32_t code, int32_t where, int32_t chair, int32_t pos, int32_t n) {
      CardEntry& e = record().state.cards[i];
      e.code = code;
      e.where = where;
      e.chair = chair;
      e.position = pos;
      e.playCount = n;
    };
    // The own codes hold some values twice: only the first card of a value
    // shows the count.
    const int32_t positions[8] = {5, 0, 7, 2, 2, 6, 1, 3};
    const int32_t own_codes[8] = {10, 11, 64, 20, 65, 30, 12, 66};
    for (int chair = 0; chair < 6; ++chair) {
      // Leaves sprites 0 to 7 and 32 to 39 without an entry in a hand.
      if (c.finished && (chair == 0 || chair == 4)) continue;
      for (int k = 0; k < 8; ++k)
        entry(chair * 8 + k, chair == kOwn ? own_codes[k] : -1, kCardInHand, chair, positions[k], 8);
    }
    if (c.plays)
      for (int k = 0; k < 6; ++k) {
        // Sprites from 60 and 70 up lie clear of the hands, which use 0 to 47, so no entry is
        // written twice.
        entry(60 + k, 100 + k, kCardPlayed, 1, k, 6);
        // Only the first two of these six cards have a known code; the other four are played with
        // -1.
        entry(70 + k, k < 2 ? 120 + k : -1, kCardPlayed, 5, k, 2);
      }
    if (c.rebel >= 0) record().state.doubleMark[c.rebel] = 1;
    if (c.finished) {
      // Even k goes to chair 4 and odd k to chair 0, five cards each that belong to a chair but
      // are not shown.
      for (int k = 0; k < 10; ++k) entry(100 + k, 30 + k, kCardNotShown, k % 2 ? 0 : 4, k, 0);
      entry(110, 50, kCardGone, 0, 0, 0);
      record().state.finished[0] = record().state.finished[4] = 1;
      record().state.placeValue[0] = 1;
      record().state.placeValue[4] = 2;
    }
    t().app().settings.ShowRestCard = 1;
    Restore();
    // A revolutionary's hand goes from the table, but for the player's own:
    // the player still plays it.
    if (c.rebel >= 0)
      for (int k = 0; k < 8; ++k) {
        // The hand of a chair starts at sprite chair * 8, as the entries were written: 32 to 39
        // for chair 4, 16 to 23 for the own chair.
        CCardSprite* card = view->Sprite(c.rebel * 8 + k);
        EXPECT_EQ(card->state, c.rebel == kOwn ? kCardInHand : kCardNotShown) << k;
        EXPECT_EQ(card->IsVisible(), c.rebel == kOwn) << k;
      }

    // Taken before the redraw, which would otherwise overwrite the very state under test.
    std::vector<std::vector<double>> restored;
    for (int i = 0; i < kViewCardCount; ++i) restored.push_back(CardState(view->Sprite(i)));
    const std::vector<double> counts = RestCounts();
    // The full layout and redraw: every hand laid out, the own hand
    // ordered, then every card drawn.
    view->RefreshAllChairs();
    // Comes after the general layout, since it orders the own hand that the layout has just
    // placed. The mode is the view's current one, so the order itself should not change.
    view->ArrangeOwnHand(view->SortMode);
    for (int i = 0; i < kViewCardCount; ++i) view->Sprite(i)->Draw();
    for (int i = 0; i < kViewCardCount; ++i)
      EXPECT_EQ(restored[size_t(i)], CardState(view->Sprite(i))) << i;
    EXPECT_EQ(counts, RestCounts()) << "the other hands' counts";
  }
}

TEST_F(RestoreTest, BoardsShowOfflineDeclaredOpenedRevolutionAndFinish) {
  Make();
  record().start.statusBits = 0x101;
  record().state.chairFlags[1] = 0x20;
  record().state.chairFlags[kOwn] = 0x8;
  record().state.bonusKind[5] = 1;
  record().state.bonusFlag[0] = 1;
  record().state.doubleMark[3] = 1;  // a revolutionary without a place
  record().state.finished[4] = 1;
  record().state.placeValue[4] = 2;
  // The record still has this card in chair 3's hand. The chair's revolution must take it off the
  // table all the same.
  CardEntry& e = record().state.cards[9];
  e.code = 9;
  e.where = kCardInHand;
  e.chair = 3;
  e.position = 0;
  e.playCount = 1;
  Restore();
  EXPECT_EQ(view->GameBoardOfChair(1)->IsOffline(), 1);
  EXPECT_EQ(view->GameBoardOfChair(kOwn)->IsOffline(), 0) << "never the own board";
  EXPECT_TRUE(view->GameBoardOfChair(5)->xuanMark->IsVisible());
  EXPECT_TRUE(view->GameBoardOfChair(0)->kaiMark->IsVisible());
  // The badge may not exist at all, so the pointer is tested first. A missing badge and a hidden
  // one both pass.
  EXPECT_FALSE(view->GameBoardOfChair(3)->finishBadge &&
               view->GameBoardOfChair(3)->finishBadge->IsVisible());
  EXPECT_EQ(view->Sprite(9)->state, kCardNotShown);
  EXPECT_EQ(view->RevoltFlags[3], 1);
  EXPECT_TRUE(view->GameBoardOfChair(4)->finishBadge->IsVisible());
  EXPECT_EQ(view->FinishRank[4], 2);
  std::vector<std::string> lines;
  // The journal has other entries too; those starting with "line " are the chat lines, and the
  // five characters are cut off.
  for (const std::string& l : t().TakeJournal())
    if (l.rfind("line ", 0) == 0) lines.push_back(l.substr(5));
  // Exactly one line is expected: chair 4 has a place, 2, and is named with it, while the
  // revolutionary without a place gets none.
  EXPECT_EQ(lines, std::vector<std::string>{"【走科】玩家<c=16711680>Player4<c=0>走二科!\r\n"});
}

TEST_F(RestoreTest, ALostConnectionClearsTheTableThenLaysItOutFromTheRecord) {
  Make();
  record().start.statusBits = 0x101;
  record().start.currentChair = 4;
  CardEntry& e = record().state.cards[0];
  e.code = 41;
  e.where = kCardPlayed;
  e.chair = 3;
  e.position = 0;
  e.playCount = 1;
  // Only the chair is set, and 7 is beyond the six at the table, so sprite 1 gets nothing from the
  // record.
  record().state.cards[1].chair = 7;  // an entry the table cannot show
  // What the table showed before: own cards in hand, a 宣 mark the record
  // does not have.
  for (int i : {0, 1}) {
    CCardSprite* card = view->Sprite(i);
    card->code = 40 + i;
    card->state = kCardInHand;
    card->ownerChair = kOwn;
  }
  view->GameBoardOfChair(5)->ShowXuanMark(1);
  t().app().SetGamePlaying();
  t().app().SetDisconnected(true);  // as the frame does before
  // The failure handler does the restoring here, not Restore(), so calls is not emptied in between
  // and holds everything since Make.
  t().app().OnNetworkFailure();

  EXPECT_FALSE(view->GameBoardOfChair(5)->xuanMark->IsVisible());
  // The record wins over the old hand: sprite 0 was the own chair's and is now chair 3's play.
  EXPECT_EQ(view->Sprite(0)->state, kCardPlayed);
  EXPECT_EQ(view->Sprite(0)->ownerChair, 3);
  // With no usable entry, only the clearing can have taken this card out of the hand. Which other
  // state it ends in is left open.
  EXPECT_NE(view->Sprite(1)->state, kCardInHand) << "nothing of the old hand stays playable";
  EXPECT_EQ(std::count(view->calls.begin(), view->calls.end(), "SendGameMessage 19840325"), 0)
      << "nothing goes out on the dead channel";
  EXPECT_TRUE(t().app().IsRelaunchOnExit());
}

}  // namespace game_restore_test
