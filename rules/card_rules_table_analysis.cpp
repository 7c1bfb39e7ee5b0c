// This game's reading of a play: cards of one rank, twos and jokers wild;
// the beat rule with its joker conditions, and the rank searches of the
// play check and the hints.
#include <cstring>

#include "rules/card_rules_table.h"

namespace {

// Small and big jokers among the first `n` places of a record.
void CountJokers(const CardCombination& combo, int n, int* small, int* big) {
  // A record has only kComboCards places, so a larger `n` is cut here; negative places are then
  // read as rank 0 and count as no joker.
  if (n > kComboCards) n = kComboCards;
  *small = 0;
  *big = 0;
  for (int i = 0; i < n; ++i) {
    const int rank = combo.cards[i] >= 0 ? GetCardRank(combo.cards[i]) : 0;
    if (rank == kSmallJokerRank) ++*small;
    if (rank == kBigJokerRank) ++*big;
  }
}

}  // namespace

bool CCardRulesTable::IsWildCard(int code) { return code >= 0 && IsWildRank(GetCardRank(code)); }

// Fills `histogram` with the cards per rank and returns how many codes were valid; codes below 0
// or from totalCards up are skipped. A wild card is counted twice over, under its own rank in the
// histogram and in `wild`, so callers can subtract one from the other. `wild` may be null.
int CCardRulesTable::CountRanks(const int* cards, int n, int* histogram, int length, int* wild) {
  const int span = RankSpan(length);
  for (int r = 0; r < span; ++r) histogram[r] = 0;
  int counted = 0;
  int wilds = 0;
  for (int i = 0; i < n; ++i) {
    const int code = cards[i];
    if (code < 0 || code >= totalCards) continue;
    const int rank = GetCardRank(code);
    ++counted;
    if (rank >= 0 && rank < span) ++histogram[rank];
    if (IsWildCard(code)) ++wilds;
  }
  // A play of wild cards alone is read as what it is, not as wild.
  if (wilds == counted) wilds = 0;
  if (wild != nullptr) *wild = wilds;
  return counted;
}

int CCardRulesTable::FindRankWithCount(const int* histogram, int length, int count, int wild,
                                       int beatValue) {
  return FindPlayRank(histogram, length, count, wild, beatValue);
}

// Picks the rank that `count` cards can be laid as, with an order above `beatValue`, or -1.
// Natural ranks 2 to 13 come first, and wild ranks are tried only when none of them fits.
int CCardRulesTable::FindPlayRank(const int* histogram, int length, int count, int wild,
                                  int beatValue) {
  const RankHistogram h = CopyHistogram(histogram, length);
  const int mainRank = GetMainRank();
  auto order = [&](int r) { return Order(r, mainRank); };
  int kept = -1;
  for (int r = 2; r <= 13; ++r) {
    if (h[r] <= 0 || h[r] + wild < count || order(r) <= beatValue) continue;
    // The largest group wins and a tie keeps the earlier rank, so as few wild cards as possible
    // are spent. With count 3, wild 1, two cards of rank 4 and three of rank 7, rank 4 is kept
    // first, then rank 7 replaces it and returns at once as an exact fit.
    if (kept < 0 || h[r] > h[kept]) kept = r;
    if (h[kept] == count) return kept;
  }
  // `wild` includes twos and both jokers, so subtracting h[1] leaves the jokers, and subtracting
  // h[14] too leaves the big ones. Higher wild cards may thus fill up a lower wild rank, but not
  // the reverse.
  if (kept < 0) {
    if (order(1) > beatValue && wild >= count && h[1] > 0) {
      kept = 1;
    } else if (order(14) > beatValue && wild - h[1] >= count && h[14] > 0) {
      kept = 14;
    } else if (order(15) >= beatValue && wild - h[1] - h[14] >= count && h[15] > 0) {
      kept = 15;  // an equal order is accepted here, and only here
    }
  }
  if (wild != 0 || kept >= 0) return kept;
  // No wild count: no wild cards, or nothing but wild cards.
  if (h[1] + h[14] + h[15] < count || (h[1] <= 0 && h[14] <= 0 && h[15] <= 0)) return -1;
  // CountRanks reports wild 0 for a hand of wild cards alone, so the histogram is read directly
  // here. Two twos and a small joker with count 3 give a sum of 3 and are laid as rank 1.
  if (order(1) > beatValue && h[1] > 0) return 1;
  if (order(14) > beatValue && h[14] > 0 && h[14] + h[15] >= count) return 14;
  if (order(15) > beatValue && h[15] > 0 && h[15] >= count) return 15;
  return -1;
}

