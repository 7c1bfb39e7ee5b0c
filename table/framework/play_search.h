// The card table's play searches over card lists: which of the own cards
// beat the table, in either length order; how a partial selection completes;
// whether a selection may be thrown; and the play record the throw sends.
// Each search builds a temporary framework rules object on the stack (and so
// leaves the framework's default card functions installed); nothing here
// touches the heap or any view state.
#pragma once

#include <cstdint>
#include <span>

#include "rules/card_combination.h"
#include "rules/card_game_rules.h"

namespace cardtable {

// Card lists: 64 codes, valid codes at the front, -1 after them.
inline constexpr int kCardListSize = 64;
using CardList = std::span<int, kCardListSize>;

// Empties a card list: every place -1.
inline void EmptyList(int32_t* codes) {
  for (int i = 0; i < kCardListSize; ++i) codes[i] = -1;
}

// Every play the framework table knows: single, pair, triple, triple with a
// pair, straight, runs of pairs, triples and triples with pairs, bomb and
// four jokers.
inline constexpr uint32_t kPlayMask = 0x81767;

// Answer of the play check when the cards form no play.
inline constexpr int kNoPlay = 10100;

// The play record the throw sends: 80 words, of which the first 16 and the
// codes of the reading go out.
inline constexpr int kPlayRecordBytes = 320;

// A rules object with the framework's own argument list and default card
// functions; building one installs those functions process-wide.
CCardGameRules MakeFrameworkRules();

// The weakest play of the types in `typeMask` that beats `reference` (type 0:
// nothing to beat), trying singles, pairs, triples, triples with a pair,
// straights, runs, bombs, same-suit runs, big bombs and four jokers in this
// order, runs shortest and bombs smallest first.  On success `found` holds
// the play, its codes are copied to `out` (at most `outCapacity` of them) and
// the answer is 1; else 0 with `found` a copy of `reference`.  Feeding
// `found` back as the next reference walks the beating plays of one type in
// rising value.
int FindBeatingPlay(const int* hand, int handCount, int* out, int outCapacity,
                    CardCombination reference, CardCombination* found, uint32_t typeMask,
                    int allowWild);
// The same search trying runs longest and bombs largest first.
int FindBeatingPlayLongestFirst(const int* hand, int handCount, int* out, int outCapacity,
                                CardCombination reference, CardCombination* found,
                                uint32_t typeMask, int allowWild);

// Completes the user's raised cards to a whole play.  Against a table play:
// the one beating play of the hand that holds the raised cards' ranks, with
// the raised codes themselves in it (none when two or more plays qualify).
// On a free table: the whole hand when it is one triple with a pair, run of
// triples, straight, run of triples with pairs or four jokers.  Writes the
// codes to raise to `out` and answers their number, 0 when nothing is to be
// raised.
int CompleteSelection(const int* hand, int handCount, const int* raised, int raisedCount,
                      const CardCombination* tablePlay, CardList out);

// Whether the raised cards may be thrown: they form a play and, when the
// table holds one, a reading beats it.
bool CanThrowSelection(const int* raised, int raisedCount, int ownChair,
                       const CardCombination* tablePlay);

// Who sends a play.
struct PlaySender {
  int32_t userId;
  int32_t roomId;
  int32_t tableNumber;
  int32_t chair;
  int32_t nextChair;  // the chair that plays after this one
};

// Reads the cards as a play and writes the play record (zero-filled; words 0
// to 5 the sender, words 12 on the play's first reading, reduced against the
// table play when there is one, else to the best reading).  The reading need
// not beat the table: the server judges.  Answers the number of bytes to send
// (64 + 4 x card count), or 0 when the cards form no play.
int BuildPlayRecord(const int* cards, int count, const PlaySender& sender,
                    const CardCombination* tablePlay, std::span<uint8_t, kPlayRecordBytes> record);

// Sorts the valid codes at the front of the list (up to the first negative
// one) by rank order at `mainRank` x 1000 + code, largest first; answers
// their number.
int SortCardsByOrder(int* cards, int count, int mainRank);

// The number of ranks among the codes (up to the first negative one).
int CountDistinctRanks(const int* cards, int count);

}  // namespace cardtable
