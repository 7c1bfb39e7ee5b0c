// The whole visible state of one table in one flat record, and the two
// smaller records filled beside it.  The client keeps copies of these and
// reads every field by position, so the layouts are fixed to the byte
// (little-endian 32-bit words, no padding).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kRecordChairs = 6;
inline constexpr int kRecordCardEntries = 216;
inline constexpr int kStartBlockHandCards = 49;
inline constexpr int kScoreHistoryBouts = 30;
inline constexpr int kCombinationWords = 68;  // type, mask, value, count, 64 codes
inline constexpr int kHandAnalysisWords = 27;

#pragma pack(push, 1)

struct TableStartBlock {
  char gameId[32];
  int32_t boutCount;
  int32_t baseScore;
  int32_t tableLevel;
  int32_t allHave4;
  int32_t allHave4000;
  int32_t leadChair;
  int32_t currentChair;
  int32_t statusBits;
  int32_t operateTime;
  int32_t value90;
  int32_t value3;
  int32_t cardsPerChair;
  int32_t cards[kStartBlockHandCards];  // the receiving chair's held codes, -1 after
  int32_t bid;  // the multiplier of the declaration round
  int32_t setAsideCards[3];
  int32_t chairCardCounts[kRecordChairs];
  int32_t firstChair;
  int32_t secondChairValue;
  int32_t value15[3];
  int32_t value10;
  int32_t turnUsedSeconds;
  int32_t zero86;
  int32_t kickOffTimeEnter;
  int32_t kickOffTimeStart;
};

struct CardEntry {
  int32_t code;
  int32_t rank;
  int32_t suit;
  int32_t face;
  int32_t where;     // CardEntry::kInDeck .. kPlayedEarlier
  int32_t chair;     // holding or having played it, -1 none
  int32_t position;  // deal index, then the position within its play
  int32_t playCount;

  static constexpr int32_t kInDeck = 0;
  static constexpr int32_t kInHand = 1;
  static constexpr int32_t kOnTable = 2;
  static constexpr int32_t kPlayedEarlier = 3;
};

struct TableStateArea {
  int32_t lastPlayChair;                       // -1 at the start of a round
  int32_t lastPlay[kCombinationWords];         // the combination record of the last play
  int32_t dealPosition;                        // 0..216
  int32_t mainRank;
  int32_t chairFlags[8];
  CardEntry cards[kRecordCardEntries];
  int32_t counter;
  int32_t bombCount;
  int32_t scoreHistory[8][kScoreHistoryBouts];
  int32_t scoreTotals[8];
  int32_t doubleMark[kRecordChairs];
  int32_t bottomByThrees[kRecordChairs];
  int32_t finished[kRecordChairs];
  int32_t placeValue[kRecordChairs];
  int32_t bonusKind[kRecordChairs];
  int32_t bonusFlag[kRecordChairs];
  int32_t gameValues[2];
  int32_t handAnalysis[kHandAnalysisWords];    // the first chair's hand-analysis record
  int32_t reserved2122[135];                   // no assigned meaning; stays zero
  int32_t gameWords[23];
  int32_t decided;
  int32_t lastMarkedChair;
  int32_t answerMark[kRecordChairs];
  int32_t chairValue;
  int32_t reserved2289[4];                     // no assigned meaning; stays zero
};

struct TableChairEntry {
  int32_t turnSeconds;
  int32_t operateTime;
  int32_t usedSeconds;
  int32_t cardCount;
  int32_t autoPlays;
  int32_t bombs;
  int32_t plays;
  int32_t privateValue;
  int32_t unused[4];
};

struct TableRecord {
  TableStartBlock start;
  TableStateArea state;
  TableChairEntry chairs[kRecordChairs];
  uint8_t reserved[16];  // after the chair entries; no assigned meaning, stays zero
};

// The table model's table-state record.
struct TableStateBase {
  int32_t tableNumber;
  int32_t roomValue;
  int32_t chairCount;
  int32_t tableLevel;
  int32_t baseScore;
  int32_t chairFlags[8];
  int32_t boutCount;
  int32_t kickTime;
  int32_t zero[7];
};

// This game's longer table-state record.
struct TableStateRecord {
  TableStateBase base;
  int32_t scoreHistory[8][kScoreHistoryBouts];
  int32_t scoreTotals[8];
  int32_t kickOffTimeEnter;
  int32_t kickOffTimeStart;
  int32_t extraValue;
  int32_t zero;
};

#pragma pack(pop)

