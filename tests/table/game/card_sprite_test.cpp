// This game's card as drawn: its five listeners, its place, turn and depth
// in each state at two view sizes, the back of a played card without a
// code, and the count labels of the own hand and of a large play.
#include "table/game/card_sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "tests/table/framework/table_scene.h"

namespace card_sprite_test {

// A card whose layout width and game phase are plain fields, so a test can set them directly
// instead of building a view in that condition.
class TestSprite : public CCardSprite {
 public:
  bool wide = false;
  int32_t phase = 0;

 protected:
  bool IsWideLayout() override { return wide; }
  int32_t GetPhaseFlags() override { return phase; }
};

class SpriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.AddCards();
    // The plate, mark and digit pictures have to be in the skin before Sprite creates a card that
    // draws with them.
    s.h.AddSkin({{kSmallPlatePicture, 176, 48, 3},
                 {kCardMarkPicture, 16, 16, 1},
                 {kCardCountDigits, 28, 32, 10}});
    s.SetViewRect({0, 0, 1024, 768});
  }
  // Makes a card that is ready to draw but not yet drawn: the caller may still change its fields
  // and then calls Draw itself. By default it is face up, and it always starts unraised.
  TestSprite* Sprite(int32_t state, int32_t seat, int32_t code, int32_t n, int32_t i,
                     int32_t face_up = 1) {
    auto* card = s.h.Add(new TestSprite);
    card->SetApp(&s.h.app());
    card->Create();
    // Set before ChooseCardSize, so that the size is chosen for the current view: 1024 is narrow,
    // 1600 is wide.
    card->wide = view_width > 1400;
    card->ChooseCardSize();
    card->state = state;
    card->seat = seat;
    card->code = code;
    card->rowCount = n;
    card->rowIndex = i;
    card->faceUp = face_up;
    card->raised = 0;
    return card;
  }
  // Only cards made afterwards follow the new width, since Sprite copies it into the card's wide
  // field once.
  void Resize(int32_t w, int32_t h) {
    view_width = w;
    s.SetViewRect({0, 0, w, h});
  }
  // True when the body shows this frame of the named picture. The check for a null image keeps a
  // picture missing on both sides from passing as a match.
  bool BodyShows(CCardSprite* card, const std::string& name, int32_t frame) {
    ImageFrameRecord got;
    card->GetBodyImage()->GetImage()->GetFrameRecord(&got);
    return got.image && got.image == s.h.Picture(name.c_str(), frame).image &&
           card->GetBodyImage()->GetFrame() == frame;
  }

  test::TableScene s;
  int32_t view_width = 1024;
};

TEST_F(SpriteTest, FiveListenersAndNoSweep) {
  // No Draw is called in this test, so the listeners, the mark and the label have to exist from
  // creation on.
  CCardSprite* card = Sprite(1, 0, 0, 1, 0);
  CImageObject* body = card->GetBodyImage();
  const struct {
    uint32_t trigger, event;
  } want[] = {{ORVALIS_EVENT_LBUTTON_DOWN, kCardEventLeftDown},
              {ORVALIS_EVENT_LBUTTON_UP, kCardEventLeftUp},
              {ORVALIS_EVENT_RBUTTON_DOWN, kCardEventRightDown},
              {ORVALIS_EVENT_MOUSE_ENTER, kCardEventEnter},
              {ORVALIS_EVENT_MOUSE_LEAVE, kCardEventLeave}};
  for (const auto& w : want) {
    // The listener found under a trigger carries in its id the card event that the trigger is
    // turned into.
    const EngineEvent* l = body->HasListener(w.trigger);
    ASSERT_NE(l, nullptr) << w.trigger;
    EXPECT_EQ(l->id, w.event);
  }
  // Dragging across a card has no listener of its own.
  EXPECT_EQ(body->HasListener(ORVALIS_EVENT_LDRAG_MOVE), nullptr);
  ASSERT_NE(card->GetMarkImage(), nullptr);
  EXPECT_EQ(card->GetMarkImage()->IsVisible(), 0u);
  ASSERT_NE(card->GetCountCanvas(), nullptr);
  EXPECT_EQ(card->GetCountCanvas()->GetPixelWidth(), kCountCanvasWidth);
}

