/*
 * Finds, checks and builds card plays from arrays of card codes. The searches count a hand by
 * rank, start the result record from the play to beat, let the rules table fill it and copy the
 * codes out. A player's selection is first read as a combination, and both the throw check and the
 * play record rest on that reading. The hint press keeps its place in the caller's record, backup
 * and mode, so a later press goes on from the last find. The automatic answer is a recursive
 * search over copied states, ended by the first set of cards the caller's judge accepts.
 */
#include "table/game/game_play_search.h"

#include <algorithm>
#include <cstring>

#include "rules/card_rules_table.h"

namespace game_play {

namespace {

constexpr int L = kHistogramLength;

// This game's plays carry their count in the low bits; the high ones are
// flags of the record.
constexpr int32_t kCountBits = 0x3FFFFFFF;

int Clamp(int n, int hi) { return n < 0 ? 0 : (n > hi ? hi : n); }

int PlayCount(const CardCombination& c) { return Clamp(c.count, kComboCards); }

// An empty place (-1) answers rank 0, which is no card's rank in the tests below, so empty places
// match nothing.
int RankOf(int code) { return code >= 0 ? GetCardRank(code) : 0; }

bool IsJokerRank(int rank) { return rank == kSmallJokerRank || rank == kBigJokerRank; }

// One row of the search after the table's rank: a type bit, the reference
// types it answers (besides 0) and the lengths it tries.
enum class Finder { kSingle, kPair, kTriple, kTripleSingle, kTriplePair, kStraight, kPairRun,
                    kTripleRun, kTriplesSingles, kTripleRunPairs, kFourTwoSingles,
                    kFourTwoPairs, kBomb, kJokerPair };

struct SearchRow {
  uint32_t type;
  Finder finder;
  uint32_t references;  // the reference types may not leave this set
  int shortest;         // lengths tried; 0 0 for the finders without one
  int longest;
};

// The order matters: the search stops at the first row that finds a play, so bombs and the joker
// pair are tried only after the ordinary types.
constexpr SearchRow kSearchRows[] = {
    {CT_SINGLE, Finder::kSingle, CT_SINGLE, 0, 0},
    {CT_PAIR, Finder::kPair, CT_PAIR, 0, 0},
    {CT_TRIPLE, Finder::kTriple, CT_TRIPLE, 0, 0},
    {CT_TRIPLE_SINGLE, Finder::kTripleSingle, CT_TRIPLE_SINGLE, 0, 0},
    {CT_TRIPLE_PAIR, Finder::kTriplePair, CT_TRIPLE_PAIR, 0, 0},
    {CT_STRAIGHT, Finder::kStraight, CT_STRAIGHT, 5, 12},
    {CT_PAIR_RUN, Finder::kPairRun, CT_PAIR_RUN, 3, 12},
    {CT_TRIPLE_RUN, Finder::kTripleRun, CT_TRIPLE_RUN, 2, 12},
    {CT_TRIPLES_SINGLES, Finder::kTriplesSingles, CT_TRIPLES_SINGLES, 2, 12},
    {CT_TRIPLE_RUN_PAIRS, Finder::kTripleRunPairs, CT_TRIPLE_RUN_PAIRS, 2, 12},
    {CT_FOUR_TWO_SINGLES, Finder::kFourTwoSingles, CT_FOUR_TWO_SINGLES, 0, 0},
    {CT_FOUR_TWO_PAIRS, Finder::kFourTwoPairs, CT_FOUR_TWO_PAIRS, 0, 0},
    {CT_BOMB, Finder::kBomb, kMaskGameBomb, 4, 8},
    {CT_JOKER_PAIR, Finder::kJokerPair, kMaskJokerPair, 0, 0},
};

// `length` reaches only the finders that take one; the others ignore it. A finder not listed falls
// through to false, the same as finding nothing.
bool RunFinder(CCardRulesTable& rules, Finder finder, const int* hand, int n, const int* h,
               int wild, CardCombination* found, int length) {
  switch (finder) {
    case Finder::kSingle: return rules.FindSingle(hand, n, h, L, wild, found);
    case Finder::kPair: return rules.FindPair(hand, n, h, L, wild, found);
    case Finder::kTriple: return rules.FindTriple(hand, n, h, L, wild, found);
    case Finder::kTripleSingle: return rules.FindTripleSingle(hand, n, h, L, wild, found);
    case Finder::kTriplePair: return rules.FindTriplePair(hand, n, h, L, wild, found);
    case Finder::kStraight: return rules.FindStraight(hand, n, h, L, wild, found, length);
    case Finder::kPairRun: return rules.FindPairRun(hand, n, h, L, wild, found, length);
    case Finder::kTripleRun: return rules.FindTripleRun(hand, n, h, L, wild, found, length);
    case Finder::kTriplesSingles:
      return rules.FindTriplesSingles(hand, n, h, L, wild, found, length);
    case Finder::kTripleRunPairs:
      return rules.FindTripleRunPairs(hand, n, h, L, wild, found, length);
    case Finder::kFourTwoSingles: return rules.FindFourTwoSingles(hand, n, h, L, wild, found);
    case Finder::kFourTwoPairs: return rules.FindFourTwoPairs(hand, n, h, L, wild, found);
    case Finder::kBomb: return rules.FindBomb(hand, n, h, L, wild, found, length);
    case Finder::kJokerPair: return rules.FindJokerPair(hand, n, h, L, wild, found);
  }
  return false;
}

// The found play's codes to the caller's list: never more than the play's
// count, the list's capacity or a hand.
void CopyFound(const CardCombination& found, int* out, int outCapacity) {
  if (out == nullptr) return;
  // Masking the flag bits keeps a flagged count from being taken for a huge number of cards. A
  // zero or negative capacity copies nothing.
  const int n = std::min({found.count & kCountBits, outCapacity, kHandLimit, kComboCards});
  for (int i = 0; i < n; ++i) out[i] = found.cards[i];
}

}  // namespace

// ---- Beating plays ----

int FindBeatingPlay(const int* hand, int handCount, int* out, int outCapacity,
                    CardCombination lastPlay, CardCombination* found, uint32_t typeMask,
                    int flag) {
  // Answers 1 with the play in `found` and its codes in `out`, or 0 with `found` set back to the
  // play to beat. Only a null `found` leaves nothing written.
  if (found == nullptr) return 0;
  CCardRulesTable rules;
  // The option is cleared on this call's own rules object, so the choice does not carry over to a
  // later search.
  if (flag == 0) rules.options &= ~CCardGameRules::kOptCountWildApart;
  const int n = hand == nullptr ? 0 : Clamp(handCount, kListSize);
  RankHistogram h;
  int wild = 0;
  rules.CountRanks(hand, n, h.counts, L, &wild);
  *found = lastPlay;
  const int playCards = PlayCount(lastPlay);
  // A play holding a joker is not answered by this search at all; `PressHint` deals with jokers by
  // setting big jokers aside.
  if (rules.CountSmallJokers(lastPlay.cards, playCards) +
          rules.CountBigJokers(lastPlay.cards, playCards) >
      0) {
    return 0;
  }
  // This search comes before the rows and does not look at `typeMask`; the mask limits only the
  // rows below.
  if (rules.FindRankCombination(hand, n, lastPlay.count & kCountBits, h.counts, L, wild, found)) {
    CopyFound(*found, out, outCapacity);
    return 1;
  }
  const uint32_t t = lastPlay.type;
  for (const SearchRow& row : kSearchRows) {
    // The second test asks that the reference type has no bit outside the row's set. A type of 0
    // passes for each row, while a plain pair passes only where the set includes `CT_PAIR`.
    if ((typeMask & row.type) == 0 || (t & row.references) != t) continue;
    // Rows with 0 0 run once with length 0, and the straight row tries 5 to 12, shortest first.
    // Each try starts again from the play to beat, so nothing a failed finder wrote reaches the
    // next one.
    for (int length = row.shortest; length <= row.longest; ++length) {
      *found = lastPlay;
      if (RunFinder(rules, row.finder, hand, n, h.counts, wild, found, length)) {
        CopyFound(*found, out, outCapacity);
        return 1;
      }
    }
  }
  *found = lastPlay;
  return 0;
}

// Unlike `FindBeatingPlay` it makes one search steered by `mode`, with no row table and no refusal
// of jokers. On 0 the record is not set back, so the caller must not use `found` then.
int FindHintPlay(const int* hand, int handCount, int* out, int outCapacity,
                 CardCombination lastPlay, CardCombination* found, uint32_t /*typeMask*/,
                 int flag, int mode) {
  if (found == nullptr) return 0;
  CCardRulesTable rules;
  if (flag == 0) rules.options &= ~CCardGameRules::kOptCountWildApart;
  const int n = hand == nullptr ? 0 : Clamp(handCount, kListSize);
  RankHistogram h;
  int wild = 0;
  rules.CountRanks(hand, n, h.counts, L, &wild);
  *found = lastPlay;
  if (!rules.FindHintCombination(hand, n, lastPlay.count & kCountBits, h.counts, L, wild, found,
                                 mode)) {
    return 0;
  }
  CopyFound(*found, out, outCapacity);
  return 1;
}

// ---- A selection ----

int ReadSelection(const int* cards, int count, int ownChair, const CardCombination* tablePlay,
                  CardCombination* reading) {
  // Answers 0 when the cards form no combination, 1 when they may be played, and 2 when they form
  // one that fails against the table's play. With no table play a reading is enough for 1.
  const int n = cards == nullptr ? 0 : Clamp(count, kListSize);
  if (n == 0) return 0;
  CCardRulesTable rules;
  CardCombinationList list;
  ClearCombinationList(&list);
  if (!rules.AnalysePlay(ownChair, cards, n, &list, kPlayReadMask) || list.count <= 0) return 0;
  int answer = 1;
  if (tablePlay == nullptr) {
    rules.SelectBestReading(&list);
  } else if (!rules.CompareReadings(*tablePlay, &list)) {
    answer = 2;
  }
  // Filled for answer 2 as well as 1, and left untouched on 0. The first entry is taken, so this
  // must come after the list has been through the selection or the comparison.
  if (reading != nullptr) *reading = list.entries[0];
  return answer;
}

namespace {

// Empty places are skipped before the test, so `wanted` sees only the ranks of real cards.
bool HoldsRank(const int* cards, int n, bool (*wanted)(int rank)) {
  for (int i = 0; i < n; ++i) {
    if (cards[i] >= 0 && wanted(RankOf(cards[i]))) return true;
  }
  return false;
}

// Ranks start with the two as 1, so a three is rank 2.
bool IsThree(int rank) { return rank == 2; }
bool IsTwoOrJoker(int rank) { return rank == 1 || IsJokerRank(rank); }

}  // namespace

bool MayThrowSelection(const int* raised, int count, int ownChair,
                       const CardCombination* tablePlay, bool threeRule, int handValues) {
  // Only 1 will do: answer 2 is a proper combination that does not beat the table, and it is
  // refused here just like cards that form none.
  if (ReadSelection(raised, count, ownChair, tablePlay, nullptr) != 1) return false;
  // A three leads only the last cards of a hand of threes.
  return !(threeRule && HoldsRank(raised, Clamp(count, kListSize), IsThree) && handValues > 1);
}

bool MayReturnSelection(const int* raised, int count, int required, bool threeRule) {
  // The count is checked before the cards are looked at, which keeps the scans below within
  // `kListSize`.
  if (raised == nullptr || count <= 0 || count != required || count > kListSize) return false;
  // Twos and jokers can never be returned, whatever `threeRule` says; threes are barred only under
  // that rule.
  if (HoldsRank(raised, count, IsTwoOrJoker)) return false;
  return !(threeRule && HoldsRank(raised, count, IsThree));
}

bool BuildPlayRecord(const int* cards, int count, const PlaySender& sender,
                     const CardCombination* tablePlay, std::span<int32_t, kPlayRecordWords> record) {
  CardCombination reading;
  // Only cards with no reading are refused. A reading that loses to the table's play still gives a
  // record, so whoever needs a legal throw must check that separately. On false the record is
  // untouched.
  if (ReadSelection(cards, count, sender.chair, tablePlay, &reading) == 0) return false;
  std::fill(record.begin(), record.end(), 0);
  record[0] = sender.userId;
  record[1] = sender.roomId;
  record[2] = sender.tableNumber;
  record[3] = sender.chair;
  // The chair one below the sender's, going round: chair 3 gives 2 and chair 0 gives 5. Adding 5
  // instead of taking 1 away keeps the remainder from going negative.
  record[4] = (sender.chair + 5) % 6;
  // The combination must fill the record exactly from word 12 to its end; a change in either size
  // stops the build here. Words 5 to 11 keep the zeros of the fill.
  static_assert(sizeof(CardCombination) == (kPlayRecordWords - 12) * sizeof(int32_t));
  std::memcpy(record.data() + 12, &reading, sizeof reading);
  return true;
}

// Changes `play` in place so that it holds each chosen card, trading suits but not ranks. If the
// play has two fives and the player chose a third, that one takes the place of the first five not
// chosen. On false, trades already made stay in `play`.
bool KeepChosenCards(int* play, int n, const int* chosen, int chosenCount) {
  n = Clamp(n, kListSize);
  auto isChosen = [&](int code) {
    return std::find(chosen, chosen + chosenCount, code) != chosen + chosenCount;
  };
  for (int k = 0; k < chosenCount; ++k) {
    const int code = chosen[k];
    // A chosen card already in the play needs no place, and `isChosen` keeps later trades from
    // pushing it out.
    if (std::find(play, play + n, code) != play + n) continue;
    // Never the place of a card chosen before: it would fall out again.
    int* place = std::find_if(play, play + n, [&](int c) {
      return c >= 0 && RankOf(c) == RankOf(code) && !isChosen(c);
    });
    if (place == play + n) return false;
    *place = code;
  }
  return true;
}

// ---- The hint press ----

namespace {

// Removes the jokers from the record's places, closing the gaps, and lowers
// its count by as many.
void DropJokers(CardCombination* c) {
  int kept = 0;
  int dropped = 0;
  for (int i = 0; i < kComboCards; ++i) {
    const int code = c->cards[i];
    // Empty places are kept like plain cards, so only jokers lower the count: a joker followed by
    // two plain cards becomes the two cards with a count of 2.
    if (code >= 0 && IsJokerRank(RankOf(code))) {
      ++dropped;
      continue;
    }
    c->cards[kept++] = code;
  }
  while (kept < kComboCards) c->cards[kept++] = -1;
  c->count = std::max(0, c->count - dropped);
}

}  // namespace

// Answers how many codes were written to the front of `out`, the rest being -1; 0 means no hint.
// Between presses the state lives in `walk`, whose three pointers must all be set.
int PressHint(const int* hand, int handCount, const CardCombination& lastPlay, const HintWalk& walk,
              CardList out) {
  std::fill(out.begin(), out.end(), -1);
  if (walk.record == nullptr || walk.backup == nullptr || walk.mode == nullptr) return 0;
  const int n = hand == nullptr ? 0 : Clamp(handCount, kListSize);
  int work[kListSize];
  std::fill(work, work + kListSize, -1);
  std::copy(hand, hand + n, work);

  CCardRulesTable rules;
  const int playCards = PlayCount(lastPlay);
  const int small = rules.CountSmallJokers(lastPlay.cards, playCards);
  const int big = rules.CountBigJokers(lastPlay.cards, playCards);
  // These could never be answered. Two big jokers would need four more, and five jokers at least
  // five, while four decks hold only four big ones.
  if (big > 1 || small + big >= 5) return 0;
  // Each small joker takes one big joker, each big joker two: set aside now,
  // added to whatever answers the rest.
  int aside[kListSize];
  std::fill(aside, aside + kListSize, -1);
  int asideCount = 0;
  if (small + big > 0) {
    // A small and a big joker together need 1 + 2 = 3 big jokers; with fewer in the hand there is
    // no hint, whatever the other cards are.
    const int need = small + 2 * big;
    RankHistogram h;
    int wild = 0;
    rules.CountRanks(work, n, h.counts, L, &wild);
    if (h[kBigJokerRank] < need) return 0;
    asideCount = std::max(0, rules.TakeCardsOfRank(aside, kListSize, work, n, kBigJokerRank, need,
                                                   -1));
  }
  // A record type of 0 marks a fresh walk. Any other type means the search goes on from the last
  // find and `lastPlay` is not copied in, so the caller must zero the type when the play to beat
  // changes.
  if (walk.record->type == 0) {
    *walk.record = lastPlay;
    if (asideCount > 0) DropJokers(walk.record);
    *walk.backup = *walk.record;
  }
  // The found cards come first and the big jokers set aside follow, since the two together answer
  // the whole play.
  auto answer = [&](const CardCombination& found) {
    int k = 0;
    const int cards = std::min(found.count & kCountBits, kHandLimit);
    for (int i = 0; i < cards && k < kListSize; ++i) out[size_t(k++)] = found.cards[i];
    for (int i = 0; i < asideCount && k < kListSize; ++i) out[size_t(k++)] = aside[i];
    return k;
  };
  // A play of jokers alone is answered by the big jokers set aside: nothing
  // is left to search for, and passing would throw the answer away.
  if (asideCount > 0 && walk.record->count <= 0) {
    CardCombination none;
    ClearCombination(&none);
    return answer(none);
  }
  // A find is stored in the record, so the next press looks for something beyond it. When a mode
  // runs dry the next one starts over from the backup, and the remainder taken twice brings even a
  // negative mode into range.
  for (int attempt = 0; attempt < kHintAttempts; ++attempt) {
    CardCombination found;
    if (FindHintPlay(work, n, nullptr, 0, *walk.record, &found, kPlayReadMask, 1, *walk.mode)) {
      *walk.record = found;
      return answer(found);
    }
    *walk.mode = ((*walk.mode + 1) % kHintModes + kHintModes) % kHintModes;
    *walk.record = *walk.backup;
  }
  // The record is back at the backup by now, so the press after an empty one starts the walk
  // again.
  return 0;
}

// ---- The automatic answer ----

namespace {

// A level's copies: what it was entered with.
struct AutoState {
  // Cards taken or answered become -1 in their place and the lists do not close up. Each try
  // changes its own copy, so giving up a branch needs no undoing.
  int hand[kListSize];
  int chosen[kListSize];
  int play[kListSize];
  int chosenCount;
};

// Nested levels: one per joker answered, one for the plain cards, one to
// judge; four decks hold eight jokers.
constexpr int kMaxLevels = 10;

class AutoSearch {
 public:
  AutoSearch(int playValue, int mainRank, AutoPlayJudge& judge)
      : value_(playValue), mainRank_(mainRank), judge_(judge) {}

