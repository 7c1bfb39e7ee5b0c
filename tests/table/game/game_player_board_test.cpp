// This game's player board: filling and emptying a seat, the plate's frame
// by seat, the finish badge, the bomb badge, the counting score, the status
// image, the places of its marks at both layouts, and the chat bubble with
// its faces and its five seconds.
#include "table/game/game_player_board.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/render/text_renderer.h"
#include "engine/widgets/number_control.h"
#include "table/game/card_sprite.h"
#include "tests/support/glyph_runs.h"
#include "tests/support/png_writer.h"
#include "tests/table/framework/table_scene.h"

namespace game_player_board_test {

constexpr int32_t kPlateW = 176, kPlateH = 48;

class TestBoard : public CGamePlayerBoard {
 public:
  bool wide = false;
  int scored = 0;
  void OnScoreCounted() override { ++scored; }

 protected:
  bool IsWideLayout() override { return wide; }
};

// A game view that says whether play is open.
class FlagView : public test::RecordingGameView, public IGameViewFlags {
 public:
  int32_t IsPlayOpened() override { return opened; }
  int32_t opened = 0;
};

std::vector<test::SkinPicture> BoardPictures() {
  std::vector<test::SkinPicture> out = {
      {kBoardPlatePicture, kPlateW, kPlateH, 3}, {kBoardAutoPlayPicture, 28, 28, 4},
      {kBoardOfflinePicture, 28, 28, 4},         {kBoardBadgePicture, 28, 28, 10},
      {kBoardReadyPicture, 60, 30, 1},           {"放大版_animation_Ready", 80, 40, 1},
      {"ScoreDigit", 10, 14, 10},                {"ScoreUnite", 14, 14, 1},
      {"放大版_数字_牌数", 10, 14, 10},          {"放大版_word_zhang", 14, 14, 1},
      {kXuanPicture, 24, 24, 1},                 {kKaiPicture, 20, 24, 1},
      {kPassPicture, 40, 30, 1},                 {kGiveUpPicture, 40, 30, 1},
      {kBurnPicture, 60, 40, 4},                 {kBombPicture, 30, 30, 1},
      {kChatPicture, 170, 120, 5},               {"wzf嗯哈", 48, 48, 4},
  };
  for (int i = 1; i <= 7; ++i) out.push_back({"vozuv_" + std::to_string(i), 60, 28, 1});
  return out;
}

class BoardTest : public ::testing::Test {
 protected:
  BoardTest() : s(1024, 768) {}
  void SetUp() override {
    s.h.AddSkin(BoardPictures());
    s.view->SetName("recorder");
    view = s.h.Add(new FlagView);
    view->SetName(kGameViewName);
    SetView({10, 20, 1034, 788});
    s.h.SeatUser(2, 502, "Bob");
    pen = s.h.Add(new CNumberControl);
    pen->LoadDigits("ScoreDigit", 0);
    pen->SetName(kDigitPenName);
    pen->Hide();
  }
  void SetView(RECT r) { view->SetViewRect(&r); }
  TestBoard* Board(int32_t seat) {
    auto* board = s.h.Add(new TestBoard);
    board->SetApp(&s.h.app());
    board->Create(seat);
    board->Layout();
    return board;
  }
  bool Shows(CImageObject* image, const std::string& name, int32_t frame = 0) {
    ImageFrameRecord got;
    image->GetImage()->GetFrameRecord(&got);
    return got.image && got.image == s.h.Picture(name.c_str(), frame).image &&
           image->GetFrame() == frame;
  }
  static POINT At(CEngineObject* o) { return {int32_t(o->GetX()), int32_t(o->GetY())}; }
  static bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

  test::TableScene s;
  FlagView* view = nullptr;
  CNumberControl* pen = nullptr;
};

TEST_F(BoardTest, SetUserFillsAndClearEmptiesTheSeat) {
  TestBoard* board = Board(2);
  EXPECT_EQ(board->FindObjectByName("玩家姓名板2"), board);
  board->SetChair(-1);
  EXPECT_EQ(board->GetChair(), -1);
  EXPECT_EQ(board->IsVisible(), 0u);
  board->SetChair(2);
  EXPECT_EQ(board->GetChair(), 2);
  EXPECT_NE(board->IsVisible(), 0u);
  const EngineEvent* detail = board->GetPlate()->HasListener(ORVALIS_EVENT_RBUTTON_DOWN);
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->id, kBoardEventDetailRight);
  EXPECT_EQ(detail->p1, 502u);
  board->ShowXuanMark(1);
  board->ShowBombCount(3);
  board->ShowFinishBadge(2, 0);
  board->AddScore(40);
  board->ClearTurnState();
  EXPECT_EQ(board->xuanMark->IsVisible(), 0u);
  EXPECT_EQ(board->bombBadge->IsVisible(), 0u);
  EXPECT_EQ(board->finishBadge->IsVisible(), 0u);
  EXPECT_EQ(board->scoreDigits->IsVisible(), 0u);
  board->ShowKaiMark(1);
  board->ShowBombCount(3);
  board->SetChair(-1);  // changes nothing
  EXPECT_EQ(board->GetChair(), 2);
  board->Detach();
  EXPECT_EQ(board->GetChair(), -1);
  EXPECT_EQ(board->IsVisible(), 0u);
  EXPECT_EQ(board->kaiMark->IsVisible(), 0u);
  EXPECT_EQ(board->bombBadge->IsVisible(), 0u);
  EXPECT_EQ(board->GetPlate()->HasListener(ORVALIS_EVENT_MOUSE_ENTER), nullptr);
}

