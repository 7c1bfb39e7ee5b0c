// The seat plates with their badges shown (宣 and 开 together and each
// alone, and the bomb count) at the window sizes players use, read back from
// the pixels: each plate's name shows on the screen as the plate drew it,
// whole or as its first characters and "..", with nothing over it and
// ending before the badges; a short name shows whole; 开 stands 13
// pixels in from the plate's end and 宣 just before it; no badge lies on
// another seat's plate or reaches out of the view; and what the bomb count
// draws covers neither its own plate (the grade mark, the character picture,
// the name, 宣 and 开) nor another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/core/rect.h"
#include "table/game/game_player_board.h"
#include "tests/support/glyph_runs.h"
#include "tests/table/game/turn_end_view.h"

namespace plate_badges_test {

struct WindowSize {
  int width, height;
};
const WindowSize kSizes[] = {{1920, 1080}, {1280, 1024}, {1050, 600}, {1024, 768}};

// One a chair, in two sets: short names that fit beside every badge (the
// name's box starts 16 pixels in, over the character picture, 宣 begins at
// 107), and the longest a name field holds.
const char* const kShort[6] = {"玩家0", "玩家1", "玩家2", "玩家3", "玩家4", "玩家5"};
const char* const kLong[6] = {
    "长长长长长长长长长长长长长长长W", "abcdefghijklmnopqrstuvwxyzABCDE",
    "长长长长长长长长长长长长长长长W", "abcdefghijklmnopqrstuvwxyzABCDE",
    "长长长长长长长长长长长长长长长W", "abcdefghijklmnopqrstuvwxyzABCDE",
};

constexpr uint32_t kPlateNameColour = 0x22D6F4;
constexpr uint32_t kPictureColour = 0x0000FF;
constexpr int kPlateFont = 14;

// The badges shown on the plate's end.
struct BadgeSet {
  bool xuan, kai;
  const char* what;
};
const BadgeSet kBadgeSets[] = {{true, true, "宣 and 开"}, {true, false, "宣 alone"},
                               {false, true, "开 alone"}};

bool Near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
  return true;
}

std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// What an object covers on the screen, turned as it stands.
RECT OnScreen(CEngineObject* o) {
  const bool on_end = std::lround(o->GetAngle()) % 180 != 0;
  const double w = on_end ? o->GetHeight() : o->GetWidth();
  const double h = on_end ? o->GetWidth() : o->GetHeight();
  return RECT{int32_t(std::floor(o->GetX() - w / 2)), int32_t(std::floor(o->GetY() - h / 2)),
              int32_t(std::ceil(o->GetX() + w / 2)), int32_t(std::ceil(o->GetY() + h / 2))};
}

// A box of a canvas's pixels on the screen, the canvas turned as it stands:
// the left side's with their start at the top, the right side's at the
// bottom.
RECT CanvasBoxOnScreen(CCanvasObject* c, int seat, const RECT& box) {
  const int w = c->GetPixelWidth(), h = c->GetPixelHeight();
  const bool turned = seat % 3 != 0;
  const int left = int(std::floor(c->GetX() - (turned ? h : w) / 2.0));
  const int upper = int(std::floor(c->GetY() - (turned ? w : h) / 2.0));
  if (seat == 1 || seat == 2)
    return {left + h - box.bottom, upper + box.left, left + h - box.top, upper + box.right};
  if (seat == 4 || seat == 5)
    return {left + box.top, upper + w - box.right, left + box.bottom, upper + w - box.left};
  return {left + box.left, upper + box.top, left + box.right, upper + box.bottom};
}

