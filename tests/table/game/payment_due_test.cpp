// The tribute, its return and the buy-three show only what is still owed:
// each notice moves the waiting prompt and the turn clock at once to the
// chair that must pay or return next, or takes them off the table when
// nobody owes anything; the steps after the cards have landed bring back
// nothing that is done.  The own return's 还贡 button stands clear of the
// clock's digits at every window size, and each own payment and return
// leaves one line in the daily log.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/engine_log.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "platform/gbk.h"
#include "table/game/game_messages.h"
#include "table/game/game_player_board.h"
#include "table/game/game_view.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/table/game/message_view_fixture.h"

namespace payment_due_test {

using test::Body;

constexpr int kOwn = 2;

struct PaymentDueFixture {
  test::TableFixture t;
  CGameView* view = nullptr;

  PaymentDueFixture(int width, int height, uint32_t room_flags) : t(width, height) {
    t.app().SeatTable(kOwn);
    t.app().GetRoomInfo().roomFlags = int32_t(room_flags);
    view = t.MakeView<CGameView>();
    TableRecord& r = *State().GetTableRecord();
    r.start.boutCount = 2;        // the second game: the tribute's
    r.start.operateTime = 20;     // the turn's seconds
    r.start.value15[2] = 15;      // the buy-three's
    // The own hand: five plain cards that may be returned.
    for (int i = 0; i < 5; ++i) {
      CCardHandCtrl* card = view->Cards[i];
      card->state = kCardInHand;
      card->ownerChair = kOwn;
      card->seat = 0;
      card->code = 5 + i;
    }
  }
  CGameTableState& State() { return t.app().GetGameTableState(); }
  static bool Shown(CEngineObject* o) { return o && o->IsVisible() && o->GetX() > kParkedClockAt; }

  // The deal's end in a phase, as the start block set it.
  void DealOver(int32_t phase, int32_t acting) {
    State().SetPhaseFlags(kPhaseGameOn | phase);
    State().SetActingChair(acting);
    view->BeginPlay();
  }
  void Paid(int32_t giver, int32_t next, int32_t over, int32_t nothing_returned = 0) {
    TributeNotice n{};
    n.giver = giver;
    n.nextChair = next;
    n.kind = kTributeFall;
    n.tributeOver = over;
    n.noFurtherStep = nothing_returned;
    n.returnDue[3] = over && !nothing_returned ? 1 : 0;
    n.returnCount = over && !nothing_returned ? 1 : 0;
    n.returnTo = giver;
    n.fallCount = 1;
    n.fallReceiver = next;
    n.fallCards[0] = 100;  // no sprite shows it: the step follows at once
    view->OnTribute(Body(n).data(), sizeof n);
  }
  void Returned(int32_t chair, int32_t next, int32_t over) {
    ReturnTributeNotice n{};
    n.chair = chair;
    n.cards[0] = chair == kOwn ? view->Cards[0]->code : 120;
    n.count = 1;
    n.receiver = (chair + 1) % 6;
    n.kind = kReturnFall;
    n.nextChair = over ? chair : next;
    n.nextCount = 1;
    n.nextReceiver = (next + 1) % 6;
    n.nextKind = over ? 0 : kReturnFall;
    n.returnsOver = over;
    view->OnReturnTribute(Body(n).data(), sizeof n);
  }
  void BuyThreeDeals() {
    BuyThreeNotice n{};
    n.deals[0] = BuyThreeDeal{1, 1, 5, 150, -1, 1};
    view->OnBuyThree(Body(n).data(), sizeof n);
  }

