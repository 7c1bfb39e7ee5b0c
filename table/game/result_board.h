// The end of a game as the table shows it: the game-over record that the
// server sends when a game ends (read word by word, never out of its 1800
// bytes), the lines the chat box gets for each player's finish and gain, and
// the rows, values and places of the result board with its two team blocks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/rect.h"

// Words of the game-over record.
inline constexpr int kOverScoreChange = 40;    // + chair
inline constexpr int kOverSilverChange = 48;   // + chair, in 两
inline constexpr int kOverNextBase = 104;      // silver in silver rooms, score otherwise
inline constexpr int kOverRemainingCards = 108;  // + 49 x chair, 49 codes
inline constexpr int kOverScoreRoomBase = 411; // the next base without a base-score board
inline constexpr int kOverSweep = 414;         // 1: one team took places 1 to 3
inline constexpr int kOverFinishPlace = 415;   // + chair, 1..6
inline constexpr int kOverNoButtons = 421;     // the board shows neither OK nor close
inline constexpr int kOverStandoff = 446;
inline constexpr int kOverStandoffChair = 447;
inline constexpr int kOverWords = 450;
inline constexpr int kOverRemainingPerChair = 49;
inline constexpr int kOverChairs = 6;

// The record, copied; words outside it read 0.
class GameOverRecord {
 public:
  GameOverRecord() = default;
  // The first 1800 bytes (zeros past a shorter block).
  GameOverRecord(const uint8_t* bytes, size_t length);

  int32_t Word(int index) const {
    return index >= 0 && index < kOverWords ? words_[size_t(index)] : 0;
  }
  int32_t ScoreChange(int chair) const { return ChairWord(kOverScoreChange, chair); }
  int32_t SilverChange(int chair) const { return ChairWord(kOverSilverChange, chair); }
  int32_t FinishPlace(int chair) const { return ChairWord(kOverFinishPlace, chair); }
  int32_t NextBase() const { return Word(kOverNextBase); }
  int32_t ScoreRoomBase() const { return Word(kOverScoreRoomBase); }
  bool Sweep() const { return Word(kOverSweep) == 1; }
  bool NoButtons() const { return Word(kOverNoButtons) != 0; }
  bool Standoff() const { return Word(kOverStandoff) != 0; }
  int32_t StandoffChair() const { return Word(kOverStandoffChair); }
  // The 49 remaining codes of a chair 0..5; null for any other chair.
  const int32_t* RemainingCards(int chair) const;
  // Whether every one of the chair's 49 codes is -1 or a card (0..215).
  bool RemainingCardsValid(int chair) const;

 private:
  int32_t ChairWord(int first, int chair) const {
    return chair >= 0 && chair < kOverChairs ? Word(first + chair) : 0;
  }
  std::array<int32_t, kOverWords> words_{};
};

// Finish places 1 "头科" .. 6 "大落"; "" outside.
const char* FinishPlaceName(int32_t place);

// ---- the chat lines -------------------------------------------------------------------------
inline constexpr int32_t kNameColour = 16711680;
inline constexpr int32_t kOwnGainColour = 255;
inline constexpr int32_t kOtherGainColour = 2302755;
// A name padded to this many bytes before the gain.
inline constexpr int32_t kGainNameColumn = 19;

// "【走科】玩家<c=16711680>name<c=0>走place!\r\n"; the name is escaped here.
std::string FinishLine(std::string_view name, int32_t place);
// " <c=colour>[name]", spaces up to the column (by bytes), then
// "<c=colour>+gain unit\r\n" ("+0" for nothing, "-5" for a loss); the name
// is escaped here.
std::string GainLine(int32_t colour, std::string_view name, int32_t gain, std::string_view unit);

// ---- the result board ------------------------------------------------------------------------
// A chair's row: own team or opponents, and its number 1..3 within the block.
struct ResultRow {
  int32_t chair = 0;
  bool own = false;
  int32_t number = 0;
};
// The six chairs in chair order; the own team is the own chair's (c, c + 2,
// c + 4).  An own chair outside 0..5 counts as chair 0.
std::array<ResultRow, kOverChairs> ResultRows(int32_t own_chair);
// "+12" above 0, else plain ("0", "-12").
std::string ResultValueText(int32_t value);

// Where the board writes, from its top-left corner.
inline constexpr int32_t kResultNameFont = 14;
inline constexpr uint32_t kResultOwnColour = 0x01CFFB;
inline constexpr uint32_t kResultOtherColour = 0xD9ECE0;
POINT ResultNamePoint(bool silver_room, const ResultRow& row);
// The column a name stops short of: the silver column in silver rooms; in
// score rooms the left edge of the 串三户 badge, `badge_width` wide, that
// stands beside a block's middle row.  A longer name ends in dots.
int32_t ResultNameRight(bool silver_room, int32_t badge_width);
// Silver rooms: the silver and score columns of every row.
inline constexpr int32_t kResultSilverX = 241;
inline constexpr int32_t kResultScoreX = 406;
int32_t ResultValueY(const ResultRow& row);
// Score rooms: the first row of each block only, right-aligned by its length.
POINT ResultScorePoint(const ResultRow& row, std::string_view text);
// The 串三户 badge beside a block.
POINT ResultBadgePoint(bool silver_room, bool own_block);
