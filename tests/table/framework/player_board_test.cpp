// The framework's player board: attaching and detaching a player, the
// status mark's badge and animations, the remaining-card figure, the plate's
// frames, the short name and the number words, and the mirrored character
// picture of the seats on the right.
#include "table/framework/player_board.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/canvas_object.h"
#include "engine/core/game_core.h"
#include "engine/core/image_object.h"
#include "engine/core/module_message.h"
#include "engine/render/image_cache.h"
#include "engine/widgets/number_control.h"
#include "tests/engine/core/recording_module.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/image_writers.h"
#include "tests/support/pack_writer.h"
#include "tests/table/framework/table_scene.h"

namespace player_board_test {

// Pixel size of the plate picture the tests supply. The name test compares exactly this many
// pixels, and the edge distances in the layout test contain half of kPlateH.
constexpr int32_t kPlateW = 176, kPlateH = 48;

// Each entry is name, width, height and number of frames. The counts matter: the plate needs its
// normal, hover and turn frames, the badge is asked for frame 3, and the digits' height of 14 is
// what GetRestCardHeight must report.
std::vector<test::SkinPicture> BoardPictures() {
  return {{kBoardPlatePicture, kPlateW, kPlateH, 3},
          {kBoardAutoPlayPicture, 28, 28, 4},
          {kBoardOfflinePicture, 28, 28, 4},
          {kBoardBadgePicture, 28, 28, 10},
          {kBoardReadyPicture, 60, 30, 1},
          {kBoardRestDigits, 10, 14, 10},
          {kBoardRestUnit, 14, 14, 1},
          {kBoardMatchScorePicture, 96, 18, 2}};
}

class BoardTest : public ::testing::Test {
 protected:
  // The pictures and the seated player are in place before Create, and no chair is attached yet,
  // so a test that needs the player calls SetChair itself. With four chairs the valid ones are 0
  // to 3.
  void SetUp() override {
    s.h.AddSkin(BoardPictures());
    s.h.app().player_count = 4;
    s.h.SeatUser(1, 501, "Alice");
    board = s.h.Add(new CPlayerBoard);
    board->SetApp(&s.h.app());
    board->Create(1);
    board->Layout();
  }
  // Compares the image as well as the frame number, since the auto-play, offline and badge
  // pictures share the one mark. The null test keeps a mark without an image from matching a
  // picture that was not found.
  bool MarkShows(const char* name, int32_t frame) {
    ImageFrameRecord got;
    board->GetMark()->GetImage()->GetFrameRecord(&got);
    return got.image && got.image == s.h.Picture(name).image &&
           board->GetMark()->GetFrame() == frame;
  }
  uint32_t PlatePixel(int x, int y) { return s.h.CanvasPixel(board->GetPlate(), x, y); }

  test::TableScene s;
  CPlayerBoard* board = nullptr;
};

// A nickname typed as markup shows as typed on the plate: the plate is the
// plate of a name of the same characters without tags, pixel for pixel
// (every glyph of the test font is the same box).
TEST_F(BoardTest, ANameThatLooksLikeTagsIsDrawnAsTyped) {
  // SetChair and Refresh follow the reseating so that the plate carries the new name before its
  // pixels are read. With 大 taking two bytes, all four names are nine bytes long, the longest that
  // ShortenName leaves whole. A tag taken as markup would draw fewer boxes than its bracketed
  // twin.
  auto plate_of = [this](const char* name) {
    s.h.SeatUser(1, 501, name);
    board->SetChair(1);
    board->Refresh(1, 1);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kPlateH; ++y)
      for (int x = 0; x < kPlateW; ++x) pixels.push_back(PlatePixel(x, y));
    return pixels;
  };
  EXPECT_EQ(plate_of("<c=255>大"), plate_of("[c=255]大"));
  EXPECT_EQ(plate_of("<size=40>"), plate_of("[size=40]"));
}