// The box round a canvas's pixels that `inked` picks by their place; empty
// without any.
RECT InkedBox(CCanvasObject* c, const std::function<bool(int, int)>& inked) {
  RECT box{c->GetPixelWidth(), c->GetPixelHeight(), 0, 0};
  for (int y = 0; y < c->GetPixelHeight(); ++y)
    for (int x = 0; x < c->GetPixelWidth(); ++x)
      if (inked(x, y)) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

class PlateBadges : public ::testing::TestWithParam<WindowSize> {
 protected:
  void SetUp() override {
    t.app().SeatTable(0);
    t.scene().AddPicture("Character0Type1", 32, 32, {kPictureColour});
    view = t.MakeView<test::TurnEndView>();
  }
  CGamePlayerBoard* Board(int seat) { return dynamic_cast<CGamePlayerBoard*>(view->Boards[seat]); }

  // Every chair seated under its name of the set, the set's badges and the
  // bomb count shown.
  void Seat(const char* const (&names)[6], const BadgeSet& badges) {
    for (int c = 0; c < 6; ++c) {
      UserRecord* u = t.app().GetSeatUser(c);
      std::memset(u->nickname, 0, sizeof u->nickname);
      std::memcpy(u->nickname, names[c], std::strlen(names[c]));
      u->state = 0;  // character 0: the picture above
      view->Boards[view->SeatOfChair(c)]->SetChair(c);
    }
    for (int seat = 0; seat < 6; ++seat) {
      Board(seat)->ShowXuanMark(badges.xuan);
      Board(seat)->ShowKaiMark(badges.kai);
      Board(seat)->ShowBombCount(12);
    }
    t.scene().Frames(3);
  }

  // The name read along the plate's canvas (`screen` false) or along the
  // same line of the screen, where the plate shows it.
  std::string ShownName(CGamePlayerBoard* board, const char* name, bool screen) {
    CCanvasObject* plate = board->GetPlate();
    const int w = plate->GetPixelWidth(), h = plate->GetPixelHeight();
    // The middle row of the name's pixels on the canvas.
    int top = h, bottom = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (Near(plate->GetPixelColour(x, y), kPlateNameColour)) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    if (bottom < 0) return {};
    const int row = (top + bottom) / 2;
    // A canvas pixel's place on the screen: the side plates are turned, the
    // left ones with their start at the top, the right ones at the bottom.
    const int seat = board->GetSeat();
    const int left = int(std::floor(plate->GetX() - (seat % 3 ? h : w) / 2.0));
    const int upper = int(std::floor(plate->GetY() - (seat % 3 ? w : h) / 2.0));
    const auto inked = [&](int x) {
      if (!screen) return Near(plate->GetPixelColour(x, row), kPlateNameColour);
      POINT at{left + x, upper + row};
      if (seat == 1 || seat == 2) at = {left + (h - 1 - row), upper + x};
      if (seat == 4 || seat == 5) at = {left + row, upper + (w - 1 - x)};
      return Near(t.scene().ScreenPixel(at.x, at.y), kPlateNameColour);
    };
    return test::ShownName(test::FirstText(test::GlyphRuns(0, w, inked)), name, kPlateFont);
  }

  test::TableFixture t{GetParam().width, GetParam().height};
  test::TurnEndView* view = nullptr;
};

TEST_P(PlateBadges, NamesShowWholeOrCutBesideEveryBadgeAndNoBadgeLiesOnAnotherPlate) {
  RECT area;
  view->GetViewRect(&area);
  for (const auto* names : {&kShort, &kLong})
    for (const BadgeSet& badges : kBadgeSets) {
      const bool short_names = names == &kShort;
      Seat(*names, badges);
      for (int seat = 0; seat < 6; ++seat) {
        CGamePlayerBoard* board = Board(seat);
        const char* name = (*names)[view->ChairOfSeat(seat)];
        SCOPED_TRACE(std::string(badges.what) + ", seat " + std::to_string(seat) + ": " + name);
        const std::string drawn = ShownName(board, name, false);
        ASSERT_FALSE(drawn.empty()) << "the plate drew neither the name nor a cut of it";
        if (short_names) {
          EXPECT_EQ(drawn, name);
        } else {
          EXPECT_NE(drawn, name) << "the longest name fits no plate";
        }
        // Nothing lies over the name or its dots.
        EXPECT_EQ(ShownName(board, name, true), drawn);
        CCanvasObject* plate = board->GetPlate();
        const int w = plate->GetPixelWidth(), h = plate->GetPixelHeight();
        // The name ends before the badges on the plate's end (the default
        // skin's 宣 and 开: 28 x 24).
        const RECT name_on_plate = InkedBox(plate, [&](int x, int y) {
          return Near(plate->GetPixelColour(x, y), kPlateNameColour);
        });
        EXPECT_LE(name_on_plate.right, w - 13 - 28 - (badges.xuan ? 28 : 0));
        if (!badges.xuan || !badges.kai) continue;

        // 开 13 pixels in from the plate's end, 宣 just before it.
        const auto on_end = [&](int from_end) {
          const int to = w - 13 - from_end;
          return CanvasBoxOnScreen(plate, seat, {to - 28, h / 2 - 12, to, h / 2 + 12});
        };
        EXPECT_EQ(Text(OnScreen(board->kaiMark)), Text(on_end(0)));
        EXPECT_EQ(Text(OnScreen(board->xuanMark)), Text(on_end(28)));
        board->ShowKaiMark(0);  // 宣 keeps its place
        EXPECT_EQ(Text(OnScreen(board->xuanMark)), Text(on_end(28)));
        board->ShowKaiMark(1);

        for (CEngineObject* badge : {static_cast<CEngineObject*>(board->xuanMark),
                                     static_cast<CEngineObject*>(board->kaiMark),
                                     static_cast<CEngineObject*>(board->bombBadge)}) {
          ASSERT_TRUE(badge && badge->IsVisible());
          const RECT r = OnScreen(badge);
          EXPECT_TRUE(r.left >= area.left && r.top >= area.top && r.right <= area.right &&
                      r.bottom <= area.bottom)
              << "a badge " << Text(r) << " out of the view " << Text(area);
          for (int other = 0; other < 6; ++other) {
            if (other == seat) continue;
            EXPECT_FALSE(Overlap(r, OnScreen(Board(other)->GetPlate())))
                << "a badge " << Text(r) << " on the plate of seat " << other << " "
                << Text(OnScreen(Board(other)->GetPlate()));
          }
        }

        // What the bomb count draws, against what its own plate shows: the
        // grade mark's place, the character picture, the name as drawn, 宣,
        // 开 and the plate itself.
        const RECT bomb = CanvasBoxOnScreen(
            board->bombBadge, seat,
            InkedBox(board->bombBadge,
                     [&](int x, int y) { return board->bombBadge->GetPixelAlpha(x, y) != 0; }));
        ASSERT_LT(bomb.left, bomb.right) << "the bomb count drew nothing";
        const RECT name_box = CanvasBoxOnScreen(
            plate, seat, InkedBox(plate, [&](int x, int y) {
              return Near(plate->GetPixelColour(x, y), kPlateNameColour);
            }));
        const RECT icon = CanvasBoxOnScreen(plate, seat, {44, h - 33, 44 + 32, h - 1});
        const struct {
          const char* what;
          RECT rect;
        } covered[] = {
            {"the grade mark", OnScreen(board->GetMark())}, {"the character picture", icon},
            {"the name", name_box},                      {"宣", OnScreen(board->xuanMark)},
            {"开", OnScreen(board->kaiMark)},             {"the plate", OnScreen(plate)},
        };
        for (const auto& c : covered)
          EXPECT_FALSE(Overlap(bomb, c.rect))
              << "the bomb count " << Text(bomb) << " on " << c.what << " " << Text(c.rect);
        for (int other = 0; other < 6; ++other) {
          if (other == seat) continue;
          EXPECT_FALSE(Overlap(bomb, OnScreen(Board(other)->GetPlate())))
              << "the bomb count " << Text(bomb) << " on the plate of seat " << other;
        }
      }
    }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, PlateBadges, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace plate_badges_test