TEST_F(SpriteTest, EachStateDrawsAtItsPlaceTurnAndDepth) {
  struct Row {
    const char* what;
    int32_t width, height, state, seat, code, n, i, face_up, raised;
    int32_t x, y, rotation;
    double depth;
    int32_t body_w;
  } rows[] = {
      {"own last", 1024, 768, 1, 0, 5, 36, 35, 1, 0, 792, 685, 0, 4850, 71},
      {"own raised", 1024, 768, 1, 0, 5, 36, 35, 1, 1, 792, 671, 0, 4850, 71},
      {"top face down", 1024, 768, 1, 3, -1, 36, 0, 0, 0, 459, 69, 0, 4500, 50},
      {"left lower", 1024, 768, 1, 1, 7, 10, 0, 1, 0, 69, 537, 270, 4500, 50},
      {"right upper", 1024, 768, 1, 4, -1, 10, 9, 0, 0, 955, 308, 90, 4410, 50},
      {"play of five", 1024, 768, 2, 0, 40, 5, 4, 1, 0, 544, 519, 0, 2544, 71},
      {"middle row", 1024, 768, 8, 0, 40, 5, 0, 1, 0, 328, 100, 0, 0, 82},
      {"own first wide", 1600, 900, 1, 0, 5, 36, 0, 1, 0, 415, 799, 0, 4500, 98},
      {"top wide", 1600, 900, 1, 3, -1, 36, 0, 0, 0, 748, 83, 0, 4500, 71},
      {"play wide", 1600, 900, 2, 0, 40, 5, 0, 1, 0, 756, 597, 0, 2540, 98},
      {"middle wide", 1600, 900, 8, 0, 40, 5, 4, 1, 0, 1016, 100, 0, 40, 98},
  };
  for (const Row& r : rows) {
    // The view has to change before Sprite runs, because the card takes its width and size when it
    // is made.
    Resize(r.width, r.height);
    TestSprite* card = Sprite(r.state, r.seat, r.code, r.n, r.i, r.face_up);
    card->raised = r.raised;
    card->Draw();
    EXPECT_NE(card->IsVisible(), 0u) << r.what;
    // The casts drop fractions, so a place that falls on half a pixel is compared by its whole
    // part.
    EXPECT_EQ(int32_t(card->GetX()), r.x) << r.what;
    EXPECT_EQ(int32_t(card->GetY()), r.y) << r.what;
    EXPECT_EQ(int32_t(card->GetBodyImage()->GetAngle()), r.rotation) << r.what;
    EXPECT_DOUBLE_EQ(card->GetZ(), r.depth) << r.what;
    EXPECT_EQ(int32_t(card->GetBodyImage()->GetWidth()), r.body_w) << r.what;
  }
}

TEST_F(SpriteTest, PlayedCardsWithoutAValidCodeShowTheirBack) {
  // No code, the first number past four decks of 54, and one far beyond. The cards are marked face
  // up, so the code alone brings out the back.
  for (int32_t code : {-1, 216, 999}) {
    TestSprite* card = Sprite(kCardPlayed, 0, code, 1, 0);
    card->Draw();
    EXPECT_TRUE(BodyShows(card, "牌背面71x96", 0)) << code;
  }
  // Code 67 is in the second deck, and 67 - 54 gives face 13: the deck does not show in the
  // picture.
  TestSprite* card = Sprite(kCardPlayed, 0, 54 + 13, 1, 0);
  card->Draw();
  EXPECT_TRUE(BodyShows(card, "牌正面71x96", 13));
}

TEST_F(SpriteTest, StatesWithoutAPlaceAreHidden) {
  for (int32_t state : {0, 3, 7}) {
    // The card is first drawn in a state that shows it, which proves that the later Draw hides it
    // and that it was not merely hidden from the start.
    TestSprite* card = Sprite(1, 0, 5, 1, 0);
    card->Draw();
    ASSERT_NE(card->IsVisible(), 0u);
    card->state = state;
    card->Draw();
    EXPECT_EQ(card->IsVisible(), 0u) << state;
  }
}

TEST_F(SpriteTest, APlayShowsItsSizeFromFiveToThirtyFive) {
  // The label of a card that was never drawn gives the colour of an empty place.
  const uint32_t none = s.h.CanvasPixel(Sprite(2, 0, 1, 1, 0)->GetCountCanvas(), 10, 16);
  // The cases lie on both sides of the limits: 4 and 36 show nothing, 7 and 35 do. A one-digit
  // count leaves the second place empty.
  struct Row {
    int32_t count;
    bool shown;
    int32_t first, second;  // digit frames at x 1 and 25 (-1: none)
  } rows[] = {{4, false, -1, -1}, {7, true, 7, -1}, {12, true, 1, 2}, {35, true, 3, 5},
              {36, false, -1, -1}};
  for (const Row& r : rows) {
    // The row has five cards in each case; the label follows count and not rowCount.
    TestSprite* card = Sprite(kCardPlayed, 0, 20, 5, 0);
    card->count = r.count;
    card->Draw();
    CCanvasObject* label = card->GetCountCanvas();
    EXPECT_EQ(label->IsVisible() != 0, r.shown) << r.count;
    if (!r.shown) continue;
    // Digits are 28 wide and start at x 1 and 25, so they overlap slightly. Column 10 lies in the
    // first alone and column 40 in the second alone.
    EXPECT_EQ(s.h.CanvasPixel(label, 10, 16), test::SkinColour(kCardCountDigits, r.first))
        << r.count;
    EXPECT_EQ(s.h.CanvasPixel(label, 40, 16),
              r.second < 0 ? none : test::SkinColour(kCardCountDigits, r.second))
        << r.count;
    // Its own size, not the card's; its left edge on the card's, its centre
    // 17 above the card's bottom.
    EXPECT_EQ(label->GetWidth(), kCountCanvasWidth);
    EXPECT_EQ(label->GetHeight(), kCountCanvasHeight);
    EXPECT_NEAR(label->GetLeft(), card->GetBodyImage()->GetLeft(), 0.5);
    EXPECT_DOUBLE_EQ(label->GetY(), card->GetBodyImage()->GetBottom() - 17);
  }
}