TEST_F(BoardTest, SetChairIgnoresChairsTheTableHasNot) {
  EXPECT_EQ(board->FindObjectByName("玩家姓名板1"), board);
  // One chair below the range, the first one past it (with four chairs the last is 3) and one well
  // beyond.
  for (int32_t chair : {-1, 4, 9}) {
    board->SetChair(chair);
    EXPECT_EQ(board->GetChair(), -1) << chair;
    EXPECT_EQ(board->IsVisible(), 0u) << chair;
  }
  // A valid chair still attaches after the refused ones. Both click events carry the user's
  // number, 501, in p1 and not the chair.
  board->SetChair(1);
  EXPECT_EQ(board->GetChair(), 1);
  EXPECT_NE(board->IsVisible(), 0u);
  EXPECT_NE(board->GetPlate()->HasListener(ORVALIS_EVENT_MOUSE_ENTER), nullptr);
  const EngineEvent* detail = board->GetPlate()->HasListener(ORVALIS_EVENT_LBUTTON_DOWN);
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->id, kBoardEventDetail);
  EXPECT_EQ(detail->p1, 501u);
  const EngineEvent* right = board->GetPlate()->HasListener(ORVALIS_EVENT_RBUTTON_DOWN);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->id, kBoardEventDetailRight);
  EXPECT_EQ(right->p1, 501u);
}

TEST_F(BoardTest, DetachHidesEverything) {
  board->SetChair(1);
  board->SetTurnMark(1);
  board->SetAutoPlay(1);
  board->ShowReady();
  board->SetRestCardCount(12);
  board->ShowRestCardsAt(100, 100);
  // These must hold first, or the checks after Detach would also pass for parts that had never
  // been shown.
  ASSERT_NE(board->GetMark()->IsVisible(), 0u);
  ASSERT_NE(board->GetPictureObject()->IsVisible(), 0u);
  ASSERT_NE(board->GetRestCards()->IsVisible(), 0u);
  board->Detach();
  EXPECT_EQ(board->GetChair(), -1);
  EXPECT_EQ(board->GetTurnMark(), 0);
  EXPECT_EQ(board->IsVisible(), 0u);
  EXPECT_EQ(board->GetMark()->IsVisible(), 0u);
  EXPECT_EQ(board->GetPictureObject()->IsVisible(), 0u);
  EXPECT_EQ(board->GetRestCards()->IsVisible(), 0u);
  EXPECT_EQ(board->IsCharacterShown(), 0);
  EXPECT_EQ(board->GetPlate()->HasListener(ORVALIS_EVENT_MOUSE_ENTER), nullptr);
}

TEST_F(BoardTest, TheRankBadgeShowsInMatchModeOnly) {
  // The record has its entry flag and value before SetChair, so match mode is the one condition
  // for the badge that is still unmet. The mark itself still works outside match mode, as
  // auto-play shows.
  ChairRecord* record = s.h.app().GetChairRecord(1);
  record->matchEntryFlag = 1;
  record->value = 3;
  board->SetChair(1);
  EXPECT_EQ(board->GetMark()->IsVisible(), 0u);
  board->SetAutoPlay(1);
  EXPECT_NE(board->GetMark()->IsVisible(), 0u);
  EXPECT_TRUE(MarkShows(kBoardAutoPlayPicture, 0));
  board->SetAutoPlay(0);
  EXPECT_EQ(board->GetMark()->IsVisible(), 0u);

  s.h.app().SetMatchMode(true);
  // The chair is attached again after the mode changes, so that the board takes up the new mode.
  // The record's value of 3 then selects badge frame 3.
  board->SetChair(1);
  EXPECT_NE(board->GetMark()->IsVisible(), 0u);
  EXPECT_TRUE(MarkShows(kBoardBadgePicture, 3));
  board->SetOffline(1);
  EXPECT_EQ(board->IsOffline(), 1);
  EXPECT_TRUE(MarkShows(kBoardOfflinePicture, 0));
  s.h.RunFor(400);  // the mark blinks
  EXPECT_LT(board->GetMark()->GetAlpha(), 1.0);
  board->SetOffline(0);
  // Full opacity must be back at once, without waiting for a frame. The later run of 400 ms tells
  // a stopped animation from one whose alpha was merely reset and would fade again.
  EXPECT_DOUBLE_EQ(board->GetMark()->GetAlpha(), 1.0);
  EXPECT_TRUE(MarkShows(kBoardBadgePicture, 3));
  s.h.RunFor(400);  // and stops blinking
  EXPECT_DOUBLE_EQ(board->GetMark()->GetAlpha(), 1.0);
}

TEST_F(BoardTest, TheRemainingCardFigureHidesBelowOne) {
  board->SetChair(1);
  board->SetRestCardCount(7);
  board->ShowRestCardsAt(200, 150);
  EXPECT_EQ(board->GetRestCards()->GetValue(), 7);
  EXPECT_NE(board->GetRestCards()->IsVisible(), 0u);
  EXPECT_GT(board->GetRestCardWidth(), 0);
  EXPECT_EQ(board->GetRestCardHeight(), 14);
  // A count of 0 hides a figure that is already on screen. ShowRestCardsAt is then called with the
  // count still 0, and the figure must be hidden once ClearTurnState has run.
  board->SetRestCardCount(0);
  EXPECT_EQ(board->GetRestCards()->IsVisible(), 0u);
  board->ShowRestCardsAt(200, 150);
  board->ClearTurnState();
  EXPECT_EQ(board->GetRestCards()->IsVisible(), 0u);
}

