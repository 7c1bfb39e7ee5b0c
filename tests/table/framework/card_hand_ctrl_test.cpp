// The framework's card: its places for tables of 3 and 4 chairs, the size
// modes, the picture it shows per state and code, flights, marks and hover,
// and mouse input on it reaching the game view.
#include "table/framework/card_hand_ctrl.h"

#include <gtest/gtest.h>

#include "engine/core/game_core.h"
#include "engine/core/image_object.h"
#include "engine/core/module_message.h"
#include "tests/engine/core/recording_module.h"
#include "tests/table/framework/table_scene.h"

namespace card_hand_ctrl_test {

using card_layout::CardPlace;
using card_layout::CardSize;

// An 800 x 600 view whose corner is at (10, 20): mode 1, big 71x96, small 50x68.
CardPlace Place(int32_t chairs, int32_t seat, int32_t count, int32_t index) {
  CardPlace p;
  p.view = {10, 20, 810, 620};
  p.mode = 1;
  p.big = {71, 96};
  p.small = {50, 68};
  p.chairs = chairs;
  p.seat = seat;
  p.count = count;
  p.index = index;
  // The own seat lies in big cards, the other seats in small ones. Half of this height is part of
  // the expected y: the view's bottom 620, less 48, less 96 / 2, gives the 524 of the own hand
  // cases.
  p.body_height = seat == 0 ? 96 : 68;
  return p;
}

// One row of the layout table. The layout functions share one signature, so each row carries a
// pointer to the function under test beside its input and the wanted point.
struct PlaceCase {
  const char* what;
  POINT (*layout)(const CardPlace&);
  CardPlace place;
  POINT want;
};

// The place is taken by value, so the change lands on a copy and the helper can wrap Place()
// directly inside a table row.
CardPlace Raised(CardPlace p) {
  p.raised = true;
  return p;
}
CardPlace FaceUp(CardPlace p) {
  p.face_up = true;
  return p;
}
// Only the view, the mode and the big size change. The body height stays as Place() set it, 96 for
// seat 0 and not 110, so a new case whose y depends on that height must set it as well.
CardPlace Wide(CardPlace p) {  // 1200 x 800, mode 2: big 82x110
  p.view = {0, 0, 1200, 800};
  p.mode = 2;
  p.big = {82, 110};
  return p;
}

TEST(CardLayout, PlacesForTablesOfThreeAndFourChairs) {
  using namespace card_layout;
  // The middle of the view is (410, 320). Own cards are 16 apart around it, so the first of 3 is
  // at 410 - 16 = 394 and two cards sit at 410 - 8 and 410 + 8. Side hands count from half the
  // row: card 1 of 5 is 2.5 - 1 = 1.5 steps of 8 away, which gives 332 on the left and 308 on the
  // right. In the wide rows the step is 102, a card of 82 plus 20, so two cards stand 51 either
  // side of 600.
  const PlaceCase cases[] = {
      // The own hand: centred on the view, 48 above the bottom, 10 higher raised.
      {"own hand, first of 3", HandPosition, Place(3, 0, 3, 0), {394, 524}},
      {"own hand, raised", HandPosition, Raised(Place(3, 0, 3, 0)), {394, 514}},
      {"own hand, first of 2", HandPosition, Place(4, 0, 2, 0), {402, 524}},
      {"own hand, second of 2", HandPosition, Place(4, 0, 2, 1), {418, 524}},
      // Other hands: face down step 8, face up step 13; the left row runs up.
      {"3 chairs, left hand", HandPosition, Place(3, 1, 5, 1), {84, 332}},
      {"3 chairs, right hand", HandPosition, Place(3, 2, 5, 1), {736, 308}},
      {"4 chairs, left hand", HandPosition, Place(4, 1, 5, 1), {84, 332}},
      {"4 chairs, top hand face up", HandPosition, FaceUp(Place(4, 2, 4, 0)), {436, 94}},
      {"4 chairs, right hand", HandPosition, Place(4, 3, 5, 1), {736, 308}},
      {"6 chairs: the corner", HandPosition, Place(6, 1, 5, 1), {10, 20}},
      {"seat -1: the corner", HandPosition, Place(3, -1, 5, 1), {10, 20}},
      // Played rows.
      {"3 chairs, own played", PlayedPosition, Place(3, 0, 4, 1), {394, 376}},
      {"3 chairs, left played", PlayedPosition, Place(3, 1, 3, 2), {258, 320}},
      {"3 chairs, right played", PlayedPosition, Place(3, 2, 3, 0), {546, 320}},
      {"4 chairs, left played", PlayedPosition, Place(4, 1, 3, 2), {258, 320}},
      {"4 chairs, top played", PlayedPosition, Place(4, 2, 1, 0), {410, 204}},
      {"4 chairs, right played", PlayedPosition, Place(4, 3, 3, 0), {546, 320}},
      {"5 chairs: the corner", PlayedPosition, Place(5, 1, 3, 0), {10, 20}},
      {"seat 9: the corner", PlayedPosition, Place(4, 9, 3, 0), {10, 20}},
      // The pile: two columns, two cards a step of 2 pixels.
      {"pile, first", PilePosition, Place(3, 0, 0, 0), {437, 104}},
      {"pile, fourth", PilePosition, Place(3, 0, 0, 3), {437, 106}},
      {"pile, second deck", PilePosition, Place(3, 0, 0, 55), {383, 104}},
      {"pile, no row", PilePosition, Place(3, 0, 0, -1), {437, 104}},
      // A row across the view: an even row sits half a step either side.
      {"row of 2, first", RowPosition, Wide(Place(3, 0, 2, 0)), {549, 200}},
      {"row of 2, second", RowPosition, Wide(Place(3, 0, 2, 1)), {651, 200}},
      {"row of 3, first", RowPosition, Wide(Place(4, 0, 3, 0)), {498, 200}},
      {"row of 3, middle", RowPosition, Wide(Place(4, 0, 3, 1)), {600, 200}},
  };
  // A seat or chair count without a place of its own is expected to give the view's corner (10,
  // 20), not the origin, so the offset of the view is tested there too.
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    const POINT got = c.layout(c.place);
    EXPECT_EQ(got.x, c.want.x);
    EXPECT_EQ(got.y, c.want.y);
  }
}