#define TR_WORD(type, member, word) \
  static_assert(offsetof(type, member) == 4 * (word), #type "." #member)

static_assert(sizeof(TableStartBlock) == 356);
TR_WORD(TableStartBlock, boutCount, 8);
TR_WORD(TableStartBlock, baseScore, 9);
TR_WORD(TableStartBlock, tableLevel, 10);
TR_WORD(TableStartBlock, allHave4, 11);
TR_WORD(TableStartBlock, allHave4000, 12);
TR_WORD(TableStartBlock, leadChair, 13);
TR_WORD(TableStartBlock, currentChair, 14);
TR_WORD(TableStartBlock, statusBits, 15);
TR_WORD(TableStartBlock, operateTime, 16);
TR_WORD(TableStartBlock, value90, 17);
TR_WORD(TableStartBlock, value3, 18);
TR_WORD(TableStartBlock, cardsPerChair, 19);
TR_WORD(TableStartBlock, cards, 20);
TR_WORD(TableStartBlock, bid, 69);
TR_WORD(TableStartBlock, setAsideCards, 70);
TR_WORD(TableStartBlock, chairCardCounts, 73);
TR_WORD(TableStartBlock, firstChair, 79);
TR_WORD(TableStartBlock, secondChairValue, 80);
TR_WORD(TableStartBlock, value15, 81);
TR_WORD(TableStartBlock, value10, 84);
TR_WORD(TableStartBlock, turnUsedSeconds, 85);
TR_WORD(TableStartBlock, zero86, 86);
TR_WORD(TableStartBlock, kickOffTimeEnter, 87);
TR_WORD(TableStartBlock, kickOffTimeStart, 88);

static_assert(sizeof(CardEntry) == 32);
TR_WORD(CardEntry, where, 4);
TR_WORD(CardEntry, playCount, 7);

static_assert(sizeof(TableStateArea) == 9172);
TR_WORD(TableStateArea, lastPlay, 1);
TR_WORD(TableStateArea, dealPosition, 69);
TR_WORD(TableStateArea, mainRank, 70);
TR_WORD(TableStateArea, chairFlags, 71);
TR_WORD(TableStateArea, cards, 79);
TR_WORD(TableStateArea, counter, 1807);
TR_WORD(TableStateArea, bombCount, 1808);
TR_WORD(TableStateArea, scoreHistory, 1809);
TR_WORD(TableStateArea, scoreTotals, 2049);
TR_WORD(TableStateArea, doubleMark, 2057);
TR_WORD(TableStateArea, bottomByThrees, 2063);
TR_WORD(TableStateArea, finished, 2069);
TR_WORD(TableStateArea, placeValue, 2075);
TR_WORD(TableStateArea, bonusKind, 2081);
TR_WORD(TableStateArea, bonusFlag, 2087);
TR_WORD(TableStateArea, gameValues, 2093);
TR_WORD(TableStateArea, handAnalysis, 2095);
TR_WORD(TableStateArea, reserved2122, 2122);
TR_WORD(TableStateArea, gameWords, 2257);
TR_WORD(TableStateArea, decided, 2280);
TR_WORD(TableStateArea, lastMarkedChair, 2281);
TR_WORD(TableStateArea, answerMark, 2282);
TR_WORD(TableStateArea, chairValue, 2288);
TR_WORD(TableStateArea, reserved2289, 2289);

static_assert(sizeof(TableChairEntry) == 48);
TR_WORD(TableChairEntry, cardCount, 3);
TR_WORD(TableChairEntry, bombs, 5);
TR_WORD(TableChairEntry, plays, 6);
TR_WORD(TableChairEntry, privateValue, 7);
TR_WORD(TableChairEntry, unused, 8);

static_assert(sizeof(TableRecord) == 9832);
static_assert(offsetof(TableRecord, state) == 356);
static_assert(offsetof(TableRecord, chairs) == 9528);
static_assert(offsetof(TableRecord, reserved) == 9816);

static_assert(sizeof(TableStateBase) == 88);
TR_WORD(TableStateBase, chairFlags, 5);
TR_WORD(TableStateBase, boutCount, 13);
TR_WORD(TableStateBase, kickTime, 14);
TR_WORD(TableStateBase, zero, 15);

static_assert(sizeof(TableStateRecord) == 1096);
TR_WORD(TableStateRecord, scoreHistory, 22);
TR_WORD(TableStateRecord, scoreTotals, 262);
TR_WORD(TableStateRecord, kickOffTimeEnter, 270);
TR_WORD(TableStateRecord, kickOffTimeStart, 271);
TR_WORD(TableStateRecord, extraValue, 272);
TR_WORD(TableStateRecord, zero, 273);

#undef TR_WORD

// Clears a record to its starting state; a null record is ignored.
void InitTableRecord(TableRecord* record);