TEST_F(BoardTest, PlatesTakeTheirSeatsFrameWhateverTheTurn) {
  for (int32_t seat = 0; seat < 6; ++seat) {
    TestBoard* board = Board(seat);
    board->SetChair(2);
    board->SetTurnMark(1);
    const int32_t frame = seat % 2 ? 2 : 0;
    EXPECT_EQ(s.h.CanvasPixel(board->GetPlate(), 3, 3), test::SkinColour(kBoardPlatePicture, frame))
        << seat;
  }
}

// Without a character picture a short name stays centred on the plate; a
// long one fills its box (half the plate and 56 pixels, centred: 16 to 160)
// and ends in dots.
TEST_F(BoardTest, WithoutAPictureAShortNameStaysCentred) {
  TestBoard* board = Board(0);
  CCanvasObject* plate = board->GetPlate();
  const auto runs = [&] {
    return test::FirstText(test::GlyphRuns(0, kPlateW, [&](int x) {
      // The name's colour, less the shade the blend may take.
      const uint32_t p = s.h.CanvasPixel(plate, x, kPlateH / 2);
      for (int shift : {0, 8, 16})
        if (std::abs(int(p >> shift & 0xFF) - int(0x22D6F4u >> shift & 0xFF)) > 2) return false;
      return true;
    }));
  };
  board->SetChair(2);  // "Bob"
  std::vector<test::GlyphRun> bob = runs();
  ASSERT_EQ(test::ShownName(bob, "Bob", 14), "Bob");
  EXPECT_EQ((bob.front().start - 1 + bob.back().end() + 1) / 2, kPlateW / 2);
  s.h.SeatUser(2, 502, "长长长长长长长长长长长长长长长W");
  board->SetChair(2);
  std::vector<test::GlyphRun> full = runs();
  EXPECT_EQ(test::ShownName(full, "长长长长长长长长长长长长长长长W", 14), "长长长长长长长长长..");
  EXPECT_GE(full.front().start, 16 + 1);
  EXPECT_LE(full.back().end(), 160);
}

TEST_F(BoardTest, FinishBadgesTakeRanksOneToSixOrTheSpecialBadge) {
  TestBoard* board = Board(0);
  board->ShowFinishBadge(7, 0);
  board->ShowFinishBadge(0, 0);
  EXPECT_EQ(board->finishBadge->IsVisible(), 0u);
  board->ShowFinishBadge(4, 0);
  EXPECT_TRUE(Shows(board->finishBadge, "vozuv_4"));
  board->ShowFinishBadge(4, 1);
  EXPECT_NE(board->finishBadge->IsVisible(), 0u);
  EXPECT_TRUE(Shows(board->finishBadge, "vozuv_7"));
  EXPECT_TRUE(Same(At(board->finishBadge), board->GetFinishBadgePoint()));
  board->HideFinishBadge();
  EXPECT_EQ(board->finishBadge->IsVisible(), 0u);
}

TEST_F(BoardTest, TheBombBadgeDrawsTheIconAndTheCount) {
  TestBoard* board = Board(0);
  board->ShowBombCount(12);
  ASSERT_NE(board->bombBadge->IsVisible(), 0u);
  EXPECT_EQ(s.h.CanvasPixel(board->bombBadge, 10, 15), test::SkinColour(kBombPicture));
  // The digit pen's "1" and "2" from x 45, 7 down.
  EXPECT_EQ(s.h.CanvasPixel(board->bombBadge, 50, 12), test::SkinColour("ScoreDigit", 1));
  EXPECT_EQ(s.h.CanvasPixel(board->bombBadge, 60, 12), test::SkinColour("ScoreDigit", 2));
  board->ShowBombCount(0);
  EXPECT_EQ(board->bombBadge->IsVisible(), 0u);
}