TEST(CardLayout, SizeModesAndSpacingFollowTheViewWidth) {
  using namespace card_layout;
  // The widths stand on both sides of each limit: 1000 is still mode 1 and 1001 is mode 2, 1400 is
  // still mode 2 and 1401 is mode 3. The small size and the other hands' spacing change only at
  // the second limit.
  const struct {
    int32_t width, mode, own, other;
    CardSize big, small;
  } cases[] = {{1000, 1, 16, 13, {71, 96}, {50, 68}},
               {1001, 2, 20, 13, {82, 110}, {50, 68}},
               {1400, 2, 20, 13, {82, 110}, {50, 68}},
               {1401, 3, 22, 16, {98, 132}, {71, 96}}};
  test::TableScene s;
  s.AddCards();
  CCardHandCtrl* card = s.Card();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    // The view must have its new width before ChooseCardSize() runs, because the mode is taken
    // from it. One card serves the whole table, so each pass also has to replace the sizes left by
    // the pass before.
    s.SetViewRect({0, 0, c.width, 700});
    card->ChooseCardSize();
    EXPECT_EQ(card->sizeMode, c.mode);
    EXPECT_EQ(card->GetOwnSpacing(), c.own);
    EXPECT_EQ(card->GetOtherSpacing(), c.other);
    EXPECT_EQ(card->bigWidth, c.big.width);
    EXPECT_EQ(card->GetBigCardHeight(), c.big.height);
    EXPECT_EQ(card->smallWidth, c.small.width);
    EXPECT_EQ(card->smallHeight, c.small.height);
    EXPECT_EQ(card->GetWidth(), c.big.width);
  }
}