  int Level(const AutoState& in, int small, int big, int depth);

 private:
  // Moves the first hand cards of the rank to the chosen list until `want`
  // are taken; answers how many it took.
  static int Take(AutoState& s, int rank, int want) {
    // May take fewer than `want`, and what it took stays moved, so callers work on a copy and
    // check the number themselves.
    int taken = 0;
    for (int i = 0; i < kListSize && taken < want && s.chosenCount < kListSize; ++i) {
      if (s.hand[i] < 0 || RankOf(s.hand[i]) != rank) continue;
      s.chosen[s.chosenCount++] = s.hand[i];
      s.hand[i] = -1;
      ++taken;
    }
    return taken;
  }
  static void RemoveFirstOfRank(int* play, int rank) {
    for (int i = 0; i < kListSize; ++i) {
      if (play[i] >= 0 && RankOf(play[i]) == rank) {
        play[i] = -1;
        return;
      }
    }
  }
  // The play's plain cards: its own rank and the twos standing in.
  void RemovePlain(int* play) const {
    for (int i = 0; i < kListSize; ++i) {
      const int rank = RankOf(play[i]);
      if (play[i] >= 0 && (rank == value_ || rank == 1)) play[i] = -1;
    }
  }
  static int CountIn49(const int* play, bool (*wanted)(int rank)) {
    int n = 0;
    for (int i = 0; i < kHandLimit; ++i) n += play[i] >= 0 && wanted(RankOf(play[i]));
    return n;
  }
  int Judge(const AutoState& s) {
    // Any card still in the play, joker or plain, means it is not fully answered, and the judge is
    // not asked.
    if (CountIn49(s.play, [](int rank) { return rank > 0; }) > 0) return 0;
    return judge_.Accept(s.chosen, s.chosenCount) ? 1 : 0;
  }

