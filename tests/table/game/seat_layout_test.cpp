// The six-seat table's places as pure functions: the boards and what
// belongs to them, the cards of every seat, the chat bubble's token walk,
// and the emoticon names the bubble reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "panels/emoticon_code_table.h"
#include "table/game/card_sprite.h"
#include "table/game/chat_layout.h"
#include "table/game/emoticon_names.h"
#include "table/game/seat_geometry.h"
#include "tests/support/temp_folder.h"

namespace seat_layout_test {

using seat_geometry::SeatPlace;

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }
std::string Str(POINT p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

// ---- emoticon names -------------------------------------------------------

TEST(EmoticonNames, AreThePanelsCodeTableInItsOrder) {
  ASSERT_EQ(EmoticonNames.size(), 77u);
  EXPECT_EQ(EmoticonNames.front(), "#嗯哈");
  EXPECT_EQ(EmoticonNames.back(), "#猪头");
  for (size_t i = 0; i < EmoticonNames.size(); ++i) {
    EXPECT_EQ(EmoticonNames[i].size(), 5u) << i;
    // The same bytes as the panels' table: views of it, not a copy.
    EXPECT_EQ(EmoticonNames[i].data(), EmoticonCodeTable[i]) << i;
  }
  EXPECT_TRUE(HasEmoticonCode("好#猪头"));
  // The code's form, but no code of the table.
  EXPECT_FALSE(HasEmoticonCode("#你好"));
  EXPECT_FALSE(HasEmoticonCode("嗯哈"));
}

// ---- seat geometry ----------------------------------------------------------

SeatPlace Place(int32_t width, int32_t height, int32_t seat, int32_t left = 10, int32_t top = 20) {
  SeatPlace p;
  p.view = {left, top, left + width, top + height};
  p.plate_w = 176;
  p.plate_h = 48;
  p.wide = width > 1400;
  p.seat = seat;
  p.board_h = 48;
  p.card_h = p.wide ? 132 : 96;
  p.small_h = p.wide ? 96 : 68;
  return p;
}

TEST(SeatGeometry, TheWideLayoutWidensHalfGapAndBadgeDistance) {
  EXPECT_EQ(seat_geometry::Half(Place(1400, 800, 1)), 88);
  EXPECT_EQ(seat_geometry::Gap(Place(1400, 800, 1)), 200);
  EXPECT_EQ(seat_geometry::FinishDistance(Place(1400, 800, 1)), 68);
  EXPECT_EQ(seat_geometry::Half(Place(1401, 800, 1)), 138);
  EXPECT_EQ(seat_geometry::Gap(Place(1401, 800, 1)), 220);
  EXPECT_EQ(seat_geometry::FinishDistance(Place(1401, 800, 1)), 108);
}

TEST(SeatGeometry, BoardsAndPortraitsBySeat) {
  struct Row {
    int32_t width, seat;
    POINT centre;
    int32_t rotation;
    double px, py;
  } rows[] = {
      // L 10, T 20, H 800: middle y 420.
      {1400, 0, {710, 796}, 0, 710, 637},
      {1400, 1, {33, 508}, 270, 124.5, 508},
      {1400, 2, {33, 332}, 270, 124.5, 332},
      {1400, 3, {710, 44}, 0, 710, 194},
      {1400, 4, {1386, 332}, 90, 1294.5, 332},
      {1401, 5, {1387, 558}, 90, 1295.5, 558},
      {1401, 1, {33, 558}, 270, 124.5, 558},
  };
  for (const Row& r : rows) {
    const seat_geometry::BoardPlace b = seat_geometry::Board(Place(r.width, 800, r.seat));
    EXPECT_TRUE(Same(b.centre, r.centre)) << r.width << " seat " << r.seat << Str(b.centre);
    EXPECT_EQ(b.rotation, r.rotation) << r.seat;
    EXPECT_TRUE(b.has_portrait);
    EXPECT_DOUBLE_EQ(b.portrait_x, r.px) << r.seat;
    EXPECT_DOUBLE_EQ(b.portrait_y, r.py) << r.seat;
  }
  for (int32_t seat : {-1, 6}) {
    const seat_geometry::BoardPlace b = seat_geometry::Board(Place(1400, 800, seat));
    EXPECT_TRUE(Same(b.centre, {10, 20}));
    EXPECT_FALSE(b.has_portrait);
  }
}

TEST(SeatGeometry, MarksBySeatAtBothWidths) {
  // L 10, T 20, H 800.  Columns: ready (portrait shown, not shown), pass
  // marks as laid out and as shown, burn, finish badge, default effect.
  struct Row {
    int32_t width, seat;
    POINT ready_shown, ready, pass_laid, pass_shown, burn, finish, effect;
  } rows[] = {
      {1400, 0, {837, 637}, {710, 620}, {710, 620}, {710, 620}, {710, 530}, {710, 649}, {710, 570}},
      {1401, 0, {837, 637}, {710, 620}, {710, 600}, {710, 620}, {710, 494}, {710, 613}, {710, 570}},
      {1400, 1, {210, 508}, {183, 508}, {210, 508}, {210, 508}, {255, 508}, {180, 574}, {260, 508}},
      {1401, 1, {230, 558}, {183, 558}, {230, 558}, {230, 558}, {255, 558}, {220, 642}, {260, 558}},
      {1400, 2, {210, 332}, {183, 332}, {210, 332}, {210, 332}, {255, 332}, {180, 266}, {260, 332}},
      {1400, 3, {837, 189}, {710, 201}, {710, 183}, {710, 183}, {710, 188}, {710, 254}, {710, 270}},
      {1401, 3, {837, 225}, {710, 237}, {710, 219}, {710, 219}, {710, 188}, {710, 318}, {710, 270}},
      {1400, 4, {1210, 332}, {1237, 332}, {1210, 332}, {1210, 332}, {1165, 332}, {1240, 266}, {1160, 332}},
      {1401, 5, {1191, 558}, {1238, 558}, {1191, 558}, {1191, 558}, {1166, 558}, {1201, 642}, {1161, 558}},
  };
  for (const Row& r : rows) {
    const SeatPlace p = Place(r.width, 800, r.seat);
    const std::string at = std::to_string(r.width) + " seat " + std::to_string(r.seat);
    EXPECT_TRUE(Same(seat_geometry::ReadyMarkPoint(p, true), r.ready_shown))
        << at << Str(seat_geometry::ReadyMarkPoint(p, true));
    EXPECT_TRUE(Same(seat_geometry::ReadyMarkPoint(p, false), r.ready))
        << at << Str(seat_geometry::ReadyMarkPoint(p, false));
    EXPECT_TRUE(Same(seat_geometry::PassMarksPoint(p), r.pass_laid))
        << at << Str(seat_geometry::PassMarksPoint(p));
    EXPECT_TRUE(Same(seat_geometry::PassMarkPoint(p), r.pass_shown))
        << at << Str(seat_geometry::PassMarkPoint(p));
    EXPECT_TRUE(Same(seat_geometry::BurnMarkPoint(p), r.burn))
        << at << Str(seat_geometry::BurnMarkPoint(p));
    EXPECT_TRUE(Same(seat_geometry::FinishBadgePoint(p), r.finish))
        << at << Str(seat_geometry::FinishBadgePoint(p));
    EXPECT_TRUE(Same(seat_geometry::DefaultEffectPoint(p), r.effect))
        << at << Str(seat_geometry::DefaultEffectPoint(p));
  }
}

// Every seat's played row of 1 to 12 cards at the sizes a player uses
// (the game views of 800 x 600 up to 1920 x 1080).
struct PlayedRow {
  int32_t seat;
  RECT r;
};
std::vector<PlayedRow> PlayedRows(const SeatPlace& place) {
  sprite_layout::SpritePlace p;
  p.view = place.view;
  p.mode = sprite_layout::SizeMode(place.view.right - place.view.left);
  p.big = sprite_layout::BigSize(p.mode);
  p.small = sprite_layout::SmallSize(p.mode);
  p.plate_w = place.plate_w;
  p.plate_h = place.plate_h;
  p.wide = place.wide;
  std::vector<PlayedRow> rows;
  for (p.seat = 0; p.seat < 6; ++p.seat)
    for (p.count = 1; p.count <= 12; ++p.count) {
      p.index = 0;
      const POINT first = sprite_layout::PlayedPosition(p);
      p.index = p.count - 1;
      const POINT last = sprite_layout::PlayedPosition(p);
      rows.push_back({p.seat, RECT{first.x - p.big.width / 2, first.y - p.big.height / 2,
                                   last.x - p.big.width / 2 + p.big.width,
                                   last.y - p.big.height / 2 + p.big.height}});
    }
  return rows;
}

SeatPlace PlayerPlace(int32_t width, int32_t height, int32_t seat) {
  // The view of the table window's default skin: plate 176 x 34.
  SeatPlace p = Place(width, height, seat, 6, 20);
  p.plate_h = p.board_h = 34;
  const int32_t mode = sprite_layout::SizeMode(width);
  p.card_h = sprite_layout::BigSize(mode).height;
  p.small_h = sprite_layout::SmallSize(mode).height;
  return p;
}

RECT Around(POINT c, int32_t w, int32_t h) {
  return RECT{c.x - w / 2, c.y - h / 2, c.x - w / 2 + w, c.y - h / 2 + h};
}

std::string Str(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

const int32_t kViews[][2] = {{788, 576}, {1038, 576}, {1012, 744}, {1268, 1000}, {1908, 1056}};

TEST(SeatGeometry, NoFinishBadgeCoversAPlay) {
  for (const auto& v : kViews)
    for (int32_t seat = 0; seat < 6; ++seat) {
      const SeatPlace p = PlayerPlace(v[0], v[1], seat);
      const RECT badge = Around(seat_geometry::FinishBadgePoint(p), 64,
                                2 * seat_geometry::kFinishBadgeHalfHeight);
      for (const PlayedRow& row : PlayedRows(p))
        EXPECT_FALSE(Overlap(badge, row.r))
            << v[0] << "x" << v[1] << " seat " << seat << "'s badge " << Str(badge)
            << " over seat " << row.seat << "'s row " << Str(row.r);
    }
}

TEST(SeatGeometry, TheAutoPlayMarkCoversNoPlay) {
  for (const auto& v : kViews) {
    const SeatPlace place = PlayerPlace(v[0], v[1], 0);
    sprite_layout::SpritePlace p;
    p.view = place.view;
    p.mode = sprite_layout::SizeMode(v[0]);
    p.big = sprite_layout::BigSize(p.mode);
    p.small = sprite_layout::SmallSize(p.mode);
    p.plate_w = place.plate_w;
    p.plate_h = place.plate_h;
    p.wide = place.wide;
    const POINT at = sprite_layout::AutoPlayMarkPoint(p);
    // Across the view's middle.
    EXPECT_EQ(at.x, place.view.left + v[0] / 2);
    const RECT mark = Around(at, 110, 28);
    for (const PlayedRow& row : PlayedRows(place))
      EXPECT_FALSE(Overlap(mark, row.r)) << v[0] << "x" << v[1] << " the mark " << Str(mark)
                                         << " over seat " << row.seat << "'s row " << Str(row.r);
  }
  // Where the rows leave room enough, the view's centre.
  const SeatPlace place = PlayerPlace(1268, 1000, 0);
  sprite_layout::SpritePlace p;
  p.view = place.view;
  p.mode = 2;
  p.big = sprite_layout::BigSize(2);
  p.small = sprite_layout::SmallSize(2);
  p.plate_w = 176;
  p.plate_h = 34;
  EXPECT_TRUE(Same(sprite_layout::AutoPlayMarkPoint(p), POINT{6 + 634, 20 + 500}))
      << Str(sprite_layout::AutoPlayMarkPoint(p));
}

TEST(SeatGeometry, EveryEffectPointLiesByItsOwnBoard) {
  // 200 in from the board's edge on its row; the default 50 further in.
  for (int32_t seat = 0; seat < 6; ++seat) {
    const SeatPlace p = Place(1024, 768, seat, 0, 0);
    const seat_geometry::BoardPlace board = seat_geometry::Board(p);
    const POINT e = seat_geometry::EffectPoint(p), d = seat_geometry::DefaultEffectPoint(p);
    if (seat == 0 || seat == 3) {
      EXPECT_EQ(e.x, board.centre.x) << seat;
      EXPECT_EQ(std::abs(e.y - board.centre.y), 200 - 24) << seat;
      EXPECT_EQ(d.y - e.y, seat == 0 ? -50 : 50) << seat;
    } else {
      EXPECT_EQ(e.y, board.centre.y) << seat;
      EXPECT_EQ(e.x, seat < 3 ? 200 : 1024 - 200) << seat;
      EXPECT_EQ(d.x - e.x, seat < 3 ? 50 : -50) << seat;
    }
  }
}

TEST(SeatGeometry, PromptPointsByKindAndOnlooker) {
  // L 10, T 20, 1024 x 768: own base y = 788 - 96 - 48 = 644.
  struct Row {
    int32_t seat, kind;
    bool looker;
    POINT at;
  } rows[] = {
      {0, 0, false, {602, 596}}, {0, 1, false, {517, 596}}, {0, 4, false, {522, 596}},
      {0, 5, false, {562, 596}}, {0, 6, false, {442, 574}}, {0, 3, false, {322, 596}},
      {0, 6, true, {522, 601}},  {7, 4, false, {522, 596}}, {1, 0, false, {190, 492}},
      {2, 0, false, {190, 316}}, {3, 0, false, {522, 186}}, {4, 0, false, {854, 316}},
      {5, 0, false, {854, 492}},
  };
  for (const Row& r : rows) {
    const POINT got = seat_geometry::PromptPoint(Place(1024, 768, r.seat), r.kind, r.looker);
    EXPECT_TRUE(Same(got, r.at)) << r.seat << " kind " << r.kind << Str(got);
  }
}

TEST(SeatGeometry, ChatBubbleCentresBySeat) {
  // L 10, T 20, 1024 x 768, plate height 48.
  const POINT want[6] = {{272, 520}, {281, 449}, {281, 194}, {402, 194}, {762, 194}, {762, 449}};
  for (int32_t seat = 0; seat < 6; ++seat) {
    const POINT got = seat_geometry::ChatBubbleCentre(Place(1024, 768, seat));
    EXPECT_TRUE(Same(got, want[seat])) << seat << Str(got);
  }
}

// A box moved clear of what it must not cover: not at all when nothing lies
// under it, else the shortest move, kept inside the view.
TEST(SeatGeometry, ABoxMovesAsLittleAsNeededToClearTheHands) {
  const RECT view{0, 0, 800, 600};
  const struct {
    const char* what;
    POINT centre;
    std::vector<RECT> clear;
    POINT want;
  } cases[] = {
      {"nothing under it", {400, 300}, {{0, 0, 100, 100}}, {400, 300}},
      {"a hand at its left edge: right", {200, 300}, {{0, 250, 160, 350}}, {210, 300}},
      {"a hand under its bottom: up", {400, 300}, {{300, 340, 500, 400}}, {400, 290}},
      {"left and below: both ways, the shortest",
       {200, 300},
       {{0, 200, 155, 320}, {100, 345, 700, 600}},
       {205, 295}},
      {"held between two hands: below the one, at the view's edge",
       {60, 300},
       {{0, 250, 30, 350}, {100, 200, 800, 600}},
       {50, 400}},
      {"out of the view at first: moved in", {30, 300}, {}, {50, 300}},
  };
  for (const auto& c : cases) {
    const POINT got = seat_geometry::MoveClearOf(c.centre, 100, 100, view, c.clear);
    EXPECT_TRUE(Same(got, c.want)) << c.what << Str(got);
  }
}

// The chat bubble's place by need: clear of everything when it can be; else
// of the plates and the boards, over cards; else of the plates alone, over
// a board (drawn above it); else its seat point.
TEST(SeatGeometry, TheBubbleGivesWayToPlatesThenBoardsThenTheRest) {
  const RECT view{0, 0, 800, 600};
  const RECT board{320, 200, 500, 330};
  const struct {
    const char* what;
    seat_geometry::BubbleObstacles obstacles;
    POINT want;
    bool over_board;
  } cases[] = {
      {"nothing in the way", {}, {400, 300}, false},
      {"on a board: the shortest way off it", {{}, {board}, {}}, {400, 380}, false},
      {"cards across the board's foot: left and up, clear of both",
       {{}, {board}, {{0, 330, 800, 450}}},
       {270, 280},
       false},
      {"cards all round the board: over the cards, off the board",
       {{}, {board}, {{0, 0, 800, 600}}},
       {400, 380},
       false},
      {"the board fills the view: beside the plate in it, over the board",
       {{{350, 0, 450, 600}}, {{0, 0, 800, 600}}, {}},
       {500, 300},
       true},
      {"plates fill the view: the seat point",
       {{{0, 0, 800, 600}}, {board}, {}},
       {400, 300},
       true},
  };
  for (const auto& c : cases) {
    const seat_geometry::BubblePlace got =
        seat_geometry::PlaceBubble({400, 300}, 100, 100, view, c.obstacles);
    EXPECT_TRUE(Same(got.centre, c.want)) << c.what << Str(got.centre);
    EXPECT_EQ(got.over_board, c.over_board) << c.what;
  }
}

// ---- the plate's badges ---------------------------------------------------------

// The views of the window sizes players use (the side bar open) and the
// default skin's sizes: the plate, 宣 and 开, and the bomb count's canvas.
struct SizedView {
  const char* what;
  RECT view;
};
const SizedView kPlayerViews[] = {
    {"1920x1080", {4, 25, 1634, 1076}},
    {"1280x1024", {4, 25, 994, 1020}},
    {"1050x600", {4, 25, 764, 596}},
    {"1024x768", {4, 25, 738, 764}},
};
constexpr seat_geometry::PlateBadgeSizes kSkinBadges{28, 28, 80, 30};

SeatPlace SkinPlace(const RECT& view, int32_t seat) {
  SeatPlace p;
  p.view = view;
  p.plate_w = 176;
  p.plate_h = 34;
  p.wide = view.right - view.left > 1400;
  p.seat = seat;
  p.board_h = 34;
  p.card_h = p.wide ? 132 : 96;
  p.small_h = p.wide ? 96 : 68;
  return p;
}

// At every size, every seat, with every set of badges shown: 开 13 pixels
// in from the plate's end and 宣 just before it, wherever the other is; the
// name's span along the plate (half the plate and 56 pixels, centred, over
// the character picture) ends before the badges on the end and the bomb
// count and leaves a short name ("玩家5", 35 pixels) its room; no badge lies on another seat's plate or out of the view, the
// bomb count neither on the plate's start (its grade mark and character
// picture), nor on 宣 (its canvas starts under 开, which stands above it);
// and the chat bubble finds a place clear of every plate in the view.
TEST(SeatGeometry, BadgesLeaveTheNameItsSpanAndNoOtherPlate) {
  for (const SizedView& v : kPlayerViews)
    for (int32_t seat = 0; seat < seat_geometry::kSeatCount; ++seat) {
      const SeatPlace p = SkinPlace(v.view, seat);
      std::vector<RECT> plates;
      for (int32_t other = 0; other < seat_geometry::kSeatCount; ++other)
        plates.push_back(seat_geometry::PlateRect(SkinPlace(v.view, other)));
      for (int shown_bits = 0; shown_bits < 8; ++shown_bits) {
        const seat_geometry::ShownBadges shown{(shown_bits & 1) != 0, (shown_bits & 2) != 0,
                                               (shown_bits & 4) != 0};
        SCOPED_TRACE(std::string(v.what) + " seat " + std::to_string(seat) +
                     (shown.xuan ? " 宣" : "") + (shown.kai ? " 开" : "") +
                     (shown.bomb ? " 炸" : ""));
        const seat_geometry::BadgeRow row = seat_geometry::PlateBadges(p, kSkinBadges, shown);
        EXPECT_EQ(row.kai, 176 - 14 - 13);
        EXPECT_EQ(row.xuan, 176 - 14 - 28 - 13);
        // The shown badges: their span along the plate and their screen
        // rectangle.
        struct Shown {
          const char* name;
          double from, to;
          RECT rect;
        };
        std::vector<Shown> badges;
        const auto add = [&](bool on, const char* name, double centre, int32_t length,
                             int32_t across) {
          if (!on) return;
          badges.push_back({name, centre - length / 2.0, centre + length / 2.0,
                            seat_geometry::AlongPlate(p, centre, length, across)});
        };
        add(shown.xuan, "宣", row.xuan, kSkinBadges.xuan_w, 24);
        add(shown.kai, "开", row.kai, kSkinBadges.kai_w, 24);
        add(shown.bomb, "炸", row.bomb, kSkinBadges.bomb_w, kSkinBadges.bomb_h);
        // Half the plate and 56 pixels, centred, less the badges on its end.
        EXPECT_EQ(row.name_from, 16);
        const bool bomb_on_end = shown.bomb && !row.bomb_before_start;
        EXPECT_EQ(row.name_to, shown.xuan ? 107 : shown.kai ? 135 : bomb_on_end ? 158 : 160);
        EXPECT_GE(row.name_to - row.name_from, 36)
            << "the name's span " << row.name_from << ".." << row.name_to;
        for (size_t i = 0; i < badges.size(); ++i) {
          const Shown& b = badges[i];
          EXPECT_TRUE(b.to <= row.name_from || b.from >= row.name_to)
              << b.name << " at " << b.from << ".." << b.to << " on the name's span "
              << row.name_from << ".." << row.name_to;
          EXPECT_TRUE(b.rect.left >= v.view.left && b.rect.top >= v.view.top &&
                      b.rect.right <= v.view.right && b.rect.bottom <= v.view.bottom)
              << b.name << " " << Str(b.rect) << " out of the view";
          for (int32_t other = 0; other < seat_geometry::kSeatCount; ++other) {
            if (other == seat) continue;
            EXPECT_FALSE(Overlap(b.rect, plates[size_t(other)]))
                << b.name << " " << Str(b.rect) << " on the plate of seat " << other << " "
                << Str(plates[size_t(other)]);
          }
        }
        if (shown.bomb) {
          // Clear of the plate's start, where the grade mark and the
          // character picture stand (to 76), and of 宣.
          EXPECT_TRUE(badges.back().from >= 176 - 18 || badges.back().to <= 0)
              << "the bomb count at " << badges.back().from << ".." << badges.back().to;
          if (shown.xuan) {
            EXPECT_FALSE(Overlap(badges.front().rect, badges.back().rect));
          }
        }
      }
      const seat_geometry::BubblePlace bubble = seat_geometry::PlaceBubble(
          seat_geometry::ChatBubbleCentre(p), seat_geometry::kChatBubbleWidth,
          seat_geometry::kChatBubbleHeight, v.view, {plates, {}, {}});
      EXPECT_FALSE(seat_geometry::BoxOverlaps(bubble.centre, seat_geometry::kChatBubbleWidth,
                                              seat_geometry::kChatBubbleHeight, plates))
          << v.what << " seat " << seat << " bubble at " << Str(bubble.centre);
    }
}

// The bomb count's canvas starts 70 pixels past the plate's centre where
// that is free: on the top and bottom plates, on the side plates whose end
// is the outer one, and on every side plate on the wide layout, where the
// side plates stand apart; wholly beyond the plate's start on the side
// plates whose end meets the next.
TEST(SeatGeometry, TheBombCountGoesBeyondThePlatesStartOnlyWhereItsEndMeetsAnother) {
  for (const SizedView& v : kPlayerViews)
    for (int32_t seat = 0; seat < seat_geometry::kSeatCount; ++seat) {
      const SeatPlace p = SkinPlace(v.view, seat);
      const bool meets = !p.wide && (seat == 2 || seat == 5);
      const seat_geometry::BadgeRow row = seat_geometry::PlateBadges(p, kSkinBadges, {});
      EXPECT_EQ(row.bomb_before_start, meets) << v.what << " seat " << seat;
      EXPECT_EQ(row.bomb, meets ? -40.0 : 88.0 + 110.0) << v.what << " seat " << seat;
    }
}

// ---- the cards' places --------------------------------------------------------

sprite_layout::SpritePlace CardPlace(int32_t width, int32_t height, int32_t seat, int32_t n,
                                     int32_t i) {
  sprite_layout::SpritePlace p;
  p.view = {0, 0, width, height};
  p.mode = sprite_layout::SizeMode(width);
  p.big = sprite_layout::BigSize(p.mode);
  p.small = sprite_layout::SmallSize(p.mode);
  p.count = n;
  p.index = i;
  p.seat = seat;
  p.plate_w = 176;
  p.plate_h = 48;
  p.wide = width > 1400;
  p.body_height = seat == 0 ? p.big.height : p.small.height;
  return p;
}

TEST(SpriteLayout, SizeModesAtTheirEdges) {
  struct Row {
    int32_t width, mode, big_w, small_w, row_w, own, other;
  } rows[] = {{870, 1, 50, 50, 82, 14, 13},
              {871, 2, 71, 50, 82, 16, 13},
              {1400, 2, 71, 50, 82, 16, 13},
              {1401, 3, 98, 71, 98, 22, 16}};
  for (const Row& r : rows) {
    const int32_t mode = sprite_layout::SizeMode(r.width);
    EXPECT_EQ(mode, r.mode) << r.width;
    EXPECT_EQ(sprite_layout::BigSize(mode).width, r.big_w) << r.width;
    EXPECT_EQ(sprite_layout::SmallSize(mode).width, r.small_w) << r.width;
    EXPECT_EQ(sprite_layout::RowSize(mode).width, r.row_w) << r.width;
    EXPECT_EQ(sprite_layout::OwnSpacing(mode), r.own) << r.width;
    EXPECT_EQ(sprite_layout::OtherSpacing(mode), r.other) << r.width;
  }
}

TEST(SpriteLayout, HandsPlaysAndTheMiddleRowAtTwoViewSizes) {
  struct Row {
    const char* what;
    int32_t width, height, seat, n, i;
    bool raised, face_up;
    POINT at;
  } rows[] = {
      {"own first", 1024, 768, 0, 36, 0, false, true, {232, 685}},
      {"own last", 1024, 768, 0, 36, 35, false, true, {792, 685}},
      {"own raised", 1024, 768, 0, 36, 35, true, true, {792, 671}},
      {"top face down", 1024, 768, 3, 36, 0, false, false, {459, 69}},
      {"top face down last", 1024, 768, 3, 36, 35, false, false, {564, 69}},
      {"left lower face up", 1024, 768, 1, 10, 0, false, true, {69, 537}},
      {"right upper face down", 1024, 768, 4, 10, 9, false, false, {955, 308}},
      {"own first", 1600, 900, 0, 36, 0, false, true, {415, 799}},
      {"own last raised", 1600, 900, 0, 36, 35, true, true, {1185, 785}},
      {"top face down", 1600, 900, 3, 36, 0, false, false, {748, 83}},
      {"left upper face up", 1600, 900, 2, 10, 0, false, true, {83, 232}},
  };
  for (const Row& r : rows) {
    sprite_layout::SpritePlace p = CardPlace(r.width, r.height, r.seat, r.n, r.i);
    p.raised = r.raised;
    p.face_up = r.face_up;
    const POINT got = sprite_layout::HandPosition(p);
    EXPECT_TRUE(Same(got, r.at)) << r.what << " " << r.width << Str(got);
  }
  struct Play {
    int32_t width, height, seat, n, i;
    POINT at;
  } plays[] = {
      {1024, 768, 0, 5, 0, {480, 519}}, {1024, 768, 0, 5, 4, {544, 519}},
      {1600, 900, 0, 5, 0, {756, 597}}, {1600, 900, 0, 5, 4, {844, 597}},
      {1024, 768, 1, 5, 0, {171, 472}}, {1024, 768, 3, 5, 0, {480, 168}},
      {1024, 768, 5, 5, 4, {853, 472}}, {1600, 900, 4, 2, 0, {1365, 312}},
  };
  for (const Play& r : plays) {
    const POINT got = sprite_layout::PlayedPosition(CardPlace(r.width, r.height, r.seat, r.n, r.i));
    EXPECT_TRUE(Same(got, r.at)) << "play seat " << r.seat << " " << r.width << Str(got);
  }
  struct Middle {
    int32_t width, n, i, x;
  } middles[] = {{1024, 5, 0, 328}, {1024, 5, 4, 696}, {1024, 4, 0, 374}, {1024, 4, 3, 650},
                 {1600, 5, 0, 584}, {1600, 5, 4, 1016}};
  for (const Middle& r : middles) {
    const POINT got = sprite_layout::RowPosition(CardPlace(r.width, 768, 0, r.n, r.i));
    EXPECT_TRUE(Same(got, {r.x, 100})) << r.width << " " << r.n << " " << r.i << Str(got);
  }
  // A card flying to a board: a single card at index 1, the top seat 15
  // pixels nearer its edge.
  EXPECT_TRUE(Same(sprite_layout::BoardTargetPoint(CardPlace(1024, 768, 0, 3, 0)), {528, 519}));
  EXPECT_TRUE(Same(sprite_layout::BoardTargetPoint(CardPlace(1024, 768, 3, 3, 0)), {528, 153}));
}

TEST(SpriteLayout, DepthsByState) {
  EXPECT_EQ(sprite_layout::HandDepth(0, 0), 4500.0);
  EXPECT_EQ(sprite_layout::HandDepth(0, 35), 4850.0);
  EXPECT_EQ(sprite_layout::HandDepth(3, 35), 4150.0);
  EXPECT_EQ(sprite_layout::PlayedDepth(0, 4), 2544.0);
  EXPECT_EQ(sprite_layout::PlayedDepth(5, 0), 2270.0);
  EXPECT_EQ(sprite_layout::RowDepth(3), 30.0);
}

// ---- the chat's token walk ---------------------------------------------------

struct Recorded : ChatLayoutSink {
  void DrawCharacter(std::string_view c, int32_t x, int32_t y) override {
    glyphs.push_back({std::string(c), x, y});
  }
  bool PlaceFace(const std::string& picture, int32_t& x, int32_t& y) override {
    faces.push_back({picture, x, y});
    x += kChatFaceCell;
    return true;
  }
  struct Item {
    std::string text;
    int32_t x, y;
  };
  std::vector<Item> glyphs, faces;
};

TEST(ChatTokens, CodesAndRunsComeOffTheFront) {
  std::string buffer = "#嗯哈ab#xy#猪头", token;
  std::vector<std::pair<bool, std::string>> got;
  while (!buffer.empty()) {
    const bool code = NextChatToken(buffer, token);
    got.emplace_back(code, token);
  }
  const std::vector<std::pair<bool, std::string>> want = {
      {true, "#嗯哈"}, {false, "ab"}, {false, "#xy"}, {true, "#猪头"}};
  EXPECT_EQ(got, want);
  EXPECT_FALSE(NextChatToken(buffer, token));
  EXPECT_TRUE(token.empty());
}

TEST(ChatTokens, RunsWrapAtTheLineToTheLeftEdge) {
  Recorded sink;
  int32_t x = 146, y = 34;
  DrawChatRun("ab我", x, y, 14, 7, 0, sink);
  ASSERT_EQ(sink.glyphs.size(), 3u);
  // "b" ends at exactly 160 and stays; the wide character would pass it and
  // starts a new line of 14 at x 0.
  EXPECT_EQ(sink.glyphs[1].x, 153);
  EXPECT_EQ(sink.glyphs[1].y, 34);
  EXPECT_EQ(sink.glyphs[2].text, "我");
  EXPECT_EQ(sink.glyphs[2].x, 0);
  EXPECT_EQ(sink.glyphs[2].y, 48);
  EXPECT_EQ(x, 14);
  // Tall lines step 48; a lead byte at the end is one narrow character.
  Recorded tall;
  x = 150;
  y = 34;
  const char run[] = {'a', char(0xCE)};
  DrawChatRun(std::string_view(run, 2), x, y, 14, 7, 1, tall);
  ASSERT_EQ(tall.glyphs.size(), 2u);
  EXPECT_EQ(tall.glyphs[1].text, std::string(1, char(0xCE)));
  EXPECT_EQ(tall.glyphs[1].y, 82);
  EXPECT_EQ(x, 7);
}

TEST(ChatTokens, TheLayoutWalksCodesAsFacesAndUnknownCodesAsText) {
  Recorded sink;
  LayoutChatTokens("#嗯哈#xy", 30, 34, 14, 7, sink);
  ASSERT_EQ(sink.faces.size(), 1u);
  EXPECT_EQ(sink.faces[0].text, "wzf嗯哈");
  EXPECT_EQ(sink.faces[0].x, 30);
  ASSERT_EQ(sink.glyphs.size(), 3u);
  EXPECT_EQ(sink.glyphs[0].text, "#");
  EXPECT_EQ(sink.glyphs[0].x, 78);
  EXPECT_EQ(sink.glyphs[2].x, 92);
}

TEST(ChatTokens, LongTextsAreCutAt127BytesOnACharacterBoundary) {
  std::string text(126, 'a');
  text += "我我";
  EXPECT_EQ(ClipChatText(text), std::string(126, 'a'));
  EXPECT_EQ(ClipChatText(std::string(200, 'b')).size(), 127u);
  EXPECT_EQ(ClipChatText("short"), "short");
}

TEST(ChatTokens, FacesFitTheCanvasOrAreRefused) {
  // The text canvas from y 100 to 175: two faces fit on the first line.
  int32_t x = 30, y = 34, cx = 0, cy = 0;
  ASSERT_TRUE(FitChatFace(x, y, 50, 100, 175, &cx, &cy));
  EXPECT_EQ(cx, 104);
  EXPECT_EQ(cy, 124);
  x = 126;
  // 126 + 48 passes 160: the wrap to (0, 82) stays, the face does not fit.
  EXPECT_FALSE(FitChatFace(x, y, 50, 100, 175, &cx, &cy));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 82);
}

// Writes the bubble's fuzz seeds when TAVREL_WRITE_CORPUS names a folder;
// otherwise checks that the stored seeds walk to the end of their text.
TEST(ChatTokens, SeedCorpusWalks) {
  if (const char* to = std::getenv("TAVREL_WRITE_CORPUS")) {
    const std::pair<const char*, std::string> seeds[] = {
        {"/plain", "hello 你好 world"},
        {"/faces", "#嗯哈#嗯哈#嗯哈"},
        {"/unknown_code", "#xy 和 #你好"},
        {"/long", std::string(120, 'a') + "我我我我"},
        {"/lead_at_end", std::string("ab#\xB0")},
        {"/mixed", "好#猪头 ok #炸弹#"},
    };
    for (const auto& [name, bytes] : seeds) test::write_text(std::string(to) + name, bytes);
  }
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  int seeds = 0;
  struct Counting : ChatLayoutSink {
    void DrawCharacter(std::string_view c, int32_t, int32_t) override { bytes += c.size(); }
    bool PlaceFace(const std::string&, int32_t& x, int32_t&) override {
      bytes += 5;
      x += kChatFaceCell;
      return true;
    }
    size_t bytes = 0;
  };
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(source) + "/fuzz/corpus/chat_bubble")) {
    const std::string text = test::read_text(entry.path());
    Counting sink;
    LayoutChatTokens(text, 30, 34, 14, 7, sink);
    EXPECT_EQ(sink.bytes, ClipChatText(text).size()) << entry.path();
    ++seeds;
  }
  EXPECT_EQ(seeds, 6);
}

}  // namespace seat_layout_test