// Fixture with one card in a scene of 3 chairs whose pictures are loaded. SetUp() adds the
// pictures before it fetches the card, and the tests then set the card's fields by hand and call
// Draw().
class CardDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    s.AddCards();
    s.h.app().player_count = 3;
    card = s.Card();
    card->ChooseCardSize();  // 640 wide: mode 1
  }
  // The picture and frame the body shows.
  ImageFrameRecord Shown() {
    ImageFrameRecord r;
    card->GetBodyImage()->GetImage()->GetFrameRecord(&r);
    return r;
  }
  // The wanted image must exist, otherwise two missing pictures would compare equal and pass. The
  // record fetched from the scene is for frame 0, so the frame is checked separately on the body.
  bool Shows(const char* name, int32_t frame) {
    const ImageFrameRecord want = s.h.Picture(name, 0);
    const ImageFrameRecord got = Shown();
    return want.image && got.image == want.image && card->GetBodyImage()->GetFrame() == frame;
  }

  test::TableScene s;
  CCardHandCtrl* card = nullptr;
};

TEST_F(CardDraw, EachStateShowsItsPictureTurnAndDepth) {
  // The frame is the code modulo 54: 60 gives 6, 107 gives 53 and 215 = 3 * 54 + 53 gives 53.
  // Codes -1 and 216 lie just outside the range and show the back even when face up. A played card
  // shows its face although face_up is 0. Its depth is the row index plus 2000 plus 324 * (10 -
  // seat), so seat 1 with index 1 gives 1 + 2000 + 9 * 324 = 4917.
  const struct {
    const char* what;
    int32_t state, seat, code, face_up, index;
    const char* picture;
    int32_t frame, angle;
    double depth;
    bool shown;
  } cases[] = {
      {"pile", 0, 0, 5, 1, 7, "牌背面50x68", 0, 0, -7, true},
      {"own hand face up", 1, 0, 60, 1, 2, "牌正面71x96", 6, 0, 1020, true},
      {"own hand face down", 1, 0, 60, 0, 2, "牌背面71x96", 0, 0, 1020, true},
      {"own hand, code -1", 1, 0, -1, 1, 2, "牌背面71x96", 0, 0, 1020, true},
      {"own hand, code 216", 1, 0, 216, 1, 2, "牌背面71x96", 0, 0, 1020, true},
      {"own hand, code 215", 1, 0, 215, 1, 2, "牌正面71x96", 53, 0, 1020, true},
      {"left hand face up", 1, 1, 3, 1, 4, "牌正面50x68", 3, 270, 960, true},
      {"right hand, code 216", 1, 2, 216, 1, 4, "牌背面50x68", 0, 90, 960, true},
      {"played", 2, 1, 107, 0, 1, "牌正面71x96", 53, 0, 1 + 2000 + 9 * 324, true},
      {"played, code -1", 2, 0, -1, 1, 1, "牌背面71x96", 0, 0, 1 + 2000 + 10 * 324, true},
      {"played, code 216", 2, 2, 216, 1, 0, "牌背面71x96", 0, 0, 2000 + 8 * 324, true},
      {"not shown", 3, 0, 5, 1, 0, nullptr, 0, 0, 0, false},
      {"state 7", 7, 0, 5, 1, 0, nullptr, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same card is drawn in each pass, so the fields that decide the result are all written
    // again before Draw().
    card->state = c.state;
    card->seat = c.seat;
    card->code = c.code;
    card->faceUp = c.face_up;
    card->rowIndex = c.index;
    card->rowCount = 10;
    card->Draw();
    EXPECT_EQ(card->IsVisible() != 0, c.shown);
    // Hidden cases have a null picture name, which must not reach Shows().
    if (!c.shown) continue;
    EXPECT_TRUE(Shows(c.picture, c.frame));
    EXPECT_DOUBLE_EQ(card->GetBodyImage()->GetAngle(), c.angle);
    EXPECT_DOUBLE_EQ(card->GetZ(), c.depth);
  }
}

TEST_F(CardDraw, AFlyingCardKeepsItsPlaceUntilTheFlightEnds) {
  card->code = 20;
  card->state = kCardInHand;
  card->seat = 0;
  card->rowCount = 1;
  card->rowIndex = 0;
  card->Draw();
  // The drawn position is kept before the card changes state, as the reference for a card that has
  // not moved yet.
  const double hand_x = card->GetX(), hand_y = card->GetY();

  card->state = kCardPlayed;
  // The flag has to be set before Draw(). With it, Draw() stores the target in the x and y fields
  // and changes the picture, while GetX() and GetY() still give the old place.
  card->flying = 1;
  card->Draw();
  const POINT target = card->GetPlayedPosition();
  EXPECT_EQ(card->x, target.x);
  EXPECT_EQ(card->y, target.y);
  EXPECT_DOUBLE_EQ(card->GetX(), hand_x);
  EXPECT_DOUBLE_EQ(card->GetY(), hand_y);
  EXPECT_TRUE(Shows("牌正面71x96", 20));

  // An event of another kind on the same card must not end the flight.
  EngineEvent other{card->GetId(), kCardEventLeftDown, 0, 0};
  card->SendEvent(&other);
  EXPECT_EQ(card->flying, 1);
  EXPECT_DOUBLE_EQ(card->GetX(), hand_x);

  // Only this event clears the flag and puts the object on the target that Draw() stored earlier.
  EngineEvent landed{card->GetId(), kCardEventFlightEnd, 0, 0};
  EXPECT_EQ(card->SendEvent(&landed), 0u);
  EXPECT_EQ(card->flying, 0);
  EXPECT_DOUBLE_EQ(card->GetX(), target.x);
  EXPECT_DOUBLE_EQ(card->GetY(), target.y);
}

TEST_F(CardDraw, MarkedBeatsHoveredAndEachLowersTheAlpha) {
  // With both flags set the alpha is that of a marked card. The tint cannot tell the two apart,
  // since it is the same for marked and hovered.
  const struct {
    int32_t marked, hover;
    double alpha;
    uint32_t tint;
  } cases[] = {{0, 0, 1.0, kCardTintNone},
               {0, 1, kCardAlphaHovered, kCardTintSelected},
               {1, 0, kCardAlphaMarked, kCardTintSelected},
               {1, 1, kCardAlphaMarked, kCardTintSelected}};
  card->state = kCardInHand;
  card->seat = 0;
  card->code = 10;
  card->faceUp = 1;
  card->rowIndex = 0;
  card->rowCount = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "marked " << c.marked << " hover " << c.hover);
    card->marked = c.marked;
    card->hover = c.hover;
    card->Draw();
    EXPECT_DOUBLE_EQ(card->GetAlpha(), c.alpha);
    EXPECT_EQ(card->GetBodyImage()->GetImage()->GetTint(), c.tint);
  }
  // Raising clears the mark; lowering too, and moves the card 10 down.
  card->marked = 1;
  // The mark is set again before Lower(), because Raise() has just cleared it and the second check
  // would otherwise prove nothing.
  card->Raise();
  EXPECT_EQ(card->marked, 0);
  const double raised_y = card->GetY();
  card->marked = 1;
  card->Lower();
  EXPECT_EQ(card->marked, 0);
  EXPECT_DOUBLE_EQ(card->GetY(), raised_y + 10);
  // Time has to pass first, so that a stamp of 500 or more cannot be mistaken for a field that was
  // left at zero.
  s.h.RunFor(500);
  card->RaiseStamped();
  EXPECT_EQ(card->raiseTime, card->GetTime());
  EXPECT_GE(card->raiseTime, 500u);
}