// Returns the first fitting rank by index, not the one of lowest order. Mode 0 wants a group of
// exactly `count`, mode 2 splits a larger group, and mode 1 fills a smaller group with wild cards;
// only mode 1 goes on to the wild ranks.
int CCardRulesTable::FindHintRank(const int* histogram, int length, int count, int wild,
                                  int beatValue, int mode) {
  const RankHistogram h = CopyHistogram(histogram, length);
  const int mainRank = GetMainRank();
  for (int r = 2; r <= 13; ++r) {
    if (h[r] <= 0 || h[r] + wild < count || Order(r, mainRank) <= beatValue) continue;
    if ((mode == 0 && h[r] == count) || (mode == 2 && h[r] > count) ||
        (mode == 1 && h[r] < count)) {
      return r;
    }
  }
  if (mode != 1) return -1;
  if (Order(1, mainRank) > beatValue && wild >= count) return 1;
  if (Order(14, mainRank) > beatValue && h[14] + h[15] >= count) return 14;
  if (Order(15, mainRank) > beatValue && h[15] >= count) return 15;
  return -1;
}

namespace {

// The common tail of the rank-play finders: `count` cards of the rank.
template <typename Rules>
bool TakeRankPlay(Rules& self, const int* cards, int n, int count, int rank,
                  CardCombination* combo) {
  CardCombination result;
  result.type = static_cast<uint32_t>(count);
  result.mask = static_cast<uint32_t>(count);
  result.value = GetRankOrder(rank, self.GetMainRank(), 0);
  result.count = count;
  ClearComboCards(&result);
  // TakeCardsOfRank overwrites each card it takes with -1, so it is given a copy and the caller's
  // hand stays whole.
  int work[CCardGameRules::kMaxSearchCards];
  const int m = n < CCardGameRules::kMaxSearchCards ? n : CCardGameRules::kMaxSearchCards;
  std::memcpy(work, cards, sizeof(int) * static_cast<size_t>(m));
  // The rank finders count wild cards without comparing their order with that of a natural rank,
  // while TakeCardsOfRank leaves out wild cards that are too weak. A short take therefore means
  // the play can't be laid.
  if (self.TakeCardsOfRank(result.cards, kComboCards, work, m, rank, count, -1) != count) {
    return false;
  }
  *combo = result;
  return true;
}

}  // namespace

// On entry `combo->value` is the order to beat; on success the whole record is replaced by the
// play found.
bool CCardRulesTable::FindRankCombination(const int* cards, int n, int count,
                                          const int* histogram, int length, int wild,
                                          CardCombination* combo) {
  if (n < 1 || count < 1 || count > kComboCards) return false;
  const int rank = FindPlayRank(histogram, length, count, wild, combo->value);
  if (rank < 0) return false;
  return TakeRankPlay(*this, cards, n, count, rank, combo);
}

bool CCardRulesTable::FindHintCombination(const int* cards, int n, int count,
                                          const int* histogram, int length, int wild,
                                          CardCombination* combo, int mode) {
  if (n < 1 || count < 1 || count > kComboCards) return false;
  const int rank = FindHintRank(histogram, length, count, wild, combo->value, mode);
  if (rank < 0) return false;
  return TakeRankPlay(*this, cards, n, count, rank, combo);
}