TEST_F(BoardTest, ThePointerOverThePlateLightsIt) {
  s.h.app().player_count = 3;
  board->SetChair(1);
  // Position 0 keeps the plate upright, so the board's own coordinates are a point on it: in the
  // 640 by 480 scene the middle of the bottom edge, far from the corner the pointer moves to
  // later.
  board->SetPosition(0);  // along the bottom, unturned
  board->Layout();
  s.h.Frames(2);
  const auto frame_colour = [](int f) { return test::SkinColour(kBoardPlatePicture, f); };
  s.h.MouseMove(int(board->GetX()), int(board->GetY()));
  EXPECT_EQ(board->GetHover(), 1);
  EXPECT_EQ(PlatePixel(2, 2), frame_colour(kPlateFrameHover));
  // This (2, 2) is a point on the screen, away from the plate, while PlatePixel(2, 2) reads the
  // plate's own canvas near its corner.
  s.h.MouseMove(2, 2);
  EXPECT_EQ(board->GetHover(), 0);
  EXPECT_EQ(PlatePixel(2, 2), frame_colour(kPlateFrameNormal));
}

TEST_F(BoardTest, ThePlateShowsTheTurnFrameOverTheHoverFrame) {
  board->SetChair(1);
  const auto frame_colour = [](int f) { return test::SkinColour(kBoardPlatePicture, f); };
  EXPECT_EQ(PlatePixel(2, 2), frame_colour(kPlateFrameNormal));
  // The pointer events are sent straight to the board, so the frame choice is tested without mouse
  // hit testing. Turn wins over hover, and leaving during the turn must still clear the hover,
  // which is why the plate ends on the normal frame and not on the hover frame.
  EngineEvent in{board->GetId(), kBoardEventPointerIn, 0, 0};
  board->SendEvent(&in);
  EXPECT_EQ(PlatePixel(2, 2), frame_colour(kPlateFrameHover));
  board->SetTurnMark(1);
  EXPECT_EQ(PlatePixel(2, 2), frame_colour(kPlateFrameTurn));
  EngineEvent out{board->GetId(), kBoardEventPointerOut, 0, 0};
  board->SendEvent(&out);
  EXPECT_EQ(PlatePixel(2, 2), frame_colour(kPlateFrameTurn));
  board->SetTurnMark(0);
  EXPECT_EQ(PlatePixel(2, 2), frame_colour(kPlateFrameNormal));
}

TEST(PlayerBoardSkin, WithoutPicturesEveryOperationRunsAndReportsWhatIsMissing) {
  test::ModuleJournal journal;  // outlives the engine, which owns the sink
  test::TableScene s;
  s.h.core().LoadModule(new test::RecordingModule(ORVALIS_MODULE_ERROR_SINK, &journal), 1, 0);
  // Drops whatever was recorded while the sink was loaded, so the checks below see only what
  // creating the board reports.
  journal.events.clear();
  s.h.app().player_count = 3;
  s.h.app().SetMatchMode(true);
  s.h.SeatUser(2, 9, "Dee")->state = 6;
  auto* board = s.h.Add(new CPlayerBoard);
  board->SetApp(&s.h.app());
  board->Create(2);
  EXPECT_FALSE(journal.events.empty());
  for (const std::string& e : journal.events) EXPECT_EQ(e, "1010 msg 1002 0 0");
  board->Layout();
  board->SetChair(2);
  board->SetTurnMark(1);
  board->SetAutoPlay(1);
  board->SetOffline(1);
  board->SetOffline(0);
  board->ShowReady();
  board->SetRestCardCount(3);
  board->ShowRestCardsAt(50, 50);
  board->Refresh(1, 1);
  POINT p;
  // Mode 7 is outside the modes 0 to 2 that the clock test uses. The point is not checked; the
  // call only has to return.
  board->GetClockAnchor(&p, 7);
  board->Detach();
  s.h.Frames(2);
  EXPECT_EQ(board->GetChair(), -1);
}