TEST_F(CardDraw, ResetForgetsTheCardsOwnerAndCode) {
  card->state = kCardInHand;
  card->seat = 1;
  card->ownerChair = 2;
  card->code = 40;
  card->faceUp = 1;
  card->marked = 1;
  card->Draw();
  // Owner, seat and code go back to -1 because 0 is a usable value for each of them. The Draw()
  // further down shows that the reset state also hides the card.
  card->Reset();
  EXPECT_EQ(card->state, kCardNotShown);
  EXPECT_EQ(card->ownerChair, -1);
  EXPECT_EQ(card->seat, -1);
  EXPECT_EQ(card->code, -1);
  EXPECT_EQ(card->faceUp, 0);
  EXPECT_EQ(card->raised, 0);
  EXPECT_EQ(card->marked, 0);
  card->Draw();
  EXPECT_EQ(card->IsVisible(), 0u);
}

TEST_F(CardDraw, MouseInputOnTheCardReachesTheGameView) {
  card->state = kCardInHand;
  card->seat = 0;
  card->code = 1;
  card->faceUp = 1;
  card->rowIndex = 0;
  card->rowCount = 1;
  card->Draw();
  s.h.Frames(2);
  // The pointer is aimed at the position the card was really drawn at, cut to whole pixels, so the
  // test does not depend on the layout numbers.
  const int x = int(card->GetX()), y = int(card->GetY());
  s.h.MouseMove(x, y);
  s.h.MouseDown(x, y);
  s.h.MouseUp(x, y);
  // This point is off the card and brings the leave event.
  s.h.MouseMove(5, 5);
  std::vector<uint32_t> ids;
  for (const test::ViewEvent& e : s.view->events) ids.push_back(e.id);
  // The whole list is compared, so a repeated or additional event fails as well as a missing or
  // misplaced one.
  EXPECT_EQ(ids, (std::vector<uint32_t>{kCardEventEnter, kCardEventLeftDown, kCardEventLeftUp,
                                        kCardEventLeave}));
  for (const test::ViewEvent& e : s.view->events) {
    EXPECT_EQ(e.p1, reinterpret_cast<uintptr_t>(card));
    EXPECT_TRUE(e.has_mouse);
  }
  // Stops the test before index 1, the left press, is read from a list that is too short.
  ASSERT_GE(s.view->events.size(), 2u);
  EXPECT_EQ(s.view->events[1].mouse.x, x);
  EXPECT_EQ(s.view->events[1].mouse.y, y);
}