bool CCardRulesTable::ReadRankPlay(const int* cards, int n, int count, CardCombinationList* list) {
  CardCombination* entry = NextReading(list);
  if (entry == nullptr) return false;
  RankHistogram h;
  int wild = 0;
  CountRanks(cards, n, h.counts, kHistogramLength, &wild);
  // The new entry's own value serves as the order to beat, and the list grows only once the entry
  // has been filled.
  if (!FindRankCombination(cards, n, count, h.counts, kHistogramLength, wild, entry)) return false;
  ++list->count;
  return true;
}

bool CCardRulesTable::AnalysePlay(int /*chair*/, const int* cards, int n,
                                  CardCombinationList* list, uint32_t /*typeMask*/) {
  if (list == nullptr) return false;
  // Asking for as many cards as are valid forces the whole play into one rank. Two cards of rank 6
  // and a two give count 3 and wild 1, and read as rank 6 if the two's order is not below it.
  ReadRankPlay(cards, n, CountValidCards(cards, n), list);
  return list->count > 0;
}

// Appends up to `count` cards at the first empty place of `dest` and marks them -1 in `source`.
// Returns the number taken, which may be short, or -1 when `dest` has no empty place.
int CCardRulesTable::TakeCardsOfRank(int* dest, int destLength, int* source, int sourceLength,
                                     int rank, int count, int suit) {
  int room = 0;
  const int pos = FirstEmptyPlace(dest, destLength, &room);
  if (pos < 0) return -1;
  const int want = count < room ? count : room;
  if (source == nullptr || want <= 0) return 0;
  int taken = 0;
  auto takeWhere = [&](auto&& wanted) {
    for (int i = 0; i < sourceLength && taken < want; ++i) {
      const int code = source[i];
      if (code < 0 || code >= totalCards || !wanted(code)) continue;
      dest[pos + taken++] = code;
      source[i] = -1;
    }
  };
  // Wild cards are left out of this pass even when `rank` is itself wild; the loop below collects
  // them. The suit filter applies only here, so the fill takes wild cards of whatever suit.
  takeWhere([&](int code) {
    return !IsWildCard(code) && GetCardRank(code) == rank &&
           (suit == -1 || GetCardSuit(code) == suit);
  });
  // The shortfall: twos, then small jokers, then big jokers, each only when
  // it is at least as strong as the rank asked for.
  const int mainRank = GetMainRank();
  const int need = Order(rank, mainRank);
  for (int wildRank : {1, kSmallJokerRank, kBigJokerRank}) {
    if (taken >= want) break;
    if (Order(wildRank, mainRank) < need) continue;
    takeWhere([&](int code) { return IsWildCard(code) && GetCardRank(code) == wildRank; });
  }
  // Only the cards just added are sorted; those already in `dest` keep their places.
  SortCodes(dest + pos, taken);
  return taken;
}

int CCardRulesTable::CountSmallJokers(const int* cards, int n) {
  RankHistogram h;
  int wild = 0;
  CountRanks(cards, n, h.counts, kHistogramLength, &wild);
  // Reads the histogram rather than `wild`, which is 0 when the cards are all wild.
  return h[kSmallJokerRank] > 0 ? h[kSmallJokerRank] : 0;
}

int CCardRulesTable::CountBigJokers(const int* cards, int n) {
  RankHistogram h;
  int wild = 0;
  CountRanks(cards, n, h.counts, kHistogramLength, &wild);
  return h[kBigJokerRank] > 0 ? h[kBigJokerRank] : 0;
}

// Plays of equal size compare by value, and an equal value does not beat. A play one card larger
// wins only with two big jokers against exactly one, whatever the values; other sizes lose.
bool CCardRulesTable::CanBeat(const CardCombination& current, const CardCombination& candidate) {
  if (candidate.count == current.count) return candidate.value > current.value;
  if (candidate.count != current.count + 1) return false;
  int currentSmall = 0;
  int currentBig = 0;
  int candidateSmall = 0;
  int candidateBig = 0;
  CountJokers(current, current.count, &currentSmall, &currentBig);
  CountJokers(candidate, candidate.count, &candidateSmall, &candidateBig);
  return currentBig == 1 && candidateBig == 2;
}