TEST(PlayerBoardLayout, PlatesStandAtTheirEdgesTurnedForTheSides) {
  test::TableScene s(800, 600);
  s.SetViewRect({10, 20, 810, 620});
  s.h.AddSkin(BoardPictures());
  // The view runs from (10, 20) to (810, 620), so its middle is (410, 320). Each plate's centre
  // lies 26 pixels inside its edge, half the plate's height of 48 plus 2: 620 - 26 = 594 at the
  // bottom, 10 + 26 = 36 at the left, 810 - 26 = 784 at the right and 20 + 26 = 46 at the top.
  // Position 2 is the right side with three chairs but the top with four.
  const struct {
    uint32_t chairs;
    int32_t position;
    double x, y, angle;
  } cases[] = {{3, 0, 410, 594, 0},  {3, 1, 36, 320, 270}, {3, 2, 784, 320, 90},
               {4, 0, 410, 594, 0},  {4, 1, 36, 320, 270}, {4, 2, 410, 46, 0},
               {4, 3, 784, 320, 90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.chairs << " chairs, position " << c.position);
    s.h.app().player_count = c.chairs;
    auto* board = s.h.Add(new CPlayerBoard);
    board->SetApp(&s.h.app());
    board->Create(c.position);
    board->Layout();
    board->Layout();  // again: nothing moves
    EXPECT_DOUBLE_EQ(board->GetX(), c.x);
    EXPECT_DOUBLE_EQ(board->GetY(), c.y);
    EXPECT_DOUBLE_EQ(board->GetPlate()->GetAngle(), c.angle);
    // The mark keeps its place on the plate: 70 pixels from the middle
    // towards the plate's left end, turned with it.
    const double dx = board->GetMark()->GetX() - c.x, dy = board->GetMark()->GetY() - c.y;
    // The distance is compared squared, so one check serves every angle. A tolerance of 1 on 4900
    // allows less than a hundredth of a pixel, enough for the rounding of a turned offset.
    EXPECT_NEAR(dx * dx + dy * dy, 70.0 * 70.0, 1.0);
    EXPECT_NEAR(board->GetMark()->GetAngle(), c.angle, 1e-9);
  }
}

TEST(PlayerBoardText, ShortNamesCutOnACharacterBoundary) {
  const struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"abcdefghi", "abcdefghi"},       // 9 bytes: whole
      {"abcdefghij", "abcdefgh.."},     // 10 bytes: 8 and ".."
      {"abcdefg中x", "abcdefg.."},      // a character across byte 8 goes whole
      {"abcdef中xy", "abcdef中.."},     // one ending at byte 8 stays
      {"", ""},
  };
  // ShortenName needs neither SetApp nor Create, so a bare board on the stack will do.
  CPlayerBoard board;
  for (const auto& c : cases) {
    char out[16];
    // The filler makes a missing terminator show up as trailing Z characters. The longest result
    // takes 8 + 2 + 1 = 11 of the 16 bytes.
    std::memset(out, 'Z', sizeof out);
    board.ShortenName(c.name, out);
    EXPECT_STREQ(out, c.want) << c.name;
  }
}

TEST(PlayerBoardText, NumberWords) {
  // Words exist for 0 to 20. The neighbours on both sides, -1 and 21, give "N", and 10 is 十 alone,
  // without a leading 一.
  const struct {
    int32_t n;
    const char* want;
  } cases[] = {{0, "零"}, {1, "一"}, {10, "十"}, {11, "十一"}, {19, "十九"},
               {20, "二十"}, {21, "N"}, {-1, "N"}};
  for (const auto& c : cases) EXPECT_EQ(NumberToChineseWords(c.n), c.want) << c.n;
}