TEST(CardControl, MissingPicturesAreReportedAndLeaveAnEmptyBody) {
  // Locals are destroyed in reverse order, so the journal has to be declared before the scene.
  test::ModuleJournal journal;  // outlives the engine, which owns the sink
  test::TableScene s;
  s.h.core().LoadModule(new test::RecordingModule(ORVALIS_MODULE_ERROR_SINK, &journal), 1, 0);
  // Drops whatever loading the module logged, so that the two entries expected below come from
  // making the card.
  journal.events.clear();
  CCardHandCtrl* card = s.Card();
  ASSERT_NE(card->GetBodyImage(), nullptr);
  EXPECT_EQ(journal.events,
            std::vector<std::string>(2, "1010 msg 1002 0 0"));  // the two backs
  // Without pictures the sizes are still those of mode 1, so layout code has numbers to work with.
  EXPECT_EQ(card->bigWidth, 71);
  EXPECT_EQ(card->smallHeight, 68);
  // Runs 4 * 4 * 3 = 48 combinations, with seats and codes outside their ranges among them.
  // Nothing is compared: the loop passes if Draw() gets through with no picture to show.
  for (int32_t state : {0, 1, 2, 3}) {
    for (int32_t seat : {-1, 0, 1, 9}) {
      for (int32_t code : {-1, 0, 216}) {
        card->state = state;
        card->seat = seat;
        card->code = code;
        card->faceUp = 1;
        card->Draw();
      }
    }
  }
  // The engine also has to render the empty body once.
  s.h.Frames(1);
}

}  // namespace card_hand_ctrl_test
