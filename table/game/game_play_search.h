// This game's searches over the own cards: the play that beats the table and
// the hint by mode, the reading and checks of a selection, the play record
// the throw sends, a press of the hint button, the automatic answer to a
// table play card for card, and the count marks of the ordered hand.
//
// Every search builds this game's temporary rules object on the stack (six
// chairs, its rank order; building one installs this game's card functions)
// and destroys it before it returns.  Nothing here keeps state, touches the
// heap or knows the view: the game view hands in card lists and reads back
// card lists.
#pragma once

#include <cstdint>
#include <span>

#include "rules/card_combination.h"
#include "table/framework/hand_order.h"

namespace game_play {

// Card lists: 64 codes, -1 in the empty places.
inline constexpr int kListSize = 64;
using CardList = std::span<int, kListSize>;
using ConstCardList = std::span<const int, kListSize>;

// A hand holds at most 49 cards; no search hands back more codes.
inline constexpr int kHandLimit = 49;
// The type mask the view's searches and selection reads pass: every play of
// this game is a number of cards of one rank, read by its count alone.
inline constexpr uint32_t kPlayReadMask = 0x0F000000;
// The play check's answer when the cards form no play.
inline constexpr int kNoPlay = 10100;
inline constexpr int kPlayRecordWords = 80;
// Hint modes roll over 0, 1, 2.
inline constexpr int kHintModes = 3;
inline constexpr int kHintAttempts = 4;

// ---- Beating plays ----

// The first play of the hand that beats `lastPlay`: none against a play
// holding a joker; else the table's count of one rank; else, among the types
// of `typeMask` that the play to beat allows, single, pair, triple, the
// triples with extras, straights 5-12 long, runs of 3-12 pairs, 2-12
// triples, the triples with singles, the triple runs with pairs, the fours
// with two extras, then bombs of 4 to 8 cards and the joker pair.  On success
// `found` holds the play, its codes go to `out` (at most min(count,
// `outCapacity`, 49) of them) and the answer is 1; else 0.  `lastPlay` is
// taken by value so that `found` may be the caller's own reference.  A `flag`
// of 0 clears option bit 0 of the rules object first.
int FindBeatingPlay(const int* hand, int handCount, int* out, int outCapacity,
                    CardCombination lastPlay, CardCombination* found, uint32_t typeMask,
                    int flag);

// The hint's search: the table's count of one rank, chosen by `mode` (0 a
// rank held exactly that often, 2 more often, 1 less often, filled with wild
// cards, then the wild cards alone).  The same contract otherwise.
int FindHintPlay(const int* hand, int handCount, int* out, int outCapacity,
                 CardCombination lastPlay, CardCombination* found, uint32_t typeMask, int flag,
                 int mode);

// ---- A selection ----

// The selection read as a play: against a table play (null: a free table)
// the reading that beats it, else the best reading.  Answers 0 when the
// cards form no play, 1 with a reading that may be played now, 2 with one
// that does not beat the table (`reading` then holds the first reading).
int ReadSelection(const int* cards, int count, int ownChair, const CardCombination* tablePlay,
                  CardCombination* reading);

// Whether the raised cards may be thrown: they form a play that beats the
// table play (or lead on a free table), and under the three rule a three
// goes only from a hand of threes alone (`handValues` distinct values).
bool MayThrowSelection(const int* raised, int count, int ownChair,
                       const CardCombination* tablePlay, bool threeRule, int handValues);

// Whether the raised cards may be returned as tribute: exactly `required` of
// them, no two or joker, and under the three rule no three.
bool MayReturnSelection(const int* raised, int count, int required, bool threeRule);

// Who sends a play.
struct PlaySender {
  int32_t userId;
  int32_t roomId;
  int32_t tableNumber;
  int32_t chair;
};

// The play request: zeros, then words 0-3 the sender, word 4 the chair that
// played before (chair + 5) mod 6, words 12-79 the reading.  Answers false,
// writing nothing, when the cards form no play.
bool BuildPlayRecord(const int* cards, int count, const PlaySender& sender,
                     const CardCombination* tablePlay, std::span<int32_t, kPlayRecordWords> record);

// Keeps the chosen cards in a found play: each chosen code not in the
// play's first `n` places takes the place of the first card of its rank that
// is not itself chosen.  False when a chosen card finds no such place.
bool KeepChosenCards(int* play, int n, const int* chosen, int chosenCount);

// ---- The hint press ----

// The walk a run of hint presses keeps in the view: the play last found
// (type 0: no walk), the play the walk began from and the mode.
struct HintWalk {
  CardCombination* record;
  CardCombination* backup;
  int32_t* mode;
};

// One press of the hint against a table play: jokers of the play are
// answered by big jokers set aside first (none helps against two big jokers
// or five jokers), the rest by the next play of the walk, up to four
// attempts rolling through the modes.  Writes the codes to raise and answers
// their number; 0 means the player should pass.
int PressHint(const int* hand, int handCount, const CardCombination& lastPlay, const HintWalk& walk,
              CardList out);

// ---- The automatic answer ----

// The judge of a complete candidate: raises the cards and answers whether
// the selection check accepts them (they stay raised) or not (nothing stays
// raised).
class AutoPlayJudge {
 public:
  virtual bool Accept(const int* chosen, int count) = 0;

 protected:
  ~AutoPlayJudge() = default;
};

// Answers the table play card for card: each small joker by a big joker,
// each big joker by two, the plain cards by the lowest higher rank the hand
// holds (filled up with twos, small and big jokers), else by wild cards
// alone; each complete candidate goes to the judge, the first it accepts
// ends the search with 1.  `hand` and `chosen` are 64-place lists, the joker
// numbers those of the play still to answer, `chosenCount` the places of
// `chosen` in use; `mainRank` orders the ranks.  Nothing given is changed.
// A play with more than 64 cards or codes outside -1..215 gets no candidate.
int ChooseAutoPlay(ConstCardList hand, ConstCardList chosen, const CardCombination& play,
                   int smallJokers, int bigJokers, int chosenCount, int mainRank,
                   AutoPlayJudge& judge);

// ---- The ordered hand's count marks ----

// A mark left as it is.
inline constexpr int32_t kKeepMark = -1;

// The count each card object shows once the own hand is ordered: cards on
// the table keep theirs (kKeepMark), every other card 0, except that the own
// card of each value two to ace with the lowest row index shows how many
// cards of that value the hand holds.
void ComputeCountMarks(cardtable::ConstTableCards cards, int ownChair, std::span<int32_t> marks);

}  // namespace game_play