  // The chair whose clock point the clock stands at, -1 off the table.
  int32_t ClockChair() {
    if (!Shown(view->Clock)) return -1;
    for (int32_t chair = 0; chair < 6; ++chair) {
      POINT at{};
      if (CGamePlayerBoard* board = view->GameBoardOfChair(chair))
        board->GetClockAnchor(&at, view->TurnPromptKind());
      if (at.x == int32_t(view->Clock->GetX()) && at.y == int32_t(view->Clock->GetY()))
        return chair;
    }
    return -2;  // on the table, at no chair's point
  }
  // What the felt shows of the phases: prompts, the 还贡 button, the clock.
  std::string Felt(bool seconds) {
    std::string out;
    const auto add = [&](bool on, const std::string& what) {
      if (on) out += (out.empty() ? "" : ", ") + what;
    };
    add(Shown(view->WaitTributePrompt), "wait tribute");
    add(Shown(view->WaitReturnPrompt), "wait return");
    add(Shown(view->WaitBuyThreePrompt), "wait buy-three");
    add(Shown(view->WaitDeclarePrompt), "wait declare");
    add(Shown(view->ReturnButton), "return button");
    const int32_t chair = ClockChair();
    add(chair != -1, "clock " + std::to_string(chair) +
                         (seconds ? ":" + std::to_string(view->Clock->GetValue()) : ""));
    return out.empty() ? "nothing" : out;
  }
};

struct Step {
  const char* what;
  std::function<void(PaymentDueFixture&)> act;
  const char* felt;  // at once after it; with the clock's seconds
};

struct Case {
  const char* name;
  uint32_t room_flags;
  std::vector<Step> steps;
  const char* settled;  // once every display step has run (no seconds)
};

// Chairs: the own chair 2; others 0, 1, 3, 4, 5.
TEST(PaymentDue, EachNoticeMovesThePromptAndTheClockAtOnce) {
  const Case cases[] = {
      {"payments one after another, other chairs return",
       0x20,
       {{"the deal's end", [](auto& f) { f.DealOver(kPhaseTribute, 5); },
         "wait tribute, clock 5:20"},
        {"chair 5 pays, 4 owes", [](auto& f) { f.Paid(5, 4, 0); }, "wait tribute, clock 4:8"},
        {"chair 4 pays the last, 0 returns", [](auto& f) { f.Paid(4, 0, 1); },
         "wait return, clock 0:15"},
        {"chair 0 returns, 3 returns next", [](auto& f) { f.Returned(0, 3, 0); },
         "wait return, clock 3:15"},
        {"chair 3 returns the last", [](auto& f) { f.Returned(3, 0, 1); }, "nothing"}},
       "wait declare, clock 2"},
      {"the own chair pays, another returns",
       0x20,
       {{"the deal's end", [](auto& f) { f.DealOver(kPhaseTribute, kOwn); },
         "wait tribute, clock 2:20"},
        {"the own payment's notice", [](auto& f) { f.Paid(kOwn, 4, 1); },
         "wait return, clock 4:15"},
        {"chair 4 returns", [](auto& f) { f.Returned(4, 0, 1); }, "nothing"}},
       "wait declare, clock 2"},
      {"the own chair returns",
       0x20,
       {{"the deal's end", [](auto& f) { f.DealOver(kPhaseTribute, 5); },
         "wait tribute, clock 5:20"},
        // The button comes once the paid card has landed; the clock is the
        // own return's already.
        {"chair 5 pays to the own chair", [](auto& f) { f.Paid(5, kOwn, 1); }, "clock 2:15"},
        {"the cards land", [](auto& f) { f.t.scene().RunFor(300); },
         "return button, clock 2:15"},
        {"the own return's notice", [](auto& f) { f.Returned(kOwn, 0, 1); }, "nothing"}},
       "wait declare, clock 2"},
      {"the own return made by the server before the cards landed",
       0x20,
       {{"the deal's end", [](auto& f) { f.DealOver(kPhaseTribute, 5); },
         "wait tribute, clock 5:20"},
        {"chair 5 pays to the own chair", [](auto& f) { f.Paid(5, kOwn, 1); }, "clock 2:15"},
        {"the server returns for the own chair", [](auto& f) { f.Returned(kOwn, 3, 0); },
         "wait return, clock 3:15"},
        {"the cards land", [](auto& f) { f.t.scene().RunFor(300); },
         "wait return, clock 3:15"}},
       "wait return, clock 3"},
      {"a tribute with nothing to return",
       0x20,
       {{"the deal's end", [](auto& f) { f.DealOver(kPhaseTribute, 5); },
         "wait tribute, clock 5:20"},
        {"chair 5 pays the last", [](auto& f) { f.Paid(5, 4, 1, 1); }, "nothing"}},
       "wait declare, clock 2"},
      {"buy-three",
       0x10,
       {{"the deal's end", [](auto& f) { f.DealOver(kPhaseBuyThree, 1); },
         "wait buy-three, clock 1:15"},
        {"the deals", [](auto& f) { f.BuyThreeDeals(); }, "nothing"}},
       "wait declare, clock 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentDueFixture f(1280, 900, c.room_flags);
    for (const Step& step : c.steps) {
      step.act(f);
      EXPECT_EQ(f.Felt(true), step.felt) << step.what;
    }
    f.t.scene().RunFor(3000);
    EXPECT_EQ(f.Felt(false), c.settled) << "settled";
  }
}

// The own return, shown and then laid out again at the window sizes players
// use: the 还贡 button's picture and the clock's digits do not meet, and
// the digits stay on the view.
TEST(PaymentDue, TheReturnButtonAndTheClockStandApartAtEverySize) {
  const struct {
    int width, height;
  } sizes[] = {{1920, 1080}, {1280, 1024}, {1050, 600}, {1024, 768}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    PaymentDueFixture f(size.width, size.height, 0x20);
    f.DealOver(kPhaseTribute, 5);
    f.Paid(5, kOwn, 1);
    f.t.scene().RunFor(300);
    CGameView& view = *f.view;
    ASSERT_TRUE(f.Shown(view.ReturnButton));
    ASSERT_EQ(f.ClockChair(), kOwn);
    RECT r;
    view.GetViewRect(&r);
    for (const char* moment : {"shown", "laid out again"}) {
      SCOPED_TRACE(moment);
      // The widest count the return's clock shows.
      view.Clock->SetValue(15);
      const RECT digits{int32_t(view.Clock->GetLeft()), int32_t(view.Clock->GetTop()),
                        int32_t(view.Clock->GetRight()), int32_t(view.Clock->GetBottom())};
      const RECT button{int32_t(view.ReturnButton->GetLeft()),
                        int32_t(view.ReturnButton->GetTop()),
                        int32_t(view.ReturnButton->GetRight()),
                        int32_t(view.ReturnButton->GetBottom())};
      ASSERT_GT(digits.right - digits.left, 0);
      EXPECT_FALSE(digits.left < button.right && button.left < digits.right &&
                   digits.top < button.bottom && button.top < digits.bottom)
          << "digits (" << digits.left << "," << digits.top << ")-(" << digits.right << ","
          << digits.bottom << ") button (" << button.left << "," << button.top << ")-("
          << button.right << "," << button.bottom << ")";
      EXPECT_GE(digits.left, r.left);
      EXPECT_LE(digits.right, r.right);
      view.LayoutObjects();
    }
  }
}

// The daily log's lines about the own payments (their ASCII part: the card
// names are GBK in the program and UTF-8 in the file).
std::vector<std::string> OwnPaymentLines(test::TableFixture& t) {
  std::vector<std::string> out;
  const std::string text = test::read_text(t.platform().folders().program() + GameLogFileName());
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const size_t own = line.find("own ");
    if (own != std::string::npos) out.push_back(line.substr(own));
  }
  return out;
}

bool Has(const std::string& line, const std::string& part) {
  return line.find(part) != std::string::npos;
}

// Sent by hand and refused, sent at the time-out, made by the server: one
// line each, naming the card, the receiver, the kind (by its name) and the answer.
TEST(PaymentDue, EachOwnPaymentAndReturnWritesOneLine) {
  {
    PaymentDueFixture f(1280, 900, 0x20);
    f.DealOver(kPhaseTribute, kOwn);  // the own 点贡, answered without a record
    f.Paid(5, kOwn, 1);
    f.t.scene().RunFor(300);
    ASSERT_TRUE(f.Shown(f.view->ReturnButton));
    test::RecordingRequester::Answer refused;
    refused.result = 1010;
    f.t.requester().Script(229510, refused);
    f.view->Cards[3]->Raise();
    f.view->AfterSelectionChange();
    EngineEvent press{f.view->GetId(), kGameEventReturnTribute, 0, 0};
    f.view->OnControlEvent(&press);
    f.Returned(kOwn, 0, 1);  // what the server did instead
    const std::vector<std::string> lines = OwnPaymentLines(f.t);
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines[0], "own tribute sent: ")) << lines[0];
    EXPECT_TRUE(Has(lines[0], ", server answer 10: no card")) << lines[0];
    EXPECT_TRUE(Has(lines[1], "own return sent by hand: ")) << lines[1];
    EXPECT_TRUE(Has(lines[1], plat::gbk::to_utf8(" [8] to chair 5, 落贡, server answer 1010")))
        << lines[1];
    EXPECT_TRUE(Has(lines[2], "own return made by the server: ")) << lines[2];
    EXPECT_TRUE(Has(lines[2], " [5] to chair 3")) << lines[2];
  }
  {
    // The clock runs out: the lowest card that may be returned goes.
    PaymentDueFixture f(1280, 900, 0x20);
    f.DealOver(kPhaseTribute, 5);
    f.Paid(5, kOwn, 1);
    f.t.scene().RunFor(300);
    ASSERT_TRUE(f.Shown(f.view->ReturnButton));
    f.view->Clock->SetValue(1);
    f.t.scene().RunFor(2500);
    const std::vector<std::string> lines = OwnPaymentLines(f.t);
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines[0], "own return sent at the time-out: ")) << lines[0];
    EXPECT_TRUE(Has(lines[0], plat::gbk::to_utf8(" [5] to chair 5, 落贡, server answer 10")))
        << lines[0];
  }
}

// The round's first request asks by place (a 点贡); the payment the server
// makes for it, pushed before its answer, is a 落贡: the line names that.
TEST(PaymentDue, TheTributeLineNamesTheKindTheServerPaid) {
  PaymentDueFixture f(1280, 900, 0x20);
  f.t.requester().Meanwhile(229510, [&f] { f.Paid(kOwn, 5, 0); });
  f.DealOver(kPhaseTribute, kOwn);
  ASSERT_EQ(f.t.requester().Sent(229510).size(), 1u);
  const std::vector<std::string> lines = OwnPaymentLines(f.t);
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_TRUE(Has(lines[0], plat::gbk::to_utf8("own tribute sent: 落贡, server answer 10: ")))
      << lines[0];
  EXPECT_TRUE(Has(lines[0], " to chair 5")) << lines[0];
}

}  // namespace payment_due_test
