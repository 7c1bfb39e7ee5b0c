// Names that look like markup, on every chair: each table line that names a
// player (the framework's notices, the game messages of bidding, buy-three,
// declarations, burning, tribute, the turn, the end of a game) read back
// through the chat's markup reader shows the name as typed, with no link and
// no change of format inside it; the widgets that draw names draw them as
// plain text.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/rich_markup.h"
#include "table/game/game_messages.h"
#include "table/game/result_board.h"
#include "tests/support/chat_markup_recorder.h"
#include "tests/table/game/message_view_fixture.h"
#include "tests/table/game/turn_end_view.h"

namespace hostile_names_test {

// Each case seats six players under hostile names, drives one handler of the view or of the notify
// dispatcher, and takes the chat lines this left in the fixture's journal. ReadLine parses those
// lines into recorded characters and reports whether a name survived whole, in one format, and
// whether links or faces appeared. Names must be seated before a case runs, and the journal read
// after it. The last test needs no view: it passes the names straight to the functions that build
// the end-of-game lines.
constexpr int kOwn = 2;

// One hostile name a chair: sizes, colours, faces, links, pictures,
// emoticon codes and colour letters.  At most 31 bytes (the name field).
const char* const kNames[6] = {
    "<size=40><c=255>大",      // chair 0
    "<url=http://e.x>u<>",     // chair 1
    "<color=16711680>蓝</color>",  // chair 2: the own one
    "#r<e=b>粗<face=黑体>",    // chair 3
    "<z=tv系统通知>#嗯哈",     // chair 4
    "<url_text=/tmp,x>y#",     // chair 5
};

// Links and faces are counted over the whole line, not just inside a name. A line without a
// hostile name stays uniform, so `shown` has to be checked separately.
struct LineReport {
  bool shown = false;     // some hostile name shows whole
  bool uniform = true;    // every shown name keeps one format throughout
  size_t links = 0;
  size_t faces = 0;
};

// Reads one line as the chat does and looks for the names in it.
LineReport ReadLine(const std::string& line) {
  test::ChatMarkupRecorder r;
  r.flags = MARKUP_VIEW_LINKS;
  r.format.colour = 0x111111;
  r.format.size = 12;
  // Both resources match codes in chair 4's name. With them known to the recorder, a face count of
  // 0 does not merely mean that the picture was missing.
  r.resources = {"wzf嗯哈", "tv系统通知"};
  ParseMarkup(r, line.c_str());
  LineReport report;
  report.links = r.links.size();
  report.faces = size_t(r.faces);
  // Byte offsets of each recorded character in the shown text.
  std::vector<size_t> starts;
  // A recorded character can hold several bytes while find() works in bytes, so each character's
  // starting offset is kept to map a match back to its characters.
  std::string text;
  for (const test::RecordedChar& c : r.chars) {
    starts.push_back(text.size());
    text += c.bytes;
  }
  for (int chair = 0; chair < 6; ++chair) {
    const std::string name = kNames[chair];
    // Searching on from at + 1 checks every occurrence, so a line that shows the same name twice
    // has both tested.
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      report.shown = true;
      const test::RecordedChar* first = nullptr;
      for (size_t i = 0; i < r.chars.size(); ++i) {
        // The range is half open: chair 5's name has 19 bytes, so a match at byte 4 covers the
        // characters that start at 4 to 22 and leaves out one at 23.
        if (starts[i] < at || starts[i] >= at + name.size()) continue;
        const test::RecordedChar& c = r.chars[i];
        if (!first) first = &c;
        // Format is compared with the name's own first character, not the line's base format, so a
        // message may colour a whole name. Marks are stricter: any mark inside a name fails, even
        // if all its characters carry it.
        if (c.colour != first->colour || c.size != first->size || c.style != first->style ||
            c.face != first->face || c.marks != 0)
          report.uniform = false;
      }
    }
  }
  return report;
}

