// The turn clock's tick, the base-score board, the card counter's button and
// the table cleared after a lost connection.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "table/game/card_counter_board.h"
#include "table/game/card_sprite.h"
#include "tests/table/game/turn_end_view.h"

namespace game_view_clock_test {

struct ClockTest : ::testing::Test {
  test::TableFixture t{1280, 900};
  test::TurnEndView* view = nullptr;

  // Seat and room flags are set before the view is made, because the view's parts depend on them:
  // without 0x40000 there is no card counter board. Calling it again switches the tests to a newly
  // made view.
  void Make(int own = 1, bool looker = false, uint32_t extra_flags = 0) {
    t.app().SeatTable(own, looker);
    t.app().GetRoomInfo().extraFlags = int32_t(extra_flags);
    view = t.MakeView<test::TurnEndView>();
    t.TakeJournal();
  }
  CGameTableState& State() { return t.app().GetGameTableState(); }
  // Calls the timeout handler directly, so n ticks pass without real time and the counts below are
  // exact.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) view->OnClockTimeout();
  }
};

TEST_F(ClockTest, TheLastSecondsAreSpokenOnlyInTheirPhases) {
  Make();
  struct Case {
    const char* what;
    int32_t phases;
    int32_t clock;
    std::vector<std::string> sounds;
  } cases[] = {
      {"play, 6 to 5", kPhasePlay, 6, {"sound_5"}},
      {"play, 1 to 0", kPhasePlay, 1, {"sound_0"}},
      {"play, 7 to 6", kPhasePlay, 7, {}},
      {"revolution", kPhaseRevolution, 3, {"sound_2"}},
      {"claim lead", kPhaseClaimLead, 3, {"sound_2"}},
      {"declaration", kPhaseDeclare | 1, 4, {"sound_3"}},
      {"return of tribute", kPhaseReturnTribute, 2, {"sound_1"}},
      {"bidding is silent", kPhaseBid, 3, {}},
      {"tribute is silent", kPhaseTribute, 3, {}},
      {"no phase", 0, 3, {}},
  };
  for (const Case& c : cases) {
    State().SetPhaseFlags(c.phases);
    // The voice names the value after the tick: a clock at 6 drops to 5 and says sound_5, while 7
    // drops to 6 and stays silent. The last one spoken is sound_0.
    view->Clock->SetValue(c.clock);
    // Starts above 0 to show that a tick on a running clock sets the overtime count back.
    view->OvertimeTicks = 4;
    Tick();
    EXPECT_EQ(view->Clock->GetValue(), c.clock - 1) << c.what;
    EXPECT_EQ(view->OvertimeTicks, 0) << c.what;
    EXPECT_EQ(view->TakeSounds(), c.sounds) << c.what;
  }
  EXPECT_EQ(view->autoPlaySteps, 0);
  EXPECT_EQ(view->timeoutPlays, 0);
}

TEST_F(ClockTest, OnlyARobotModeClientPacesItsAutoPlay) {
  // The server moves for a seat it plays; a robot-mode client paces it.
  for (const int32_t engaged : {0, 1}) {
    Make();
    view->AutoPlayOn = 1;
    view->AutoPlayEngaged = engaged;
    // A clock well above 0 keeps the ticks out of overtime, so the steps counted are the paced
    // ones: one per tick when engaged, hence 2, and none otherwise.
    view->Clock->SetValue(9);
    Tick(2);
    EXPECT_EQ(view->autoPlaySteps, engaged ? 2 : 0) << engaged;
  }
}

TEST_F(ClockTest, AnOnlookerTakesNoAutoPlayStep) {
  Make(1, true);
  view->AutoPlayOn = 1;
  view->Clock->SetValue(9);
  Tick();
  EXPECT_EQ(view->autoPlaySteps, 0);
}

