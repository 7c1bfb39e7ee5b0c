/*
 * Computes where each seat's plate, portrait, marks, badges and chat bubble go in the view. The
 * seat functions derive their points from the view rectangle and picture sizes in a SeatPlace;
 * seat 0 lies at the bottom, 1 and 2 on the left, 3 at the top, 4 and 5 on the right. Board fixes
 * the plate, AlongPlate measures from it, and PlateRect and PlateBadges build on that. PlaceBubble
 * instead searches for the spot nearest a wanted point that is clear of the caller's rectangles.
 * Nothing is kept between calls.
 */
#include "table/game/seat_geometry.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "table/game/card_sprite.h"

namespace seat_geometry {

namespace {

// The view as origin and size; results add the origin, so the view need not start at (0, 0).
struct Frame {
  int32_t L, T, W, H;
};
Frame Of(const SeatPlace& p) {
  return {p.view.left, p.view.top, p.view.right - p.view.left, p.view.bottom - p.view.top};
}
bool Left(int32_t seat) { return seat == 1 || seat == 2; }
bool Right(int32_t seat) { return seat == 4 || seat == 5; }
// The side seats' row: below the middle for the lower seats, above for the
// upper ones.
int32_t SideY(const SeatPlace& p) {
  // In a view 800 high from top 0, with a plate 200 long and `wide` off, seats 1 and 5 get y 500,
  // seats 2 and 4 y 300.
  const Frame f = Of(p);
  return p.seat == 1 || p.seat == 5 ? f.T + f.H / 2 + Half(p) : f.T + f.H / 2 - Half(p);
}

}  // namespace

// Half a side plate's length, so the two plates of one side meet at the view's middle; `wide`
// opens 100 pixels between them.
int32_t Half(const SeatPlace& p) { return p.plate_w / 2 + (p.wide ? 50 : 0); }
int32_t Gap(const SeatPlace& p) { return p.wide ? 220 : 200; }
int32_t FinishDistance(const SeatPlace& p) { return p.wide ? 108 : 68; }

BoardPlace Board(const SeatPlace& p) {
  const Frame f = Of(p);
  const int32_t h2 = p.plate_h / 2;
  BoardPlace b;
  b.has_portrait = p.seat >= 0 && p.seat < kSeatCount;
  // A seat outside 0..5 gets the view's corner, and its portrait point is not computed, so
  // has_portrait must be tested first.
  if (!b.has_portrait) {
    b.centre = {f.L, f.T};
    return b;
  }
  if (p.seat == 0) {
    b.centre = {f.L + f.W / 2, f.T + f.H - h2};
    b.portrait_x = f.L + f.W / 2;
    b.portrait_y = f.T + f.H - 2 * h2 - 135.0;
  } else if (p.seat == 3) {
    b.centre = {f.L + f.W / 2, f.T + h2};
    b.portrait_x = f.L + f.W / 2;
    b.portrait_y = f.T + h2 + 135.0 + 15.0;
  } else if (Left(p.seat)) {
    // The plate stands on end here: its height is measured from the view's edge and its width runs
    // along y.
    b.centre = {f.L + h2 - 1, SideY(p)};
    b.rotation = 270;
    b.portrait_x = f.L + 2 * h2 - 1 + 67.5;
    b.portrait_y = SideY(p);
  } else {
    b.centre = {f.L + f.W - h2, SideY(p)};
    b.rotation = 90;
    b.portrait_x = f.L + f.W - 2 * h2 - 67.5;
    b.portrait_y = SideY(p);
  }
  return b;
}

// At the top and bottom seats a shown portrait is centred on the view's middle, so the mark moves
// 127 to its right. A seat outside 0..5 ends in the last return, as seat 0 does.
POINT ReadyMarkPoint(const SeatPlace& p, bool portrait_shown) {
  const Frame f = Of(p);
  const int32_t side = portrait_shown ? Gap(p) : p.board_h + 125;
  if (Left(p.seat)) return {f.L + side, SideY(p)};
  if (Right(p.seat)) return {f.L + f.W - side, SideY(p)};
  if (p.seat == 3)
    return portrait_shown ? POINT{f.L + f.W / 2 + 127, f.T + p.card_h + p.board_h + 25}
                          : POINT{f.L + f.W / 2, f.T + p.card_h + p.board_h + 37};
  return portrait_shown ? POINT{f.L + f.W / 2 + 127, f.T + f.H - p.plate_h - 135}
                        : POINT{f.L + f.W / 2, f.T + f.H - 200};
}

// The side and top seats ignore `kind` and `looker`. At the bottom `looker` is tested first, so
// its point does not depend on `kind`; an unlisted kind takes the leftmost place.
POINT PromptPoint(const SeatPlace& p, int32_t kind, bool looker) {
  const Frame f = Of(p);
  if (Left(p.seat)) return {f.L + 180, SideY(p)};
  if (Right(p.seat)) return {f.L + f.W - 180, SideY(p)};
  if (p.seat == 3) return {f.L + f.W / 2, f.T + p.card_h + p.plate_h + 22};
  const int32_t base = f.T + f.H - p.card_h - p.board_h;
  const int32_t cx = f.L + f.W / 2;
  if (looker) return {cx, base - 43};
  switch (kind) {
    case 0: return {cx + 80, base - 48};
    case 1: return {cx - 5, base - 48};
    case 4: return {cx, base - 48};
    case 5: return {cx + 40, base - 48};
    case 6: return {cx - 80, base - 70};
    default: return {cx - 200, base - 48};
  }
}

POINT EffectPoint(const SeatPlace& p) {
  const Frame f = Of(p);
  if (Left(p.seat)) return {f.L + 200, SideY(p)};
  if (Right(p.seat)) return {f.L + f.W - 200, SideY(p)};
  if (p.seat == 3) return {f.L + f.W / 2, f.T + 200};
  return {f.L + f.W / 2, f.T + f.H - 200};
}

// Moves the point 50 further from the seat's own edge, toward the view's middle: a left seat's
// ends 250 from the left.
POINT DefaultEffectPoint(const SeatPlace& p) {
  POINT at = EffectPoint(p);
  if (Left(p.seat))
    at.x += 50;
  else if (Right(p.seat))
    at.x -= 50;
  else if (p.seat == 3)
    at.y += 50;
  else
    at.y -= 50;
  return at;
}

POINT PassMarksPoint(const SeatPlace& p) {
  const Frame f = Of(p);
  if (Left(p.seat)) return {f.L + Gap(p), SideY(p)};
  if (Right(p.seat)) return {f.L + f.W - Gap(p), SideY(p)};
  if (p.seat == 3) return {f.L + f.W / 2, f.T + p.card_h + 67};
  return {f.L + f.W / 2, f.T + f.H - Gap(p)};
}

// Differs from PassMarksPoint only at seat 0, where the mark stays 200 above the bottom although
// PassMarksPoint moves to 220 when `wide` is set.
POINT PassMarkPoint(const SeatPlace& p) {
  if (p.seat == 0) return {p.view.left + (p.view.right - p.view.left) / 2, p.view.bottom - 200};
  return PassMarksPoint(p);
}

POINT BurnMarkPoint(const SeatPlace& p) {
  const Frame f = Of(p);
  if (Left(p.seat)) return {f.L + 245, SideY(p)};
  if (Right(p.seat)) return {f.L + f.W - 245, SideY(p)};
  if (p.seat == 3) return {f.L + f.W / 2, f.T + 168};
  return {f.L + f.W / 2, f.T + f.H - p.card_h - p.board_h - 146};
}

POINT FinishBadgePoint(const SeatPlace& p) {
  const Frame f = Of(p);
  if (p.seat < 1 || p.seat >= kSeatCount)
    return {f.L + f.W / 2, f.T + f.H - p.card_h - p.board_h - 27};
  // The seat's played row, as the cards lay it out.
  sprite_layout::SpritePlace row;
  row.view = p.view;
  row.big = {0, p.card_h};
  row.small = {0, p.small_h};
  row.seat = p.seat;
  row.plate_w = p.plate_w;
  row.plate_h = p.plate_h;
  row.wide = p.wide;
  const sprite_layout::RowBand band = sprite_layout::PlayedBand(row);
  // The badge is placed by its centre, so its half height is added to the 4 pixels kept free of
  // the row.
  constexpr int32_t kClear = 4 + kFinishBadgeHalfHeight;
  const int32_t side = p.board_h + FinishDistance(p) + 54;
  const int32_t x = Left(p.seat) ? f.L + side : Right(p.seat) ? f.L + f.W - side : f.L + f.W / 2;
  // On a side the lower seat's badge goes under its row and the upper seat's over its own, so
  // neither lands between the two rows.
  const bool below = p.seat == 1 || p.seat == 5 || p.seat == 3;
  return {x, below ? band.bottom + kClear : band.top - kClear};
}

// `along` runs from the plate's start, which is the top end at the left seats and the bottom end
// at the right ones. On a plate 200 long, 180 lies 80 past the centre: 80 lower on the left, 80
// higher on the right, 80 to the right at top and bottom.
RECT AlongPlate(const SeatPlace& p, double along, int32_t length, int32_t across) {
  const BoardPlace b = Board(p);
  // The distance from the plate's centre, turned as the plate stands.
  const double d = along - p.plate_w / 2.0;
  double x = b.centre.x, y = b.centre.y, w = length, h = across;
  if (Left(p.seat)) {
    y += d;
    std::swap(w, h);
  } else if (Right(p.seat)) {
    y -= d;
    std::swap(w, h);
  } else {
    x += d;
  }
  // Rounded outward, so a half-covered pixel counts as covered: a box 51 wide around x 100 spans
  // 74 to 126.
  return RECT{int32_t(std::floor(x - w / 2)), int32_t(std::floor(y - h / 2)),
              int32_t(std::ceil(x + w / 2)), int32_t(std::ceil(y + h / 2))};
}

RECT PlateRect(const SeatPlace& p) { return AlongPlate(p, p.plate_w / 2.0, p.plate_w, p.plate_h); }

BadgeRow PlateBadges(const SeatPlace& p, const PlateBadgeSizes& sizes, const ShownBadges& shown) {
  BadgeRow row;
  // Both places are fixed whether or not the badges are shown; only the name's end depends on
  // that. With a plate of 200, kai_w 30 and xuan_w 20 they are 185 and 160, less the end margin.
  row.kai = p.plate_w - sizes.kai_w / 2 - kBadgeEndMargin;
  row.xuan = p.plate_w - sizes.xuan_w / 2 - sizes.kai_w - kBadgeEndMargin;
  const int32_t name_box = p.plate_w / 2 + kNameBoxPastHalf;
  row.name_from = std::max(0, p.plate_w / 2 - name_box / 2);
  // The name box is centred on the plate and would stick out of one shorter than twice
  // kNameBoxPastHalf, hence the limits at both ends.
  row.name_to = std::min(p.plate_w, p.plate_w / 2 - name_box / 2 + name_box);
  if (shown.kai)
    row.name_to = std::min(row.name_to, int32_t(std::floor(row.kai - sizes.kai_w / 2.0)));
  if (shown.xuan)
    row.name_to = std::min(row.name_to, int32_t(std::floor(row.xuan - sizes.xuan_w / 2.0)));
  // A place of the bomb count's canvas: inside the view and on no other
  // seat's plate.
  const auto clear = [&](double along) {
    const RECT r = AlongPlate(p, along, sizes.bomb_w, sizes.bomb_h);
    if (r.left < p.view.left || r.top < p.view.top || r.right > p.view.right ||
        r.bottom > p.view.bottom)
      return false;
    for (int32_t seat = 0; seat < kSeatCount; ++seat) {
      // The seat's own plate is no obstacle, since the canvas may begin on it.
      if (seat == p.seat) continue;
      // The other plates are taken to have this seat's sizes and view; only the seat number
      // changes.
      SeatPlace other = p;
      other.seat = seat;
      if (Overlap(r, PlateRect(other))) return false;
    }
    return true;
  };
  const double past_end = p.plate_w / 2 + kBombPastCentre + sizes.bomb_w / 2.0;
  const double before_start = -sizes.bomb_w / 2.0;
  row.bomb = past_end;
  // The place before the start is used only when it is clear and the usual one is not; with
  // neither clear, the count stays past the end.
  if (!clear(past_end) && clear(before_start)) {
    row.bomb = before_start;
    row.bomb_before_start = true;
  }
  // Before the start the canvas ends where the plate begins, so the name loses no room to it.
  if (shown.bomb && !row.bomb_before_start)
    row.name_to = std::min(row.name_to, int32_t(std::floor(row.bomb - sizes.bomb_w / 2.0)));
  return row;
}

POINT ChatBubbleCentre(const SeatPlace& p) {
  const Frame f = Of(p);
  const double h = p.plate_h, bw = kChatBubbleWidth, bh = kChatBubbleHeight;
  double x = 0, y = 0;
  // Half the bubble's size is added to turn a gap into a centre: the side bubbles' near edge lies
  // 130 pixels beyond the plate's height from the view's edge, and seat 0's bubble ends 150 above
  // its plate.
  switch (p.seat) {
    case 1: x = f.L + h + bw * 0.5 + 130.0; y = f.T + f.H / 2 + 45; break;
    case 2: x = f.L + h + bw * 0.5 + 130.0; y = f.T + h + bh * 0.5 + 56.0; break;
    case 3: x = f.L + f.W / 2 - 120; y = f.T + h + bh * 0.5 + 56.0; break;
    case 4: x = f.L + f.W - h - bw * 0.5 - 130.0; y = f.T + h + bh * 0.5 + 56.0; break;
    case 5: x = f.L + f.W - h - bw * 0.5 - 130.0; y = f.T + f.H / 2 + 45; break;
    default: x = f.L + f.W / 2 - 250; y = f.T + f.H - h - bh * 0.5 - 150.0; break;
  }
  return {int32_t(x), int32_t(y)};
}

std::optional<POINT> NearestClearPlace(POINT centre, int32_t w, int32_t h, const RECT& view,
                                       std::span<const RECT> clear) {
  // The box as the engine places it by its centre (a half pixel each side
  // for an odd size).
  const double left = centre.x - w / 2.0, top = centre.y - h / 2.0;
  auto fits = [&](int64_t dx, int64_t dy) {
    const double l = left + double(dx), t = top + double(dy), r = l + w, b = t + h;
    if (l < view.left || t < view.top || r > view.right || b > view.bottom) return false;
    return !BoxOverlaps(POINT{int32_t(centre.x + dx), int32_t(centre.y + dy)}, w, h, clear);
  };
  if (fits(0, 0)) return centre;
  // The moves that bring an edge of the box onto an edge of what it must
  // clear or of the view (whole pixels, outward): the shortest move lies
  // among their pairs.
  auto up = [](double v) { return int64_t(std::ceil(v)); };
  auto down = [](double v) { return int64_t(std::floor(v)); };
  // The 0 lets the box move along one axis alone.
  std::vector<int64_t> xs{0, up(view.left - left), down(view.right - (left + w))};
  std::vector<int64_t> ys{0, up(view.top - top), down(view.bottom - (top + h))};
  for (const RECT& c : clear) {
    // For a box from x 50 to 150 and a rectangle from 120 to 200, the moves are 150 to the right
    // or 30 to the left.
    xs.push_back(up(c.right - left));
    xs.push_back(down(c.left - (left + w)));
    ys.push_back(up(c.bottom - top));
    ys.push_back(down(c.top - (top + h)));
  }
  bool found = false;
  int64_t best_x = 0, best_y = 0, best = 0;
  for (int64_t dx : xs)
    for (int64_t dy : ys) {
      // Squared in 64 bits: a move of 50000 pixels already gives 2500000000, too much for int32_t.
      const int64_t d = dx * dx + dy * dy;
      // The cheap distance test comes first and spares the overlap test; on equal distances the
      // first pair found stays. A move that clears one rectangle may hit another, so each pair is
      // tested against all of them.
      if ((found && d >= best) || !fits(dx, dy)) continue;
      found = true;
      best = d;
      best_x = dx;
      best_y = dy;
    }
  if (!found) return std::nullopt;
  return POINT{int32_t(centre.x + best_x), int32_t(centre.y + best_y)};
}

// When no place fits, the centre comes back unchanged; a caller that must know the difference
// needs NearestClearPlace.
POINT MoveClearOf(POINT centre, int32_t w, int32_t h, const RECT& view,
                  std::span<const RECT> clear) {
  return NearestClearPlace(centre, w, h, view, clear).value_or(centre);
}

bool BoxOverlaps(POINT centre, int32_t w, int32_t h, std::span<const RECT> rects) {
  const double l = centre.x - w / 2.0, t = centre.y - h / 2.0, r = l + w, b = t + h;
  // Empty rectangles are passed over, and touching edges do not overlap. NearestClearPlace relies
  // on this, as its moves set the box edge to edge with an obstacle.
  for (const RECT& c : rects)
    if (c.right > c.left && c.bottom > c.top && l < c.right && c.left < r && t < c.bottom &&
        c.top < b)
      return true;
  return false;
}

BubblePlace PlaceBubble(POINT seat_point, int32_t w, int32_t h, const RECT& view,
                        const BubbleObstacles& obstacles) {
  // The obstacles are given up in steps: first the others, then the boards instead, then both. The
  // plates stay in every step, and each search starts again from the seat's point.
  const std::vector<RECT>* const tiers[][3] = {
      {&obstacles.plates, &obstacles.boards, &obstacles.others},
      {&obstacles.plates, &obstacles.boards, nullptr},
      {&obstacles.plates, &obstacles.others, nullptr},
      {&obstacles.plates, nullptr, nullptr},
  };
  for (const auto& tier : tiers) {
    std::vector<RECT> clear;
    for (const std::vector<RECT>* part : tier)
      if (part) clear.insert(clear.end(), part->begin(), part->end());
    // The second value tells whether the bubble covers a board, which can happen only in the steps
    // that leave the boards out.
    if (const std::optional<POINT> at = NearestClearPlace(seat_point, w, h, view, clear))
      return {*at, BoxOverlaps(*at, w, h, obstacles.boards)};
  }
  // With no room even beside the plates alone, for instance in a view smaller than the bubble, it
  // stays at the seat's point and may cover anything.
  return {seat_point, BoxOverlaps(seat_point, w, h, obstacles.boards)};
}

}  // namespace seat_geometry
