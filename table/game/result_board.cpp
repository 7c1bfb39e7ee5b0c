/*
 * Copies the game-over record into a zeroed block and works out the texts and pixel positions that
 * show it. ResultRows splits the chairs into two teams by parity and numbers them; the position
 * functions turn such a row into an offset from the board's corner, with separate constants for
 * silver and score rooms.
 */
#include "table/game/result_board.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "net/markup_escape.h"

GameOverRecord::GameOverRecord(const uint8_t* bytes, size_t length) {
  if (!bytes) return;
  std::memcpy(words_.data(), bytes, std::min(length, sizeof words_));
}

const int32_t* GameOverRecord::RemainingCards(int chair) const {
  if (chair < 0 || chair >= kOverChairs) return nullptr;
  // Chair 5's codes end at word 108 + 49 x 6 - 1 = 401, inside the record's 450 words.
  return words_.data() + kOverRemainingCards + kOverRemainingPerChair * chair;
}

bool GameOverRecord::RemainingCardsValid(int chair) const {
  const int32_t* cards = RemainingCards(chair);
  if (!cards) return false;
  return std::all_of(cards, cards + kOverRemainingPerChair,
                     [](int32_t code) { return code >= -1 && code < 216; });
}

const char* FinishPlaceName(int32_t place) {
  static const char* const kNames[] = {"头科", "二科", "三科", "四科", "二落", "大落"};
  return place >= 1 && place <= 6 ? kNames[place - 1] : "";
}

std::string FinishLine(std::string_view name, int32_t place) {
  return MarkupLine("【走科】玩家<c=%d>%s<c=0>走%s!\r\n", int(kNameColour), name,
                    KeepMarkup{FinishPlaceName(place)});
}

// An 8-byte name gets 11 spaces, one of 19 bytes or more none; the size test keeps the unsigned
// subtraction from wrapping.
std::string GainLine(int32_t colour, std::string_view name, int32_t gain, std::string_view unit) {
  // The column is counted in the bytes of the name as it shows (a Chinese
  // character counts two), not in those of its escaped form.
  const std::string pad(name.size() < size_t(kGainNameColumn) ? kGainNameColumn - name.size() : 0,
                        ' ');
  return MarkupLine(" <c=%d>[%s]%s<c=%d>%s%d %s\r\n", int(colour), name, KeepMarkup{pad},
                    int(colour), gain >= 0 ? "+" : "", int(gain), KeepMarkup{unit});
}

std::array<ResultRow, kOverChairs> ResultRows(int32_t own_chair) {
  if (own_chair < 0 || own_chair >= kOverChairs) own_chair = 0;
  std::array<ResultRow, kOverChairs> rows{};
  int32_t own_count = 0, other_count = 0;
  for (int32_t chair = 0; chair < kOverChairs; ++chair) {
    // The difference may be negative, but an even one still leaves remainder 0: own chair 5 makes
    // chairs 1, 3 and 5 the own team, numbered 1 to 3.
    const bool own = (chair - own_chair) % 2 == 0;
    rows[size_t(chair)] = {chair, own, own ? ++own_count : ++other_count};
  }
  return rows;
}

std::string ResultValueText(int32_t value) {
  return (value > 0 ? "+" : "") + std::to_string(value);
}

POINT ResultNamePoint(bool silver_room, const ResultRow& row) {
  const int32_t step = 31 * row.number;
  if (silver_room) return {32, (row.own ? 38 : 131) + step};
  return {82, (row.own ? 54 : 148) + step};
}

int32_t ResultNameRight(bool silver_room, int32_t badge_width) {
  constexpr int32_t kGap = 6;
  if (silver_room) return kResultSilverX - kGap;
  // The badge's x is the same for both blocks, so either will do; a badge 60 wide gives 268 - 30 -
  // 6 = 232.
  return ResultBadgePoint(false, true).x - std::max(badge_width, 0) / 2 - kGap;
}

int32_t ResultValueY(const ResultRow& row) { return (row.own ? 45 : 139) + 31 * row.number; }

POINT ResultScorePoint(const ResultRow& row, std::string_view text) {
  // Each byte of text moves the point 4 pixels left: "+12" lands at x 376, "-5" at 380.
  return {388 - 4 * int32_t(text.size()), row.own ? 123 : 218};
}

POINT ResultBadgePoint(bool silver_room, bool own_block) {
  if (silver_room) return {308, own_block ? 101 : 196};
  return {268, own_block ? 123 : 218};
}