TEST_F(ClockTest, OvertimePlaysOnceAndStopsTheClockEveryTenTicks) {
  Make(1);
  State().SetPhaseFlags(kPhasePlay);
  State().SetActingChair(1);
  view->Clock->SetValue(0);
  // With the clock already at 0, each tick counts as overtime. Three stops in 24 ticks at one per
  // ten mean that the first comes early in the ten and not at the tenth tick, while the timeout
  // play happens once.
  Tick(24);
  EXPECT_EQ(view->OvertimeTicks, 24);
  EXPECT_EQ(view->timeoutPlays, 1);
  EXPECT_EQ(view->autoPlayButtons, 0);
  EXPECT_EQ(view->messages,
            (std::vector<uint32_t>{kGameMessageClockStop, kGameMessageClockStop,
                                   kGameMessageClockStop}));
  EXPECT_TRUE(view->sounds.empty());
  EXPECT_EQ(view->Clock->GetValue(), 0);

  // A negative clock does nothing at all.
  view->Clock->SetValue(-1);
  Tick();
  EXPECT_EQ(view->OvertimeTicks, 24);
}

TEST_F(ClockTest, TheRobotTakesUpAutoPlayOnItsOwnTurnAtTheThirdTick) {
  struct Case {
    const char* what;
    int32_t acting;
    int32_t phases;
    int buttons;  // over 13 ticks
  } cases[] = {
      {"own turn", 1, kPhasePlay, 2},
      {"another's turn", 2, kPhasePlay, 0},
      {"buy-three shown", 1, kPhaseBuyThreeShown | 1, 0},
  };
  Make(1);
  view->AutoPlayEngaged = 1;
  for (const Case& c : cases) {
    State().SetPhaseFlags(c.phases);
    State().SetActingChair(c.acting);
    view->Clock->SetValue(0);
    // The cases share one view, so the overtime count and the counters start again from 0. Without
    // this the single timeout play would not come again for the second case.
    view->OvertimeTicks = 0;
    view->autoPlayButtons = view->timeoutPlays = 0;
    view->messages.clear();
    // The third tick of each ten falls at 3 and 13, so thirteen ticks are just enough for two
    // presses and two clock stops.
    Tick(13);
    EXPECT_EQ(view->autoPlayButtons, c.buttons) << c.what;
    EXPECT_EQ(view->timeoutPlays, 1) << c.what;  // tick 1 is never the third
    EXPECT_EQ(view->messages.size(), 2u) << c.what;
  }
}

TEST_F(ClockTest, AnOnlookerNeverStopsTheClock) {
  Make(1, true);
  view->Clock->SetValue(0);
  // The same number of ticks would bring a seated player three clock stops, so an empty list is
  // not just a matter of stopping too soon.
  Tick(23);
  EXPECT_TRUE(view->messages.empty());
}

