// The seat plates with every badge shown (宣, 开 and the bomb count) and the
// longest names, a dealt table and the own player's chat bubble, at the
// window sizes players use, in a real SDL window on the X server: drawn once
// headless and once on the interactive backend, the two must match pixel for
// pixel.  The 1050 x 600 window's view is less than 600 pixels high and shows
// the bubble too.  The pictures are kept for a person to look at.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "table/game/game_player_board.h"
#include "table/game/game_view.h"
#include "tests/display/display_check.h"
#include "tests/support/table_fixture.h"

namespace seat_plates_display_test {

const char* const kNames[6] = {
    "长长长长长长长长长长长长长长长W", "abcdefghijklmnopqrstuvwxyzABCDE",
    "玩家2", "玩家3", "长长长长长长长长长长长长长长长W", "玩家5",
};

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
    return t.scene().window();
  }

  test::TableFixture t{W, H, false};
  static inline bool bubble_shown = false;
};

template <int W, int H>
void Check(const char* name) {
  using Scene = PlatesScene<W, H>;
  const test::Rgb expected = test::DrawHeadless<Scene>();
  ASSERT_EQ(expected.size(), size_t(W * H));
  EXPECT_TRUE(Scene::bubble_shown) << "headless";
  const test::Rgb shown = test::ShowOnXServer<Scene>(W, H, expected);
  EXPECT_EQ(test::CountMismatches(name, shown, expected, W, H), 0)
      << "see render-failures/" << name << "_{shown,expected}.png";
  EXPECT_TRUE(Scene::bubble_shown) << "on the interactive backend";
  test::KeepScreenshot(std::string(name) + ".png", shown.empty() ? expected : shown, W, H);
}

TEST(SeatPlatesDisplay, At1920x1080) { Check<1920, 1080>("seat_plates_1920x1080"); }
TEST(SeatPlatesDisplay, At1280x1024) { Check<1280, 1024>("seat_plates_1280x1024"); }
TEST(SeatPlatesDisplay, At1050x600) { Check<1050, 600>("seat_plates_1050x600"); }
TEST(SeatPlatesDisplay, At1024x768) { Check<1024, 768>("seat_plates_1024x768"); }

}  // namespace seat_plates_display_test
