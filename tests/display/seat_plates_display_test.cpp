// The seat plates with every badge shown (宣, 开 and the bomb count) and the
// longest names, a dealt table and the own player's chat bubble, at the
// window sizes players use, in a real SDL window on the X server: drawn once
// headless and once on the interactive backend, the two must match pixel for
// pixel.  The scene's geometry is checked too, which the two drawings share:
// the bomb count lies on no other seat's plate nor on its own plate's start
// (the grade mark and the character picture), and the bubble shows where
// the view is 600 pixels high or more (the 1050 x 600 window's is not).  The
// pictures are kept for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/core/rect.h"
#include "table/game/game_player_board.h"
#include "table/game/game_view.h"
#include "tests/display/display_check.h"
#include "tests/support/table_fixture.h"

namespace seat_plates_display_test {

const char* const kNames[6] = {
    "长长长长长长长长长长长长长长长W", "abcdefghijklmnopqrstuvwxyzABCDE",
    "玩家2", "玩家3", "长长长长长长长长长长长长长长长W", "玩家5",
};

// What an object covers on the screen, turned as it stands.
RECT OnScreen(CEngineObject* o) {
  const bool on_end = std::lround(o->GetAngle()) % 180 != 0;
  const double w = on_end ? o->GetHeight() : o->GetWidth();
  const double h = on_end ? o->GetWidth() : o->GetHeight();
  return RECT{int32_t(std::floor(o->GetX() - w / 2)), int32_t(std::floor(o->GetY() - h / 2)),
              int32_t(std::ceil(o->GetX() + w / 2)), int32_t(std::ceil(o->GetY() + h / 2))};
}

// The first `length` pixels of a plate from its start (the left end as
// drawn: a left plate's top, a right plate's bottom), where its grade mark
// and character picture stand.
RECT PlateStart(CEngineObject* plate, int seat, int length) {
  RECT r = OnScreen(plate);
  if (seat == 1 || seat == 2)
    r.bottom = r.top + length;
  else if (seat == 4 || seat == 5)
    r.top = r.bottom - length;
  else
    r.right = r.left + length;
  return r;
}

// The faults of the badges' places: a bomb count on another seat's plate or
// over its own plate's start.
std::vector<std::string> BadgeFaults(CGameView* view) {
  std::vector<std::string> faults;
  for (int seat = 0; seat < 6; ++seat) {
    auto* board = dynamic_cast<CGamePlayerBoard*>(view->Boards[seat]);
    const RECT bomb = OnScreen(board->bombBadge);
    if (Overlap(bomb, PlateStart(board->GetPlate(), seat, 80)))
      faults.push_back("the bomb count of seat " + std::to_string(seat) +
                       " over its plate's start");
    for (int other = 0; other < 6; ++other)
      if (other != seat && Overlap(bomb, OnScreen(view->Boards[other]->GetPlate())))
        faults.push_back("the bomb count of seat " + std::to_string(seat) +
                         " on the plate of seat " + std::to_string(other));
  }
  return faults;
}

template <int W, int H>
class PlatesScene {
 public:
  plat::Hwnd Draw() {
    t.app().SeatTable(0);
    for (int c = 0; c < 6; ++c) {
      UserRecord* u = t.app().GetSeatUser(c);
      std::memset(u->nickname, 0, sizeof u->nickname);
      std::memcpy(u->nickname, kNames[c], std::strlen(kNames[c]));
    }
    CGameView* view = t.MakeView<CGameView>();
    view->RefreshAllBoards();
    // A dealt table: the own hand face up, the others face down.
    int rows[6] = {};
    for (int i = 0; i < kViewCardCount; ++i) {
      CCardHandCtrl* card = view->Cards[i];
      const int chair = i < 27 ? 0 : 1 + (i - 27) % 5;
      card->state = kCardInHand;
      card->ownerChair = chair;
      card->seat = view->SeatOfChair(chair);
      card->code = (i * 7) % kViewCardCount;
      card->faceUp = chair == 0;
      card->rowIndex = rows[chair]++;
    }
    for (CCardHandCtrl* card : view->Cards) card->rowCount = rows[card->ownerChair];
    t.app().GetGameTableState().SetPhaseFlags(0x100001);
    view->LayoutObjects();
    for (int seat = 0; seat < 6; ++seat) {
      auto* board = dynamic_cast<CGamePlayerBoard*>(view->Boards[seat]);
      board->ShowXuanMark(1);
      board->ShowKaiMark(1);
      board->ShowBombCount(12);
    }
    auto* own = dynamic_cast<CGamePlayerBoard*>(view->Boards[0]);
    own->ShowPlayerChat("大家好，快点出牌吧！");
    t.scene().Frames(3);
    bubble_shown = own->chatBubble && own->chatBubble->IsVisible();
    RECT area;
    view->GetViewRect(&area);
    bubble_due = area.bottom - area.top >= 600;
    faults = BadgeFaults(view);
    return t.scene().window();
  }

  test::TableFixture t{W, H, false};
  static inline bool bubble_shown = false, bubble_due = false;
  static inline std::vector<std::string> faults;
};

template <int W, int H>
void Check(const char* name) {
  using Scene = PlatesScene<W, H>;
  const test::Rgb expected = test::DrawHeadless<Scene>();
  ASSERT_EQ(expected.size(), size_t(W * H));
  EXPECT_EQ(Scene::bubble_shown, Scene::bubble_due) << "headless";
  for (const std::string& f : Scene::faults) ADD_FAILURE() << f;
  const test::Rgb shown = test::ShowOnXServer<Scene>(W, H, expected);
  EXPECT_EQ(test::CountMismatches(name, shown, expected, W, H), 0)
      << "see render-failures/" << name << "_{shown,expected}.png";
  EXPECT_EQ(Scene::bubble_shown, Scene::bubble_due) << "on the interactive backend";
  test::KeepScreenshot(std::string(name) + ".png", shown.empty() ? expected : shown, W, H);
}

TEST(SeatPlatesDisplay, At1920x1080) { Check<1920, 1080>("seat_plates_1920x1080"); }
TEST(SeatPlatesDisplay, At1280x1024) { Check<1280, 1024>("seat_plates_1280x1024"); }
TEST(SeatPlatesDisplay, At1050x600) { Check<1050, 600>("seat_plates_1050x600"); }
TEST(SeatPlatesDisplay, At1024x768) { Check<1024, 768>("seat_plates_1024x768"); }

}  // namespace seat_plates_display_test