struct HostileNames : test::MessageViewTest {
  // `own` is set first because Make seats the table from it; the nicknames are filled in
  // afterwards, once the players are seated.
  void Seat(bool looker = false) {
    own = kOwn;
    Make(looker);
    for (int chair = 0; chair < 6; ++chair) {
      UserRecord* u = t.app().GetSeatUser(chair);
      std::memset(u->nickname, 0, sizeof u->nickname);
      // The copy leaves out the terminating zero and relies on the memset for it, so a name must
      // stay shorter than the field.
      std::memcpy(u->nickname, kNames[chair], std::strlen(kNames[chair]));
    }
  }
  // Hands the bare body to the application's notify handler, whereas Game wraps it with the room
  // and user ids and goes through the view's OnGameMessage.
  void Notify(uint32_t id, const std::vector<uint8_t>& body) {
    t.app().GetNotifyHandler()->Dispatch(id, body.data(), uint32_t(body.size()));
  }
  void Game(uint32_t id, const std::vector<uint8_t>& body) {
    const std::vector<uint8_t> message =
        test::GameMessage(id, body, t.app().GetRoomId(), t.app().GetUserId());
    view->OnGameMessage(message.data(), uint32_t(message.size()));
  }
  // Puts a card into a chair's hand so that a later notice naming that chair and code has a card
  // to act on. Needs the view, so Seat must come first.
  void Hold(int i, int32_t chair, int32_t code) {
    CCardHandCtrl* card = view->Cards[i];
    card->state = kCardInHand;
    card->ownerChair = chair;
    card->seat = view->SeatOfChair(chair);
    card->code = code;
  }
};

// `run` receives the fixture as an argument because the cases are built before any fixture exists.
struct NameCase {
  const char* what;
  std::function<void(HostileNames&)> run;
  bool looker = false;
};