  int value_;
  int mainRank_;
  AutoPlayJudge& judge_;
};

// Answers jokers first, then the plain cards, and asks the judge last. A branch that fails, even
// by the judge's refusal, falls back to the next choice at this level, and the first acceptance
// ends the whole search. The depth limit bounds the recursion.
int AutoSearch::Level(const AutoState& in, int small, int big, int depth) {
  if (depth >= kMaxLevels) return 0;
  CCardRulesTable rules;  // this level's, installing this game's order
  RankHistogram h;
  int wild = 0;
  rules.CountRanks(in.hand, kListSize, h.counts, L, &wild);

  // One big joker answers one small joker of the play, so each goes from its own list and the next
  // level has one small joker fewer to answer.
  if (h[kBigJokerRank] >= 1 && small > 0) {
    AutoState next = in;
    Take(next, kBigJokerRank, 1);
    RemoveFirstOfRank(next.play, kSmallJokerRank);
    if (Level(next, small - 1, big, depth + 1)) return 1;
  }
  // A big joker in the play costs two from the hand, as in `PressHint`.
  if (h[kBigJokerRank] >= 2 && big > 0) {
    AutoState next = in;
    Take(next, kBigJokerRank, 2);
    RemoveFirstOfRank(next.play, kBigJokerRank);
    if (Level(next, small, big - 1, depth + 1)) return 1;
  }
  // The number of plain cards still to be answered, which the answer must match exactly.
  const int p = CountIn49(in.play, [](int rank) { return rank >= 1 && rank <= 13; });
  if (p >= 1) {
    // The lowest higher rank first, as many of it as the hand holds, then
    // the wild cards, whatever their order, to make up the number.
    for (int r = 3; r <= 13; ++r) {
      // Twos and threes never lead an answer here because the loop starts at rank 3; twos only
      // fill up.
      if (h[r] == 0 || GetRankOrder(r, mainRank_) <= value_) continue;
      AutoState next = in;
      int taken = Take(next, r, p);
      // With four cards to answer and three of rank `r` in the hand, one two makes up the number.
      // If the wild cards run out first, the copy is dropped and the next rank is tried.
      for (int w : {1, kSmallJokerRank, kBigJokerRank}) {
        if (taken < p) taken += Take(next, w, p - taken);
      }
      if (taken < p) continue;
      RemovePlain(next.play);
      if (Level(next, small, big, depth + 1)) return 1;
    }
    // Wild cards alone, each kind only when it outranks the play.
    if (h[1] + h[kSmallJokerRank] + h[kBigJokerRank] >= p) {
      AutoState next = in;
      int taken = 0;
      for (int w : {1, kSmallJokerRank, kBigJokerRank}) {
        if (taken < p && GetRankOrder(w, mainRank_) > value_) taken += Take(next, w, p - taken);
      }
      if (taken == p) {
        RemovePlain(next.play);
        if (Level(next, small, big, depth + 1)) return 1;
      }
    }
  }
  // Reached when nothing is left to answer or every branch above failed. In the second case the
  // play still holds cards, so `Judge` answers 0.
  return Judge(in);
}

}  // namespace

int ChooseAutoPlay(ConstCardList hand, ConstCardList chosen, const CardCombination& play,
                   int smallJokers, int bigJokers, int chosenCount, int mainRank,
                   AutoPlayJudge& judge) {
  // `Take` writes at `chosenCount` in a list of `kListSize`, so a count outside that range must be
  // refused before the search.
  if (play.count > kComboCards || chosenCount < 0 || chosenCount > kListSize) return 0;
  for (int code : play.cards) {
    // The four decks' codes run from 0 to 215 and -1 is an empty place; one code outside that
    // refuses the whole play.
    if (code < -1 || code >= 216) return 0;
  }
  AutoState start;
  std::copy(hand.begin(), hand.end(), start.hand);
  std::copy(chosen.begin(), chosen.end(), start.chosen);
  std::copy(std::begin(play.cards), std::end(play.cards), start.play);
  // Cards already chosen stay at the front of the list, and the judge sees them together with
  // those the search adds.
  start.chosenCount = chosenCount;
  AutoSearch search(play.value, mainRank, judge);
  return search.Level(start, smallJokers, bigJokers, 0);
}

// ---- The ordered hand's count marks ----

void ComputeCountMarks(cardtable::ConstTableCards cards, int ownChair, std::span<int32_t> marks) {
  // Marks beyond the shorter of the two lists are left as they were.
  const size_t n = std::min(cards.size(), marks.size());
  RankHistogram counts;
  ClearHistogram(&counts);
  // The card of each value with the lowest row index, by object.
  int first[kHistogramLength];
  std::fill(first, first + kHistogramLength, -1);
  for (size_t i = 0; i < n; ++i) {
    const cardtable::TableCard& c = cards[i];
    marks[i] = c.place == cardtable::kPlaceTable ? kKeepMark : 0;
    // The mark is set before this test, so cards elsewhere or in other hands still get their 0 or
    // `kKeepMark`.
    if (c.place != cardtable::kPlaceHand || c.owner != ownChair) continue;
    const int rank = RankOf(c.code);
    // Jokers fall outside 1 to 13 and get no count, so their mark stays 0.
    if (rank < 1 || rank > 13) continue;
    ++counts[rank];
    // The cards need not be in row order. For three of one rank at row indexes 4, 2 and 7, the
    // second ends up as `first` and later gets the mark 3, while the other two keep 0.
    if (first[rank] < 0 || c.rowIndex < cards[size_t(first[rank])].rowIndex) first[rank] = int(i);
  }
  for (int rank = 1; rank <= 13; ++rank) {
    if (first[rank] >= 0) marks[size_t(first[rank])] = counts[rank];
  }
}

}  // namespace game_play
