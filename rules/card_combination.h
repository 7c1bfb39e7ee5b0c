// Combination records: one play read as a kind of combination, the list of
// readings of a played set, and the rank histogram every search works on.
//
// The records are laid out as 32-bit words with no padding: the combination
// is copied whole into the table record and into game messages.
#pragma once

#include <cstddef>
#include <cstdint>


inline constexpr int kComboCards = 64;       // card places of a combination
inline constexpr int kMaxReadings = 5;       // readings a list holds
inline constexpr int kHistogramLength = 16;  // ranks 0..15; entry 0 stays 0

// Combination type bits.
enum : uint32_t {
  CT_SINGLE = 0x1,
  CT_PAIR = 0x2,
  CT_TRIPLE = 0x4,
  CT_TRIPLE_SINGLE = 0x8,
  CT_TRIPLE_PAIR = 0x20,
  CT_STRAIGHT = 0x40,
  CT_PAIR_RUN = 0x100,
  CT_TRIPLE_RUN = 0x200,
  CT_TRIPLE_RUN_PAIRS = 0x400,
  CT_BOMB = 0x1000,
  CT_SUIT_RUN = 0x4000,
  CT_BIG_BOMB = 0x8000,
  CT_FOUR_JOKERS = 0x80000,
  CT_TRIPLES_SINGLES = 0x100000,
  CT_FOUR_TWO_SINGLES = 0x200000,
  CT_FOUR_TWO_PAIRS = 0x400000,
  CT_JOKER_PAIR = 0x800000,
  CT_AS_IS = 0x10000000,
};

// Beatable masks that are sets of types rather than one bit.
inline constexpr uint32_t kMaskPlainTypes = 0x1767;   // single .. bomb
inline constexpr uint32_t kMaskWithFourJokers = 0x81767;
inline constexpr uint32_t kMaskGameBomb = 0x70176F;   // this game's bomb
inline constexpr uint32_t kMaskJokerPair = 0xF0176F;

struct CardCombination {
  uint32_t type;  // one type bit (this game's readings: the card count)
  uint32_t mask;  // the types this combination may be compared with
  int32_t value;
  int32_t count;
  int32_t cards[kComboCards];  // used places first, -1 after them
};
static_assert(sizeof(CardCombination) == 272);
static_assert(offsetof(CardCombination, type) == 0);
static_assert(offsetof(CardCombination, mask) == 4);
static_assert(offsetof(CardCombination, value) == 8);
static_assert(offsetof(CardCombination, count) == 12);
static_assert(offsetof(CardCombination, cards) == 16);

struct CardCombinationList {
  CardCombination entries[kMaxReadings];
  int32_t count;
};
static_assert(sizeof(CardCombinationList) == 5 * 272 + 4);
static_assert(offsetof(CardCombinationList, count) == 1360);

struct RankHistogram {
  int32_t counts[kHistogramLength];

  int32_t& operator[](int rank) { return counts[rank]; }
  int32_t operator[](int rank) const { return counts[rank]; }
  int Sum() const;
};
static_assert(sizeof(RankHistogram) == 64);

// All fields 0 (nothing to beat; the card places too).
void ClearCombination(CardCombination* combo);
// Empty card places (-1), the fields left as they are.
void ClearComboCards(CardCombination* combo);
void ClearCombinationList(CardCombinationList* list);
void ClearHistogram(RankHistogram* histogram);

// Counts the codes into the histogram (adding to what it holds) by
// GetCardRank, stopping at the first negative code; returns the number
// counted.  The histogram has kHistogramLength entries.
int CountCardsByRank(const int* cards, int n, int* histogram, int extra);

// Sorts n codes ascending (n is at most a combination's 64 places).
void SortCodes(int* codes, int n);

// The number of used (non-negative) places before the first empty one.
int CountUsedPlaces(const int* cards, int n);

