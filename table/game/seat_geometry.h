// Where a player board and everything that belongs to it stand for each
// seat of the six-seat table: pure functions of the game view's rectangle,
// the plate's size, the wide-layout flag and the two layout values (the
// plate's height and the chosen card height), so that the board, the game
// view and the tests compute the same points.
//
// Seats count from the own chair: 0 bottom, 1 left lower, 2 left upper,
// 3 top, 4 right upper, 5 right lower.  Every point is the centre of what is
// placed, in view coordinates (offset by the view's corner).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/rect.h"

namespace seat_geometry {

inline constexpr int32_t kSeatCount = 6;
inline constexpr int32_t kPortraitWidth = 135;
inline constexpr int32_t kPortraitHeight = 270;
inline constexpr int32_t kChatBubbleWidth = 187;
inline constexpr int32_t kChatBubbleHeight = 140;
// Below this view height no chat bubble is shown.
inline constexpr int32_t kChatMinViewHeight = 600;

struct SeatPlace {
  RECT view{};             // the game view's rectangle
  int32_t plate_w = 0;     // frame 0 of "PlayerBoardSmall"
  int32_t plate_h = 0;
  bool wide = false;       // the view is wider than 1400 pixels
  int32_t seat = 0;
  int32_t board_h = 0;     // layout value 50016: the plate's height
  int32_t card_h = 0;      // layout value 50019: the chosen card height
  int32_t small_h = 0;     // layout value 50021: the other hands' card height
};

// The side rows' distance from the middle (half), the side marks' distance
// from the edge (gap) and the finish badge's distance beyond the plate (d).
int32_t Half(const SeatPlace& p);
int32_t Gap(const SeatPlace& p);
int32_t FinishDistance(const SeatPlace& p);

struct BoardPlace {
  POINT centre{};
  int32_t rotation = 0;      // degrees
  bool has_portrait = false; // false for a seat outside 0..5
  double portrait_x = 0, portrait_y = 0;
};
// A seat outside 0..5 stands at (L, T) without a portrait.
BoardPlace Board(const SeatPlace& p);
POINT ReadyMarkPoint(const SeatPlace& p, bool portrait_shown);
// The own seat's point depends on the prompt's kind, except for an onlooker;
// any seat outside 1..5 counts as the own seat.
POINT PromptPoint(const SeatPlace& p, int32_t kind, bool looker);
// Where a short effect plays by the board, and the default point of an
// effect: that point 50 pixels toward the table's centre.
POINT EffectPoint(const SeatPlace& p);
POINT DefaultEffectPoint(const SeatPlace& p);
// The pass and give-up marks as laid out, and as placed when shown (the own
// seat then always 200 above the bottom).
POINT PassMarksPoint(const SeatPlace& p);
POINT PassMarkPoint(const SeatPlace& p);
POINT BurnMarkPoint(const SeatPlace& p);
// The finish badge stands clear of the seat's last play: the own seat's
// between its played row and its hand; a side seat's just beyond its played
// row, away from the table's middle line (above the upper seats' rows, below
// the lower ones'); the top seat's just below its row.
inline constexpr int32_t kFinishBadgeHalfHeight = 14;
POINT FinishBadgePoint(const SeatPlace& p);
// ---- the plate and its badges ----
// A seat's plate on the screen, turned as it stands at its seat.
RECT PlateRect(const SeatPlace& p);
// The screen rectangle of a box `length` long along the seat's plate and
// `across` wide across it, centred on the plate's middle line `along`
// pixels from the plate's start (its left end as drawn: the top of a left
// plate, the bottom of a right one, which are turned).
RECT AlongPlate(const SeatPlace& p, double along, int32_t length, int32_t across);

// The 开 badge stands on the plate's end, 13 pixels in, and the 宣 badge
// just before it, each in its own place whether the other shows or not.
// The bomb count's canvas starts 70 pixels past the plate's centre (its
// picture's clear start lies under the end, its disc beyond it), or, where
// that would reach another seat's plate or out of the view (the side plates
// meet end to end below 1401 pixels), it stands wholly beyond the plate's
// start, clear of the grade mark and the character picture there.  The
// name's box is half the plate's length and 56 pixels more, centred on the
// plate: it lies over the character picture, and ends before the first
// badge shown on the end and before the bomb count.
inline constexpr int32_t kBadgeEndMargin = 13;
inline constexpr int32_t kBombPastCentre = 70;
inline constexpr int32_t kNameBoxPastHalf = 56;
struct PlateBadgeSizes {
  int32_t xuan_w = 0, kai_w = 0;
  int32_t bomb_w = 0, bomb_h = 0;
};
struct ShownBadges {
  bool xuan = false, kai = false, bomb = false;
};
struct BadgeRow {
  double xuan = 0, kai = 0, bomb = 0;  // centres along the plate
  bool bomb_before_start = false;
  int32_t name_from = 0, name_to = 0;  // along the plate, name_to exclusive
};
BadgeRow PlateBadges(const SeatPlace& p, const PlateBadgeSizes& sizes, const ShownBadges& shown);

// The chat bubble's seat point (the view at least 600 pixels high), before
// it moves clear of what the table shows.
POINT ChatBubbleCentre(const SeatPlace& p);
// A box of w x h centred on `centre`, moved as little as needed (the
// shortest move, sideways, up or down or both) to lie over none of `clear`
// and inside `view`: `centre` itself when it already does; none when no
// such place exists.
std::optional<POINT> NearestClearPlace(POINT centre, int32_t w, int32_t h, const RECT& view,
                                       std::span<const RECT> clear);
// The same, `centre` itself when no such place exists.
POINT MoveClearOf(POINT centre, int32_t w, int32_t h, const RECT& view,
                  std::span<const RECT> clear);
// Whether the box of w x h centred on `centre` (as the engine places it)
// lies over any of `rects`.
bool BoxOverlaps(POINT centre, int32_t w, int32_t h, std::span<const RECT> rects);

// What the chat bubble keeps clear of, by need.
struct BubbleObstacles {
  std::vector<RECT> plates;  // the seats' plates: never covered
  std::vector<RECT> boards;  // the boards shown on the felt: neither covered nor covering
  std::vector<RECT> others;  // hands, played cards, the turn's buttons and clock
};
struct BubblePlace {
  POINT centre{};
  // No place inside the view clears the plates and the boards together: the
  // bubble clears the plates and lies over a board, so it is drawn above it.
  bool over_board = false;
};
// The bubble's place: its seat point moved as little as needed to clear
// everything; failing that the plates and the boards; failing that the
// plates and the rest, then the plates alone (over a board); failing even
// that, the seat point.
BubblePlace PlaceBubble(POINT seat_point, int32_t w, int32_t h, const RECT& view,
                        const BubbleObstacles& obstacles);

}  // namespace seat_geometry