// Reduces the list to the reading that beats `table`. The joker counts come from the first entry
// and are used for every reading. On failure the list is left unchanged.
bool CCardRulesTable::CompareReadings(const CardCombination& table, CardCombinationList* list) {
  if (list == nullptr || list->count <= 0) return false;
  const int n = list->count > kMaxReadings ? kMaxReadings : list->count;
  int as = 0;
  int ab = 0;
  int bs = 0;
  int bb = 0;
  CountJokers(table, kComboCards, &as, &ab);
  CountJokers(list->entries[0], kComboCards, &bs, &bb);
  const int ja = as + ab;
  const int jb = bs + bb;
  int refCount = table.count;
  int refValue = table.value;
  int winner = -1;
  for (int i = 0; i < n; ++i) {
    const CardCombination& e = list->entries[i];
    bool accepted = false;
    if (e.count == refCount) {
      if (e.value > refValue) {
        // At equal size a table play without jokers falls to a higher value alone, and one with a
        // big joker can't be beaten. Against small jokers only, each must be met by a big one: two
        // small jokers need at least two big.
        accepted = ja == 0 || (ab == 0 && ((jb == ja && bb == as) || (jb > ja && bb >= as)));
      }
    } else if (e.count > refCount) {
      const bool higher = e.value > refValue || (e.value == 42 && refValue == 42);
      // A larger play must answer a single big joker with two, plus one more for a small joker
      // beside it: one small and one big on the table call for three big jokers.
      const bool bigEnough = (as == 0 && bb == 2) || (as == 1 && bb == 3);
      accepted = higher && ja > 0 && ab == 1 && bigEnough &&
                 list->entries[0].count == table.count + 1;
    }
    if (accepted) {
      // An accepted reading becomes the new mark, so later entries must beat it and not just the
      // table play.
      refCount = e.count;
      refValue = e.value;
      winner = i;
    }
  }
  if (winner < 0) return false;
  if (winner != 0) list->entries[0] = list->entries[winner];
  list->count = 1;
  return true;
}

RankHistogram CCardRulesTable::CopyHistogram(const int* histogram, int length) {
  RankHistogram h;
  const int span = RankSpan(length);
  // Ranks beyond the caller's span become 0, so the finders can index the joker ranks even for a
  // short histogram.
  for (int r = 0; r < kHistogramLength; ++r) h[r] = r < span ? histogram[r] : 0;
  return h;
}

// Removes `count` cards of a rank, filling gaps with wild cards no weaker than it. `h` and the
// budget are changed in place and not restored on failure.
bool CCardRulesTable::TakeFromHistogram(RankHistogram& h, int rank, int count, int mainRank,
                                        int* wildBudget) {
  if (rank < 0 || rank >= kHistogramLength) return false;
  int need = count;
  const bool natural = !IsWildRank(rank);
  if (natural) {
    const int t = h[rank] < need ? h[rank] : need;
    h[rank] -= t;
    need -= t;
    if (need > 0) {
      // The budget limits wild cards spent on natural ranks; null allows none. With count 4, three
      // cards held and a budget of 1, the budget drops to 0 and one wild card must still be found
      // below.
      if (wildBudget == nullptr || *wildBudget < need) return false;
      *wildBudget -= need;
    }
  }
  const int floor = Order(rank, mainRank);
  for (int wildRank : {1, kSmallJokerRank, kBigJokerRank}) {
    if (need == 0) break;
    if (Order(wildRank, mainRank) < floor) continue;
    const int t = h[wildRank] < need ? h[wildRank] : need;
    h[wildRank] -= t;
    need -= t;
  }
  return need == 0;
}

bool CCardRulesTable::TakeParts(CardCombination* result, const int* cards, int n,
                                const Part* parts, int partCount) {
  int work[kMaxSearchCards];
  // All parts draw from this one copy, so the caller's cards stay untouched. When a part fails,
  // nothing here undoes what earlier parts put into `result`.
  const int m = CopyCards(work, cards, n);
  for (int i = 0; i < partCount; ++i) {
    if (parts[i].count == 0) continue;
    if (!TakeInto(result, work, m, parts[i].rank, parts[i].count)) return false;
  }
  return true;
}