std::vector<NameCase> Cases() {
  return {
      {"a player started (201160)",
       [](HostileNames& f) { f.Notify(201160, test::Body({0, 0, 0, 1})); }},
      {"a player went offline (211240), then came back (19840324)",
       [](HostileNames& f) {
         f.Notify(211240, test::Body({1004}));
         f.Game(19840324, test::Body({3}));
       }},
      {"a player let a looker see the cards (229570)",
       [](HostileNames& f) { f.view->OnLookOnPermission(test::Body({1001, 0, 0, 1, 1006, 1}).data(), 24); }},
      {"a looker asked to see the cards", [](HostileNames& f) {
         // The only case seated as a looker. The phase flags and the button's state are set before
         // its handler is called directly.
         f.t.app().GetGameTableState().SetPhaseFlags(1);
         f.view->AskCardViewButton->Show();
         f.view->AskCardViewButton->SetInputEnabled(true);
         f.view->OnAskCardViewButton();
       }, true},
      {"a bid and a pass (221165)",
       [](HostileNames& f) {
         f.view->OnBidNotice(test::Body({0, 1, 0, 2}).data(), 16);
         f.view->OnBidNotice(test::Body({0, 0, 1, 0}).data(), 16);
       }},
      {"the end of the bidding (221168)",
       [](HostileNames& f) {
         std::vector<int32_t> words(37, 0);
         words[0] = 3, words[1] = 2, words[34] = 4, words[35] = 0, words[36] = 2;
         const std::vector<uint8_t> body = test::NoticeWords(words);
         f.view->OnBidFinished(body.data(), uint32_t(body.size()));
       }},
      {"buy-three, asked and bought",
       [](HostileNames& f) {
         f.view->ShowBuyThreeLine(BuyThreeDeal{1, 0, 1, 5, -1, 1});
         f.view->ShowBuyThreeLine(BuyThreeDeal{1, 3, 4, 5, 6, 0});
       }},
      {"宣点 (19840344)",
       [](HostileNames& f) { f.Game(kGameMessageDeclare, test::Body(DeclareNotice{5, 1, 0, 0, 0})); }},
      {"革命 (19840345)",
       [](HostileNames& f) {
         f.Game(kGameMessageRevolution, test::Body(RevolutionNotice{1, 1, 0, 0, 0, 0, 0}));
       }},
      {"要头 (19840346)",
       [](HostileNames& f) { f.Game(kGameMessageClaimLead, test::Body(ClaimLeadNotice{3, 1, 0, 0, 4, 0})); }},
      {"a burn that lifts one (19840347)",
       [](HostileNames& f) {
         // The record word, the phase flags and the area word are table state, not part of the
         // notice, so they are set before OnBurn. The fixture's view starts area[0] at -1.
         f.SetRecordWord(0x40, 20);
         f.State().SetPhaseFlags(0x800001);
         f.view->area[0] = 0;
         BurnNotice n{};
         n.chair = 1;
         n.burned = 1;
         n.lifted = 1;
         n.nextChair = 1;
         f.view->OnBurn(test::Body(n).data(), sizeof n);
       }},
      {"a tribute (19840342)",
       [](HostileNames& f) {
         // Chair 3 holds code 60, the same chair and code that the notice below gives as giver and
         // burned card.
         f.Hold(0, 3, 60);
         TributeNotice n{};
         n.giver = 3;
         n.nextChair = 0;
         n.kind = kTributeBurn;
         n.burnCount = 1;
         n.burnCards[0] = 60, n.burnReceivers[0] = 0;
         n.noFurtherStep = 1;
         f.view->OnTribute(test::Body(n).data(), sizeof n);
       }},
      {"a return of tribute (19840343)",
       [](HostileNames& f) {
         f.Hold(0, 5, 20);
         ReturnTributeNotice n{};
         n.chair = 5;
         n.cards[0] = 20;
         n.count = 1;
         n.receiver = 1;
         n.kind = kReturnBurn;
         n.returnsOver = 1;
         f.view->OnReturnTribute(test::Body(n).data(), sizeof n);
       }},
      {"上班: a player leads", [](HostileNames& f) { f.view->OpenPlay(4, 20); }},
      {"the finish order and the gains",
       [](HostileNames& f) {
         std::vector<int32_t> over(kOverWords, 0);
         for (int c = 0; c < 6; ++c) over[size_t(kOverFinishPlace + c)] = c + 1;
         for (int i = 0; i < 6 * 49; ++i) over[size_t(kOverRemainingCards + i)] = -1;
         // The zero fill would name chair 0 here, so -1 stands for no standoff; the next case puts
         // chair 5 in this word instead.
         over[kOverStandoffChair] = -1;
         f.State().LoadResultsBlock(reinterpret_cast<const uint8_t*>(over.data()));
         f.view->ShowFinishOrder();
       }},
      {"a standoff",
       [](HostileNames& f) {
         std::vector<int32_t> over(kOverWords, 0);
         for (int i = 0; i < 6 * 49; ++i) over[size_t(kOverRemainingCards + i)] = -1;
         over[kOverStandoffChair] = 5;
         f.State().LoadResultsBlock(reinterpret_cast<const uint8_t*>(over.data()));
         f.view->OnStandoff();
       }},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in NameCase's namespace.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

struct EachNamedLine : HostileNames, ::testing::WithParamInterface<NameCase> {};

TEST_P(EachNamedLine, ShowsTheNamesAsTyped) {
  {
    const NameCase& c = GetParam();
    Seat(c.looker);
    c.run(*this);
    // Lines() empties the journal, so it is called once and its result kept. Make cleared the
    // journal earlier, which leaves only what this case wrote.
    const std::vector<std::string> lines = Lines();
    ASSERT_FALSE(lines.empty()) << c.what;
    bool named = false;
    for (const std::string& line : lines) {
      const LineReport report = ReadLine(line);
      // One line with a whole name is enough for the case, but the format, link and face checks
      // apply to every line.
      named = named || report.shown;
      EXPECT_TRUE(report.uniform) << c.what << ": " << line;
      EXPECT_EQ(report.links, 0u) << c.what << ": " << line;
      EXPECT_EQ(report.faces, 0u) << c.what << ": " << line;
    }
    EXPECT_TRUE(named) << c.what << ": no name shown whole in " << ::testing::PrintToString(lines);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EachNamedLine, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<NameCase>& info) {
                           // Test names allow only letters, digits and underscores, so the index
                           // is used rather than `what`, which has spaces and Chinese text.
                           return "case" + std::to_string(info.index);
                         });

// The end-of-game lines are made apart from the view as well.
TEST(HostileNameLines, FinishAndGainLinesShowTheNameAsTyped) {
  for (const char* name : kNames) {
    for (const std::string& line : {FinishLine(name, 2), GainLine(255, name, -3, "两")}) {
      test::ChatMarkupRecorder r;
      r.flags = MARKUP_VIEW_LINKS;
      ParseMarkup(r, line.c_str());
      EXPECT_NE(r.Text().find(name), std::string::npos) << line;
      EXPECT_TRUE(r.links.empty()) << line;
    }
  }
}

}  // namespace hostile_names_test