TEST_F(ClockTest, TheBaseScoreBoardIsMadeOnceAndShowsTheRoomsStake) {
  Make();
  // The board does not exist until ShowBaseScoreBoard is first called; later calls must reuse the
  // same object, as the pointer comparison further down checks.
  EXPECT_EQ(view->BaseScoreBoard(), nullptr);
  t.app().GetRoomInfo().roomFlags = int32_t(kRoomFlagSilver);
  State().GetTableRecord()->start.baseScore = 250;  // the base silver
  view->ShowBaseScoreBoard();
  CCanvasObject* board = view->BaseScoreBoard();
  ASSERT_NE(board, nullptr);
  EXPECT_TRUE(board->IsVisible());
  EXPECT_EQ(board->GetPixelWidth(), 250);
  EXPECT_EQ(board->GetPixelHeight(), 150);
  RECT r;
  view->GetViewRect(&r);
  EXPECT_EQ(board->GetLeft(), r.left + 10);
  EXPECT_EQ(board->GetTop(), r.top + 10);

  // The label is the silver room's, drawn at (10, 10).
  CCanvasObject* expected = view->CreateCanvas(250, 150, 0xFF00FF);
  // The comparison canvas has the board's size and a magenta colour key, so the label's
  // transparent parts are compared along with its drawn ones.
  expected->SetColourKey(0xFF00FF);
  expected->Clear();
  const ImageFrameRecord label = view->LoadResource("基础银", 0);
  ASSERT_NE(label.image, nullptr);
  expected->DrawImage(&label, 10, 10, -1, -1, 0, 1.0);
  for (int y = 10; y < 10 + label.height; y += 3)
    for (int x = 10; x < 10 + label.width; x += 3)
      ASSERT_EQ(board->GetPixelColour(x, y), expected->GetPixelColour(x, y)) << x << "," << y;
  // The digits and the unit "两" stand from (75, 12): "250两" in glyphs.
  auto* digits = dynamic_cast<CNumberControl*>(view->BaseScoreObjects[CGameView::kBaseDigits]);
  ASSERT_NE(digits, nullptr);
  EXPECT_FALSE(digits->IsVisible());
  // The glyph key is made of the literal's first two bytes, the first one in the high half.
  // Casting to uint8_t keeps a byte above 0x7F from being sign-extended and spoiling the key.
  EXPECT_NE(digits->FindGlyph(uint32_t(uint8_t("两"[0])) << 8 | uint8_t("两"[1])), nullptr);
  // The digits control is itself hidden, so ink found on the board proves that its glyphs were
  // painted into the board's own pixels. Row 14 is searched from x 75 to 114.
  bool inked = false;
  for (int x = 75; x < 75 + 40 && !inked; ++x) inked = board->GetPixelAlpha(x, 14) != 0;
  EXPECT_TRUE(inked);

  view->ShowBaseScoreBoard();
  EXPECT_EQ(view->BaseScoreBoard(), board);

  // A new stake is painted; the same stake again paints the same board.
  auto pixels = [board] {
    // Takes a copy, 4 bytes for each of 250 x 150 pixels, because the same board is repainted and
    // a bare pointer would compare it with itself.
    return std::vector<uint8_t>(board->GetPixels(),
                                board->GetPixels() + 4 * 250 * 150);
  };
  const std::vector<uint8_t> stake_250 = pixels();
  State().GetTableRecord()->start.baseScore = 300;
  view->ShowBaseScoreBoard();
  EXPECT_NE(pixels(), stake_250);
  State().GetTableRecord()->start.baseScore = 250;
  // Painting 250 twice after 300 shows that each painting starts from a cleared board: leftover
  // digits, or edges blended a second time, would make the pixels differ from the first copy.
  view->ShowBaseScoreBoard();
  view->ShowBaseScoreBoard();
  EXPECT_EQ(pixels(), stake_250);
}

// A window that grows past the wide layout's width, or shrinks below it,
// finds the base-score board drawn with that layout's label, at the new
// view's corner.
TEST_F(ClockTest, TheBaseScoreBoardTakesTheLayoutOfANewWidth) {
  Make();
  State().GetTableRecord()->start.tableLevel = 7;
  // Whether the board shows the label picture whole at (10, 10).
  auto shows = [this](CCanvasObject* board, const char* label) {
    CCanvasObject* canvas = view->CreateCanvas(250, 150, 0xFF00FF);
    canvas->SetColourKey(0xFF00FF);
    canvas->Clear();
    const ImageFrameRecord picture = view->LoadResource(label, 0);
    EXPECT_NE(picture.image, nullptr) << label;
    canvas->DrawImage(&picture, 10, 10, -1, -1, 0, 1.0);
    for (int y = 10; y < 10 + picture.height; ++y)
      for (int x = 10; x < 10 + picture.width; ++x)
        if (board->GetPixelColour(x, y) != canvas->GetPixelColour(x, y)) return false;
    return true;
  };
  // The widths are 1000 and 1620 - 20 = 1600, one on each side of the layout change. The wide view
  // does not start at 0, so the board's corner at (30, 40) shows that it moved with the view.
  const RECT narrow{0, 0, 1000, 700}, wide{20, 30, 1620, 930};
  view->SetViewRect(&narrow);
  view->ShowBaseScoreBoard();
  CCanvasObject* board = view->BaseScoreBoard();
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(shows(board, "str_基础分"));

  // ShowBaseScoreBoard is not called again here: changing the view rectangle must by itself redraw
  // the label and move the board.
  view->SetViewRect(&wide);
  EXPECT_TRUE(board->IsVisible());
  EXPECT_TRUE(shows(board, "放大版_文字_基础分"));
  EXPECT_FALSE(shows(board, "str_基础分"));
  EXPECT_EQ(board->GetLeft(), wide.left + 10);
  EXPECT_EQ(board->GetTop(), wide.top + 10);

  view->SetViewRect(&narrow);
  EXPECT_TRUE(shows(board, "str_基础分"));
  EXPECT_EQ(board->GetLeft(), narrow.left + 10);

  // A hidden board stays hidden through a new width.
  board->Hide();
  view->SetViewRect(&wide);
  EXPECT_FALSE(board->IsVisible());
}

