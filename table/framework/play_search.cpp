/*
 * Finds plays in a hand by running the rules object's finders from one ordered table, and builds
 * selection completion, the throw test and the outgoing play record around that. Search counts the
 * hand by rank, walks the table row by row and length by length, and stops at the first finder
 * that succeeds; the two public searches differ only in the direction of the lengths. A found play
 * can be fed back as the next reference, which is how completion lists the beating plays. The
 * searches, the throw test and the record builder each make their own rules object, so no result
 * is kept between calls. A null list or a negative count is handled as an empty list.
 */
#include "table/framework/play_search.h"

#include <cstring>

#include "rules/table_utils.h"

namespace cardtable {

namespace {

// One row of the search order: a type bit, the reference types it may
// answer, and how its finder is called at one length.
enum class Finder { kSingle, kPair, kTriple, kTriplePair, kStraight, kPairRun, kTripleRun,
                    kTripleRunPairs, kBomb, kSuitRun, kBigBomb, kFourJokers };

struct SearchRow {
  uint32_t type;
  Finder finder;
  // A set of types for the bomb and four joker rows, one value compared whole for the others. With
  // 0 here a row is tried only when there is nothing to beat.
  uint32_t allowedReferences;  // reference types this row answers, besides 0
  int shortest;                // lengths tried; 0 0 for the finders without one
  // Both bounds are inclusive. Search stops on equality with the last length, so `longest` must
  // not be below `shortest`.
  int longest;
};

// The row order is the priority: Search answers the first hit, so moving a row changes which type
// is offered when several would do.
constexpr SearchRow kSearchRows[] = {
    {CT_SINGLE, Finder::kSingle, CT_SINGLE, 0, 0},
    {CT_PAIR, Finder::kPair, CT_PAIR, 0, 0},
    {CT_TRIPLE, Finder::kTriple, CT_TRIPLE, 0, 0},
    {CT_TRIPLE_PAIR, Finder::kTriplePair, CT_TRIPLE_PAIR, 0, 0},
    {CT_STRAIGHT, Finder::kStraight, CT_STRAIGHT, 5, 12},
    {CT_PAIR_RUN, Finder::kPairRun, CT_PAIR_RUN, 2, 12},
    {CT_TRIPLE_RUN, Finder::kTripleRun, CT_TRIPLE_RUN, 2, 12},
    {CT_TRIPLE_RUN_PAIRS, Finder::kTripleRunPairs, CT_TRIPLE_RUN_PAIRS, 2, 12},
    {CT_BOMB, Finder::kBomb, kMaskPlainTypes, 4, 8},
    {CT_SUIT_RUN, Finder::kSuitRun, 0, 5, 5},
    {CT_BIG_BOMB, Finder::kBigBomb, 0, 0, 0},
    {CT_FOUR_JOKERS, Finder::kFourJokers, kMaskWithFourJokers, 0, 0},
};

// A single-type row answers a reference of its own type; the bomb and four
// joker rows any combination of the types of their masks.
bool AnswersReference(const SearchRow& row, uint32_t referenceType) {
  // With nothing to beat every row qualifies, and the caller's type mask is the only filter left.
  if (referenceType == 0) return true;
  if (row.type == CT_BOMB || row.type == CT_FOUR_JOKERS) {
    // Fails as soon as the reference has one type bit outside the row's mask.
    return (referenceType & ~row.allowedReferences) == 0;
  }
  // Compared as a whole value, so a reference with two type bits set matches none of these rows.
  return referenceType == row.allowedReferences;
}

// `found` goes in holding the reference to beat and comes out holding the play. Finders without a
// length ignore `length`, and the big bomb is always asked with 0.
bool RunFinder(CCardGameRules& rules, Finder finder, const int* hand, int n, const int* h,
               int wild, CardCombination* found, int length) {
  constexpr int L = kHistogramLength;
  switch (finder) {
    case Finder::kSingle: return rules.FindSingle(hand, n, h, L, wild, found);
    case Finder::kPair: return rules.FindPair(hand, n, h, L, wild, found);
    case Finder::kTriple: return rules.FindTriple(hand, n, h, L, wild, found);
    case Finder::kTriplePair: return rules.FindTriplePair(hand, n, h, L, wild, found);
    case Finder::kStraight: return rules.FindStraight(hand, n, h, L, wild, found, length);
    case Finder::kPairRun: return rules.FindPairRun(hand, n, h, L, wild, found, length);
    case Finder::kTripleRun: return rules.FindTripleRun(hand, n, h, L, wild, found, length);
    case Finder::kTripleRunPairs:
      return rules.FindTripleRunPairs(hand, n, h, L, wild, found, length);
    case Finder::kBomb: return rules.FindBomb(hand, n, h, L, wild, found, length);
    case Finder::kSuitRun: return rules.FindSuitRun(hand, n, h, L, wild, found, length);
    case Finder::kBigBomb: return rules.FindBigBomb(hand, n, h, L, wild, found, 0);
    case Finder::kFourJokers: return rules.FindFourJokers(hand, n, h, L, wild, found);
  }
  return false;
}

int Search(const int* hand, int handCount, int* out, int outCapacity,
           const CardCombination& reference, CardCombination* found, uint32_t typeMask,
           int allowWild, bool longestFirst) {
  if (found == nullptr) return 0;
  CCardGameRules rules = MakeFrameworkRules();
  // Changes only this call's own rules object, before the counting and the finders run, so the
  // next search starts with the option as built.
  if (allowWild == 0) rules.options &= ~CCardGameRules::kOptCountWildApart;
  const int n = hand == nullptr || handCount < 0 ? 0 : handCount;
  RankHistogram h;
  int wild = 0;
  // Counted once; every row and length below works from the same counts.
  rules.CountRanks(hand, n, h.counts, kHistogramLength, &wild);
  *found = reference;
  for (const SearchRow& row : kSearchRows) {
    if ((typeMask & row.type) == 0 || !AnswersReference(row, reference.type)) continue;
    const int step = longestFirst ? -1 : 1;
    const int first = longestFirst ? row.longest : row.shortest;
    const int last = longestFirst ? row.shortest : row.longest;
    // The end test stands after the body, so a 0 to 0 row still runs once. The straight row tries
    // 5, 6 and so on up to 12, or 12 down to 5 when longest goes first.
    for (int length = first;; length += step) {
      if (RunFinder(rules, row.finder, hand, n, h.counts, wild, found, length)) {
        // The request's own capacity bounds the copy, and so does the
        // combination's 64 places (a bad count must not read past them).
        int copy = found->count < outCapacity ? found->count : outCapacity;
        if (copy > kComboCards) copy = kComboCards;
        // `out` may be null when only `found` is wanted. Places past the copied codes keep their
        // old content.
        for (int i = 0; out != nullptr && i < copy; ++i) out[i] = found->cards[i];
        return 1;
      }
      if (length == last) break;
    }
  }
  return 0;
}

// Rank counts of a card list (up to the first negative code).
void CountByRank(const int* cards, int count, RankHistogram* h) {
  // Cleared before the check, so a null or empty list gives all zero counts.
  ClearHistogram(h);
  if (cards != nullptr && count > 0) CountCardsByRank(cards, count, h->counts, 0);
}

// Compares codes, not ranks: another card of the same rank does not count as held.
bool Holds(const int* cards, int count, int code) {
  for (int i = 0; i < count; ++i) {
    if (cards[i] == code) return true;
  }
  return false;
}

int ClampCount(const int* cards, int count) { return cards == nullptr || count < 0 ? 0 : count; }

// Against a table play: walks every beating play of every type of the play
// mask and keeps the ones holding the raised cards' ranks.
int CompleteAgainstTable(const int* hand, int handCount, const int* raised, int raisedCount,
                         const RankHistogram& raisedRanks, const CardCombination& tablePlay,
                         CardList out) {
  int candidates = 0;
  CardCombination candidate;
  ClearCombination(&candidate);
  int scratch[kCardListSize];
  for (uint32_t type = 1; type != 0 && type <= kPlayMask; type <<= 1) {
    if ((kPlayMask & type) == 0) continue;
    // Each type starts again from the table play, so the last play found for one type does not
    // raise the bar for the next.
    CardCombination reference = tablePlay;
    // Each hit becomes the play to beat in the next round, and the walk ends when nothing of this
    // type beats the last one. The reference is passed by value, which is what lets the same
    // object receive the result.
    while (FindBeatingPlay(hand, handCount, scratch, kCardListSize, reference, &reference, type,
                           0)) {
      RankHistogram playRanks;
      CountByRank(reference.cards, reference.count, &playRanks);
      // The play must hold at least as many cards of each rank as were raised: with two sevens and
      // a nine raised, a play with one seven is passed over.
      if (AllNotLess(playRanks.counts, raisedRanks.counts, kHistogramLength)) {
        ++candidates;
        candidate = reference;
      }
    }
  }
  // With two or more candidates the user's intention is open, so nothing is completed.
  if (candidates != 1) return 0;
  // Keep the very cards the user raised: each takes the place of the first
  // card of its rank that the user did not raise.
  const int n = candidate.count < kComboCards ? (candidate.count < 0 ? 0 : candidate.count)
                                              : kComboCards;
  // Swaps stay within one rank, so the play keeps its count and its ranks while the codes change.
  for (int k = 0; k < raisedCount; ++k) {
    const int code = raised[k];
    if (code < 0 || Holds(candidate.cards, n, code)) continue;
    const int rank = GetCardRank(code);
    for (int i = 0; i < n; ++i) {
      const int c = candidate.cards[i];
      // The second test keeps one raised card from pushing out another. With eights A and B raised
      // and a play holding A and C, B takes the place of C.
      if (GetCardRank(c) == rank && !Holds(raised, raisedCount, c)) {
        candidate.cards[i] = code;
        break;
      }
    }
  }
  for (int i = 0; i < kCardListSize; ++i) out[i] = i < n ? candidate.cards[i] : -1;
  return n;
}

// On a free table: the whole hand, when it is one play of the types a lead
// may complete to.
int CompleteOnFreeTable(const int* hand, int handCount, CardList out) {
  static constexpr uint32_t kTypes[] = {CT_TRIPLE_PAIR, CT_TRIPLE_RUN, CT_STRAIGHT,
                                        CT_TRIPLE_RUN_PAIRS, CT_FOUR_JOKERS};
  RankHistogram handRanks;
  CountByRank(hand, handCount, &handRanks);
  CardCombination empty;
  ClearCombination(&empty);
  int scratch[kCardListSize];
  for (uint32_t type : kTypes) {
    CardCombination record;
    ClearCombination(&record);
    // Longest first matters here: in a hand that is an eight-card straight, the shortest-first
    // search would stop at five cards and fail the whole-hand test below.
    if (!FindBeatingPlayLongestFirst(hand, handCount, scratch, kCardListSize, empty, &record,
                                     type, 0)) {
      continue;
    }
    RankHistogram playRanks;
    CountByRank(record.cards, record.count, &playRanks);
    // One hand card missing from the play's rank counts is enough to reject the type.
    if (!AllNotLess(playRanks.counts, handRanks.counts, kHistogramLength)) continue;
    const int n = handCount < kCardListSize ? handCount : kCardListSize;
    for (int i = 0; i < kCardListSize; ++i) out[i] = i < n ? hand[i] : -1;
    return n;
  }
  return 0;
}

// Stores the low byte first whatever the machine's own byte order: 320 (0x140) becomes 40 01 00
// 00. `word` must be below 80.
void WriteWord(std::span<uint8_t, kPlayRecordBytes> record, int word, uint32_t v) {
  uint8_t* p = record.data() + 4 * word;
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

}  // namespace

// Answered by value, so a caller may change the options of its own object, as Search does.
CCardGameRules MakeFrameworkRules() {
  return CCardGameRules(-1, -1, 1, 8, 0, 0, 3, 216, 4, 64, 0, 0, 0, 0, nullptr, 30, 4, 2, 400, 0,
                        100, CardFuncRankOfCode, CardFuncSuitOfCode, CardFuncFaceOfCode,
                        CardFuncScoreOfCode, CardFuncOrderOfCode, CardFuncOrderOfRank);
}

int FindBeatingPlay(const int* hand, int handCount, int* out, int outCapacity,
                    CardCombination reference, CardCombination* found, uint32_t typeMask,
                    int allowWild) {
  return Search(hand, handCount, out, outCapacity, reference, found, typeMask, allowWild, false);
}

// Only the lengths run backwards; the rows keep their order, so a single is still tried before a
// straight.
int FindBeatingPlayLongestFirst(const int* hand, int handCount, int* out, int outCapacity,
                                CardCombination reference, CardCombination* found,
                                uint32_t typeMask, int allowWild) {
  return Search(hand, handCount, out, outCapacity, reference, found, typeMask, allowWild, true);
}

int CompleteSelection(const int* hand, int handCount, const int* raised, int raisedCount,
                      const CardCombination* tablePlay, CardList out) {
  handCount = ClampCount(hand, handCount);
  raisedCount = ClampCount(raised, raisedCount);
  RankHistogram raisedRanks;
  CountByRank(raised, raisedCount, &raisedRanks);
  // `out` is not written on this path, so callers must go by the answer before reading the list.
  if (raisedRanks.Sum() == 0) return 0;
  if (tablePlay != nullptr) {
    return CompleteAgainstTable(hand, handCount, raised, raisedCount, raisedRanks, *tablePlay,
                                out);
  }
  return CompleteOnFreeTable(hand, handCount, out);
}

bool CanThrowSelection(const int* raised, int raisedCount, int ownChair,
                       const CardCombination* tablePlay) {
  raisedCount = ClampCount(raised, raisedCount);
  if (raisedCount == 0) return false;
  CCardGameRules rules = MakeFrameworkRules();
  CardCombinationList readings;
  ClearCombinationList(&readings);
  if (!rules.AnalysePlay(ownChair, raised, raisedCount, &readings, kPlayMask)) return false;
  if (tablePlay == nullptr) {
    rules.SelectBestReading(&readings);
    return true;
  }
  // The list that the comparison works on is local; only the verdict leaves this function.
  return rules.CompareReadings(*tablePlay, &readings);
}

int BuildPlayRecord(const int* cards, int count, const PlaySender& sender,
                    const CardCombination* tablePlay,
                    std::span<uint8_t, kPlayRecordBytes> record) {
  count = ClampCount(cards, count);
  CCardGameRules rules = MakeFrameworkRules();
  CardCombinationList readings;
  ClearCombinationList(&readings);
  // Leaves before the record is cleared, so the caller's buffer is unchanged when the cards form
  // no play.
  if (!rules.AnalysePlay(sender.chair, cards, count, &readings, kPlayMask)) return 0;
  if (tablePlay == nullptr) {
    rules.SelectBestReading(&readings);
  } else {
    rules.CompareReadings(*tablePlay, &readings);  // the server judges the answer
  }
  // Must be read after the selection or comparison above, which settles what stands first in the
  // list.
  const CardCombination& play = readings.entries[0];
  const int n = play.count < 0 ? 0 : (play.count > kComboCards ? kComboCards : play.count);
  // Also gives words 4 and 6 to 11 their zeros, as nothing below writes them.
  std::memset(record.data(), 0, kPlayRecordBytes);
  WriteWord(record, 0, uint32_t(sender.userId));
  WriteWord(record, 1, uint32_t(sender.roomId));
  WriteWord(record, 2, uint32_t(sender.tableNumber));
  WriteWord(record, 3, uint32_t(sender.chair));
  WriteWord(record, 5, uint32_t(sender.nextChair));
  WriteWord(record, 12, play.type);
  WriteWord(record, 13, play.mask);
  WriteWord(record, 14, uint32_t(play.value));
  WriteWord(record, 15, uint32_t(n));
  for (int i = 0; i < kComboCards; ++i) WriteWord(record, 16 + i, uint32_t(play.cards[i]));
  // The 16 leading words take 64 bytes, so a five-card play sends 84. At the limit of 64 cards the
  // answer is 320, the whole record.
  return 64 + 4 * n;
}

int SortCardsByOrder(int* cards, int count, int mainRank) {
  if (cards == nullptr || count <= 0) return 0;
  int n = 0;
  while (n < count && cards[n] >= 0) ++n;
  // The order decides as long as codes stay below 1000, and the code breaks ties: order 7 with
  // code 30 gives 7030 and goes before order 6 with code 200, 6200.
  auto key = [mainRank](int code) { return int64_t(GetCardOrder(code, mainRank)) * 1000 + code; };
  for (int i = 0; i < n; ++i) {
    // After each outer step place i holds the largest key of those left, so the front part is
    // final.
    for (int j = i + 1; j < n; ++j) {
      if (key(cards[i]) < key(cards[j])) {
        const int t = cards[i];
        cards[i] = cards[j];
        cards[j] = t;
      }
    }
  }
  return n;
}

int CountDistinctRanks(const int* cards, int count) {
  RankHistogram h;
  CountByRank(cards, count, &h);
  int distinct = 0;
  // Adds one per rank present, however many cards it has: three fives and two nines give 2.
  for (int r = 0; r < kHistogramLength; ++r) distinct += h[r] > 0;
  return distinct;
}

}  // namespace cardtable