// A table window as the engine's root finds the character pictures.
TEST(PlayerBoardCharacter, TheRightHandSeatsMirrorTheCharacterPicture) {
  const test::Bytes png = test::write_png(test::colour_picture(135, 270, true, 7),
                                          {.with_alpha = true});
  // Built once, outside the loop, so that its bytes outlive each harness that loads them.
  const std::vector<uint8_t> pack =
      test::PackWriter()
          .add(std::string("Character5Type3") + std::string(kImageCategory), ".png",
               std::string(png.begin(), png.end()))
          .build();
  // With four chairs position 2, the top seat, is mirrored as well as position 3.
  const struct {
    uint32_t chairs;
    int32_t position;
    bool mirrored;
  } cases[] = {{3, 0, false}, {3, 1, false}, {3, 2, true},
               {4, 0, false}, {4, 1, false}, {4, 2, true}, {4, 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.chairs << " chairs, position " << c.position);
    auto* wnd = new test::DefaultSkinTableWnd;  // owned by the engine
    test::PanelHarness h(320, 240, wnd);
    wnd->LoadPackMemory(pack.data(), uint32_t(pack.size()));
    h.app().player_count = c.chairs;
    h.SeatUser(0, 77, "Bob")->state = 5;
    CPlayerBoard* plain = h.Add(new CPlayerBoard);
    CPlayerBoard* board = h.Add(new CPlayerBoard);
    plain->SetApp(&h.app());
    board->SetApp(&h.app());
    // The reference board stands at position 0, which is never mirrored. Both boards then take
    // chair 0 and so the same character, which leaves the position as the only difference between
    // them.
    plain->Create(0);
    board->Create(c.position);
    plain->SetChair(0);
    board->SetChair(0);
    ASSERT_EQ(board->IsCharacterShown(), 1);
    CCanvasObject* a = plain->GetCharacter();
    CCanvasObject* b = board->GetCharacter();
    int differ = 0, wrong = 0;
    for (int y = 0; y < kBoardCharacterHeight; ++y) {
      for (int x = 0; x < kBoardCharacterWidth; ++x) {
        // In a mirrored picture column x holds what the reference has at kBoardMirrorColumn - x.
        // Alpha is compared too, since the picture has transparency.
        const int from = c.mirrored ? kBoardMirrorColumn - x : x;
        wrong += h.CanvasPixel(b, x, y) != h.CanvasPixel(a, from, y) ||
                 h.CanvasAlpha(b, x, y) != h.CanvasAlpha(a, from, y);
        differ += h.CanvasPixel(a, x, y) != h.CanvasPixel(a, kBoardMirrorColumn - x, y);
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(differ, 0);  // the picture is no mirror of itself
  }
}

TEST(PlayerBoardCharacter, CharacterZeroOrOneShowsNone) {
  test::TableScene s;
  s.h.app().player_count = 3;
  for (int32_t character : {0, 1}) {
    // The record's state is the character number, and it is set before SetChair, which decides
    // whether a character shows.
    s.h.SeatUser(2, 88, "Cy")->state = character;
    auto* board = s.h.Add(new CPlayerBoard);
    board->SetApp(&s.h.app());
    board->Create(2);
    board->SetChair(2);
    EXPECT_EQ(board->IsCharacterShown(), 0) << character;
  }
}

TEST(PlayerBoardClock, TheClockStandsByEachSeat) {
  test::TableScene s(800, 600);
  s.SetViewRect({10, 20, 810, 620});
  // The first case's 42 is the sum of these two settings, 30 + 12, so a board that ignored either
  // would miss that anchor.
  s.h.core().SetIntSetting(50019, 30);
  s.h.core().SetIntSetting(50016, 12);
  const struct {
    uint32_t chairs;
    int32_t position, mode;
    bool looker;
    // Written as the view's origin (10, 20) plus an offset inside its 800 by 600, so a board that
    // forgot the origin would fail each row. In mode 2 a looker's clock stands at the middle, 200
    // pixels right of a player's.
    POINT want;
  } cases[] = {
      {4, 0, 0, false, {10 + 400 - 160, 20 + 600 - 48 - 42}},
      {4, 0, 1, false, {10 + 400 - 80, 20 + 510}},
      {4, 0, 2, false, {10 + 400 - 200, 20 + 510}},
      {4, 0, 2, true, {10 + 400, 20 + 510}},
      {3, 1, 0, false, {10 + 180, 20 + 300}},
      {3, 2, 0, false, {10 + 620, 20 + 300}},
      {4, 2, 0, false, {10 + 400, 20 + 180}},
      {4, 3, 0, false, {10 + 620, 20 + 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.chairs << " chairs, position " << c.position);
    s.h.app().player_count = c.chairs;
    // Set for every row, because the scene is shared and a looker would otherwise carry over into
    // the rows after it.
    s.h.app().GetCommandLine().looker = c.looker;
    auto* board = s.h.Add(new CPlayerBoard);
    board->SetApp(&s.h.app());
    board->Create(c.position);
    POINT p;
    // No chair is attached and Layout has not run: the anchor needs only the position, the chair
    // count and the view.
    board->GetClockAnchor(&p, c.mode);
    EXPECT_EQ(p.x, c.want.x);
    EXPECT_EQ(p.y, c.want.y);
  }
}

}  // namespace player_board_test