TEST_F(ClockTest, TheCounterButtonShowsThenHidesTheBoard) {
  Make(1, false, 0x40000);
  CCardCounterBoard* counter = view->CardCounterBoard;
  ASSERT_NE(counter, nullptr);
  EXPECT_FALSE(counter->IsVisible());
  view->PlaceCardCounter();
  EXPECT_TRUE(counter->IsVisible());
  RECT r;
  view->GetViewRect(&r);
  const int32_t button_h = view->LoadResource("btn_Cardmaster", 0).height;
  EXPECT_EQ(counter->GetRight(), r.right);
  // The counter's lower edge rests on the top of its button, so the button's height is taken off
  // the view's bottom.
  EXPECT_EQ(counter->GetBottom(), r.bottom - button_h);
  // The same call works as a toggle: it places and shows a hidden counter, and hides a visible
  // one.
  view->PlaceCardCounter();
  EXPECT_FALSE(counter->IsVisible());
}

TEST_F(ClockTest, WithoutACounterItsButtonDoesNothing) {
  Make(1);
  EXPECT_EQ(view->CardCounterBoard, nullptr);
  view->PlaceCardCounter();
  // There is nothing to check afterwards; the test passes if neither call reaches through the null
  // counter pointer.
  view->OnConnectionLost();
}

TEST_F(ClockTest, ALostConnectionFreezesTheCardsAndClearsTheTable) {
  Make(1, false, 0x40000);
  // Puts one card into the counter, so that the count of 0 at the end shows it was emptied and not
  // merely hidden.
  view->CardCounterBoard->AddCard(5);
  view->PlaceCardCounter();
  view->ShowBaseScoreBoard();
  // Gives all cards the same other state first, so finding kCardGone on each of them later must be
  // the work of OnConnectionLost.
  for (CCardHandCtrl* card : view->Cards) card->state = 1;
  auto* board = dynamic_cast<CGamePlayerBoard*>(view->Boards[2]);
  ASSERT_NE(board, nullptr);
  board->ShowKaiMark(1);
  board->ShowXuanMark(1);
  // The table window's match shade goes too.
  CCanvasObject* shade = view->CreateCanvas(10, 10, 0);
  shade->Show();
  t.window()->resultShade = shade;
  view->OnConnectionLost();
  EXPECT_FALSE(shade->IsVisible());
  for (CCardHandCtrl* card : view->Cards) ASSERT_EQ(card->state, kCardGone);
  // A mark may be gone in either of two ways, with its pointer null or its object hidden, so the
  // pointer is tested before it is used.
  EXPECT_FALSE(board->kaiMark && board->kaiMark->IsVisible());
  EXPECT_FALSE(board->xuanMark && board->xuanMark->IsVisible());
  EXPECT_FALSE(view->BaseScoreBoard()->IsVisible());
  EXPECT_FALSE(view->CardCounterBoard->IsVisible());
  EXPECT_EQ(view->CardCounterBoard->GetUnseenCount(), 0);
}

}  // namespace game_view_clock_test