TEST_F(BoardTest, TheScoreCountsByAFifthAndStopsExactly) {
  TestBoard* board = Board(0);
  board->SetChair(2);
  board->AddScore(0);
  EXPECT_EQ(board->scoreDigits->IsVisible(), 0u);
  board->AddScore(-20);
  EXPECT_NE(board->scoreDigits->IsVisible(), 0u);
  std::vector<int32_t> seen;
  for (int i = 0; i < 8; ++i) {
    s.h.RunFor(100);
    if (seen.empty() || seen.back() != board->scoreDigits->GetValue())
      seen.push_back(board->scoreDigits->GetValue());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{-5, -10, -15, -20}));
  EXPECT_EQ(board->scored, 1);
}

TEST_F(BoardTest, AutoPlayHidesTheStatusAndOffBringsTheGradeInMatchModeOnly) {
  ChairRecord* record = s.h.app().GetChairRecord(2);
  record->matchEntryFlag = 1;
  record->value = 3;
  TestBoard* board = Board(1);
  board->SetChair(2);
  board->SetAutoPlay(1);
  EXPECT_EQ(board->GetStatusImage()->IsVisible(), 0u);
  board->SetAutoPlay(0);
  EXPECT_EQ(board->GetStatusImage()->IsVisible(), 0u);
  s.h.app().SetMatchMode(true);
  board->SetAutoPlay(1);
  EXPECT_EQ(board->GetStatusImage()->IsVisible(), 0u);
  board->SetAutoPlay(0);
  EXPECT_NE(board->GetStatusImage()->IsVisible(), 0u);
  EXPECT_TRUE(Shows(board->GetStatusImage(), kBoardBadgePicture, 3));
}

TEST_F(BoardTest, RestCardsShowOnlyWhilePlayIsOpen) {
  TestBoard* board = Board(1);
  board->SetChair(2);
  board->ShowRestCardsAt(100, 100);
  board->SetRestCardCount(20);
  EXPECT_EQ(board->GetRestCards()->IsVisible(), 0u);
  view->opened = 1;
  board->ShowRestCardsAt(100, 100);
  board->SetRestCardCount(20);
  EXPECT_NE(board->GetRestCards()->IsVisible(), 0u);
  EXPECT_EQ(board->GetRestCards()->GetValue(), 20);
  EXPECT_GT(board->GetRestCardsWidth(), 0);
  board->HideRestCards();
  EXPECT_EQ(board->GetRestCards()->IsVisible(), 0u);
}

TEST_F(BoardTest, MarksStandAtTheirSeatsPlacesOnBothLayouts) {
  // L 10, T 20, H 768; the layout values: plate 48, card 96 (132 wide).
  s.h.core().SetIntSetting(50016, 48);
  for (bool wide : {false, true}) {
    s.h.core().SetIntSetting(50019, wide ? 132 : 96);
    SetView(wide ? RECT{10, 20, 1411, 788} : RECT{10, 20, 1410, 788});
    const int32_t cx = wide ? 710 : 710;
    TestBoard* own = s.h.Add(new TestBoard);
    own->wide = wide;
    own->SetApp(&s.h.app());
    own->Create(0);
    own->Layout();
    EXPECT_TRUE(Same(At(own), {cx, 764})) << wide;
    // The default effect point: 250 above the bottom.
    own->ShowEffect(kBurnPicture, 1, 0, 0);
    EXPECT_TRUE(Same(At(own->effectImage), {cx, 538})) << wide;
    own->PlaceEffect(300, 200);
    EXPECT_TRUE(Same(At(own->effectImage), {300, 200}));
    // The pass mark as laid out, and 200 above the bottom when shown.
    EXPECT_EQ(int32_t(own->passMark->GetY()), 788 - (wide ? 220 : 200)) << wide;
    own->ShowPassMark(1);
    EXPECT_EQ(int32_t(own->passMark->GetY()), 588) << wide;
    own->ShowGiveUpMark(1);
    EXPECT_EQ(int32_t(own->giveUpMark->GetY()), 588) << wide;

    TestBoard* left = s.h.Add(new TestBoard);
    left->wide = wide;
    left->SetApp(&s.h.app());
    left->Create(1);
    left->Layout();
    const int32_t half = wide ? 138 : 88;
    EXPECT_TRUE(Same(At(left), {33, 404 + half})) << wide;
    EXPECT_EQ(int32_t(left->GetAngle()), 270);
    left->ShowReady();
    EXPECT_TRUE(Shows(left->GetReadyMark(), wide ? "放大版_animation_Ready" : kBoardReadyPicture));
    // Without the portrait, boardH + 125 from the edge.
    EXPECT_TRUE(Same(At(left->GetReadyMark()), {10 + 48 + 125, 404 + half})) << wide;
    left->ShowEffect(kBurnPicture, 0, 0, 0);
    EXPECT_TRUE(Same(At(left->effectImage), {260, 404 + half})) << wide;
    POINT prompt{};
    left->GetClockAnchor(&prompt, 0);
    EXPECT_TRUE(Same(prompt, {190, 404 + half}));
    EXPECT_TRUE(Same(At(left->burnMark), {255, 404 + half}));
    // The finish badge below the seat's played row (a big card high), clear
    // of its last play.
    EXPECT_TRUE(Same(At(left->finishBadge),
                     {10 + 48 + (wide ? 108 : 68) + 54, 404 + half + (wide ? 66 : 48) + 4 + 14}));
  }
}