TEST_F(SpriteTest, TheOwnCountShowsOnlyWhileAGameIsOn) {
  TestSprite* card = Sprite(kCardInHand, 0, 20, 5, 0);
  // A count of 3 would be too small for a play's label; the own hand has no such lower limit.
  card->count = 3;
  card->Draw();
  EXPECT_EQ(card->GetCountCanvas()->IsVisible(), 0u);
  // Only the phase changes between the two draws, so it alone brings out the label.
  card->phase = kPhaseGameOn;
  card->Draw();
  EXPECT_NE(card->GetCountCanvas()->IsVisible(), 0u);
  EXPECT_NEAR(card->GetCountCanvas()->GetLeft(), card->GetBodyImage()->GetLeft(), 0.5);
  // The label sits lower than on a play, with its centre 8 above the card's bottom instead of 17.
  EXPECT_DOUBLE_EQ(card->GetCountCanvas()->GetY(), card->GetBodyImage()->GetBottom() - 8);
  // Face down, or in another hand: none.
  card->faceUp = 0;
  card->Draw();
  EXPECT_EQ(card->GetCountCanvas()->IsVisible(), 0u);
  // Turned face up again, so that in the next draw the seat is the only reason left for hiding the
  // label.
  card->faceUp = 1;
  card->seat = 3;
  card->Draw();
  EXPECT_EQ(card->GetCountCanvas()->IsVisible(), 0u);
}

// A label that is hidden holds nothing, whatever it showed before and however
// often the card is drawn without one (a card shown by other means must not
// bring back an old count).
TEST_F(SpriteTest, AHiddenLabelIsBlank) {
  // A second card that is never drawn supplies the blank pixels, as this one's label is drawn over
  // from the first step on.
  CCanvasObject* fresh = Sprite(kCardPlayed, 0, 20, 5, 0)->GetCountCanvas();
  // Four bytes a pixel. The size is used for both labels, which are made in the same way.
  const size_t bytes = size_t(fresh->GetPixelWidth()) * size_t(fresh->GetPixelHeight()) * 4;
  const std::vector<uint8_t> blank(fresh->GetPixels(), fresh->GetPixels() + bytes);
  TestSprite* card = Sprite(kCardPlayed, 0, 20, 5, 0);
  CCanvasObject* label = card->GetCountCanvas();
  // Copies the pixels afresh at each call, so each comparison sees the label as the latest Draw
  // left it.
  const auto pixels = [&] { return std::vector<uint8_t>(label->GetPixels(), label->GetPixels() + bytes); };
  // The steps run in order on one card, so each begins with what the previous one left. Both shown
  // labels are followed by a hidden one, which would reveal leftover digits.
  struct Step {
    const char* name;
    int32_t state, count, phase;
    bool shown;
  } steps[] = {{"a play of 12", kCardPlayed, 12, 0, true},
               {"a play of 4", kCardPlayed, 4, 0, false},
               {"drawn again", kCardPlayed, 4, 0, false},
               {"in the hand, a game on", kCardInHand, 3, kPhaseGameOn, true},
               {"the game over", kCardInHand, 3, 0, false},
               {"put away", kCardNotShown, 3, 0, false}};
  for (const Step& step : steps) {
    card->state = step.state;
    card->count = step.count;
    card->phase = step.phase;
    card->Draw();
    EXPECT_EQ(label->IsVisible() != 0, step.shown) << step.name;
    // Checked in both directions: a hidden label matches the blank one byte for byte, and a shown
    // one has to differ from it.
    EXPECT_EQ(pixels() == blank, !step.shown) << step.name;
  }
}

}  // namespace card_sprite_test