TEST_F(BoardTest, PortraitsShowForCharactersFromTwoOn) {
  UserRecord* user = s.h.app().GetSeatUser(2);
  TestBoard* board = Board(0);
  for (int32_t id : {0, 1}) {
    user->state = id;
    board->SetChair(2);
    EXPECT_EQ(board->IsCharacterShown(), 0) << id;
  }
}

TEST_F(BoardTest, ThreeFacesOnTheOwnSeatPlaceTwo) {
  TestBoard* board = Board(0);
  board->ShowPlayerChat("#嗯哈#嗯哈#嗯哈");
  ASSERT_NE(board->chatBubble->IsVisible(), 0u);
  ASSERT_EQ(board->chatFaces.size(), 2u);
  // At pen x 30 and 78 on the first line (centres 24 further right).
  const double left = board->chatText->GetLeft();
  EXPECT_NEAR(board->chatFaces[0]->GetX() - left, 54, 1.0);
  EXPECT_NEAR(board->chatFaces[1]->GetX() - board->chatFaces[0]->GetX(), 48, 0.5);
  EXPECT_DOUBLE_EQ(board->chatFaces[0]->GetY(), board->chatFaces[1]->GetY());
  // A code whose face is not in the skin places nothing.
  board->ShowPlayerChat("#猪头 ok");
  EXPECT_TRUE(board->chatFaces.empty());
  // Text before a face moves it by the measured widths of its characters.
  board->ShowPlayerChat("ww#嗯哈");
  ASSERT_EQ(board->chatFaces.size(), 1u);
  TextStyle format{};
  board->chatText->GetTextFormat(&format);
  CTextRenderer renderer;
  renderer.CreateGlyphBitmap();
  renderer.RecreateFont(&format);
  int32_t narrow = 0;
  renderer.MeasureTextSize(0, 0, "w", &narrow, nullptr);
  ASSERT_GT(narrow, 0);
  EXPECT_NEAR(board->chatFaces[0]->GetX() - board->chatText->GetLeft(), 30 + 2 * narrow + 24, 1.0);
  // A text without a code takes the faces away.
  board->ShowPlayerChat("#xx");
  EXPECT_TRUE(board->chatFaces.empty());
  EXPECT_NE(board->chatBubble->IsVisible(), 0u);
}

TEST_F(BoardTest, TheBubbleStaysFiveSecondsAfterTheLastText) {
  TestBoard* board = Board(4);
  board->ShowPlayerChat("hello");
  s.h.RunFor(3000);
  board->ShowPlayerChat("again #嗯哈");
  EXPECT_EQ(board->chatFaces.size(), 1u);
  s.h.RunFor(3000);
  EXPECT_NE(board->chatBubble->IsVisible(), 0u);
  s.h.RunFor(2500);
  EXPECT_EQ(board->chatBubble->IsVisible(), 0u);
  EXPECT_TRUE(board->chatFaces.empty());
}

// Below 600 pixels of view no bubble shows, and one shown hides when the
// view comes down below 600; from 600 on it stands at its seat point when
// nothing is in the way.
TEST_F(BoardTest, NoBubbleBelowSixHundredPixels) {
  for (int32_t height : {599, 571}) {
    SetView({0, 0, 1024, height});
    TestBoard* board = Board(0);
    board->ShowPlayerChat("hello");
    EXPECT_EQ(board->chatBubble->IsVisible(), 0u) << height;
  }
  SetView({0, 0, 1024, 600});
  TestBoard* board = Board(0);
  board->ShowPlayerChat("hello");
  EXPECT_NE(board->chatBubble->IsVisible(), 0u);
  EXPECT_TRUE(Same(At(board->chatBubble), {512 - 250, 600 - 48 - 70 - 150}));
  SetView({0, 0, 1024, 599});
  board->PlaceChatBubble();
  EXPECT_EQ(board->chatBubble->IsVisible(), 0u);
}

// The own board with its marks, score, bomb badge and finish badge, a play
// of five before it with its count, and the bubble, as the screen shows
// them: each picture in its own colour where it stands.
TEST_F(BoardTest, ABoardWithMarksAndAPlayedRowOnScreen) {
  s.AddCards();
  s.h.AddSkin({{kSmallPlatePicture, kPlateW, kPlateH, 3},
               {kCardMarkPicture, 16, 16, 1},
               {kCardCountDigits, 28, 32, 10}});
  s.h.core().SetIntSetting(50016, kPlateH);
  s.h.core().SetIntSetting(50019, 96);
  SetView({0, 0, 1024, 768});
  TestBoard* board = Board(0);
  board->SetChair(2);
  board->ShowXuanMark(1);
  board->ShowKaiMark(1);
  board->ShowBombCount(3);
  board->ShowFinishBadge(1, 0);
  board->ShowPassMark(1);
  board->ShowPlayerChat("hello");
  std::vector<CCardSprite*> cards;
  for (int32_t i = 0; i < 5; ++i) {
    auto* card = s.h.Add(new CCardSprite);
    card->SetApp(&s.h.app());
    card->Create();
    card->ChooseCardSize();
    card->state = kCardPlayed;
    card->seat = 0;
    card->code = i;
    card->faceUp = 1;
    card->rowCount = 5;
    card->rowIndex = i;
    card->count = i == 0 ? 5 : 0;
    card->Draw();
    cards.push_back(card);
  }
  s.h.Frames(3);
  const auto pixel = [&](double x, double y) { return s.h.ScreenPixel(int(x), int(y)); };
  // Pictures drawn through a canvas may lose a shade in the blend.
  const auto near = [](uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
    return true;
  };
  // The plate's frame 0 at its top-left corner, the marks on it.
  EXPECT_TRUE(near(pixel(board->GetPlate()->GetLeft() + 2, board->GetPlate()->GetTop() + 2),
            test::SkinColour(kBoardPlatePicture, 0)));
  EXPECT_EQ(pixel(board->xuanMark->GetX(), board->xuanMark->GetY()),
            test::SkinColour(kXuanPicture));
  EXPECT_EQ(pixel(board->kaiMark->GetX(), board->kaiMark->GetY()), test::SkinColour(kKaiPicture));
  EXPECT_TRUE(near(pixel(board->bombBadge->GetLeft() + 5, board->bombBadge->GetY()),
            test::SkinColour(kBombPicture)));
  EXPECT_EQ(pixel(board->finishBadge->GetX(), board->finishBadge->GetY()),
            test::SkinColour("vozuv_1"));
  EXPECT_EQ(pixel(board->passMark->GetX(), board->passMark->GetY()),
            test::SkinColour(kPassPicture));
  EXPECT_TRUE(near(pixel(board->chatBubble->GetX() - 80, board->chatBubble->GetY() - 55),
            test::SkinColour(kChatPicture, 0)));
  // The row: each card's left strip shows its face; the last lies whole on
  // top; the first carries the count 5.
  for (int32_t i = 0; i < 5; ++i)
    EXPECT_EQ(pixel(cards[i]->GetBodyImage()->GetLeft() + 4, cards[i]->GetY() - 30),
              test::SkinColour("牌正面71x96", i))
        << i;
  EXPECT_EQ(pixel(cards[4]->GetX() + 30, cards[4]->GetY()), test::SkinColour("牌正面71x96", 4));
  EXPECT_TRUE(near(pixel(cards[0]->GetBodyImage()->GetLeft() + 10, cards[0]->GetBodyImage()->GetBottom() - 17),
            test::SkinColour(kCardCountDigits, 5)));

  if (const char* to = std::getenv("TAVREL_SAVE_PICTURE")) {
    const std::vector<uint32_t> rgb = s.h.ScreenRgb();
    std::vector<uint8_t> bgra(rgb.size() * 4);
    for (size_t i = 0; i < rgb.size(); ++i) {
      bgra[i * 4] = uint8_t(rgb[i]);
      bgra[i * 4 + 1] = uint8_t(rgb[i] >> 8);
      bgra[i * 4 + 2] = uint8_t(rgb[i] >> 16);
      bgra[i * 4 + 3] = 0xFF;
    }
    EXPECT_TRUE(test::WritePng(to, bgra.data(), 1024, 768));
  }
}

}  // namespace game_player_board_test
