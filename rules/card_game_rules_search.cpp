// The framework's combination searches: rank helpers, readings, comparisons
// and one finder per combination type.  Everything works on fixed arrays on
// the stack; a search that finds nothing leaves its record as it was.
#include <cstring>

#include "rules/card_game_rules.h"


namespace {

// Keeps loops over the list inside its entries, whatever count holds.
int ClampedCount(const CardCombinationList* list) {
  if (list->count < 0) return 0;
  return list->count > kMaxReadings ? kMaxReadings : list->count;
}

// The replacement rule shared by the reading selection and the comparison:
// does `e` replace the reference `ref`?
bool Replaces(const CardCombination& ref, const CardCombination& e) {
  if ((e.mask & ref.type) != ref.type) return false;
  return e.type != ref.type || e.value > ref.value;
}

}  // namespace

// Hands out the next free entry, cleared but not yet counted. The caller raises count once the
// reading is complete, so an abandoned one never shows in the list. Null means there is no list or
// no room.
CardCombination* CCardGameRules::NextReading(CardCombinationList* list) {
  if (list == nullptr || list->count < 0 || list->count >= kMaxReadings) return nullptr;
  CardCombination* entry = &list->entries[list->count];
  ClearCombination(entry);
  return entry;
}

void CCardGameRules::StartResult(CardCombination* combo, uint32_t type, uint32_t mask, int value,
                                 int count) {
  combo->type = type;
  combo->mask = mask;
  combo->value = value;
  combo->count = count;
  // The card places are emptied here, before any card is added, because TakeCardsOfRank appends at
  // the first empty place.
  ClearComboCards(combo);
}

// Makes the working copy a search may spend: TakeCardsOfRank overwrites each card it takes with
// -1, which must not reach the caller's hand. At most kMaxSearchCards cards are copied, so work
// needs that many places.
int CCardGameRules::CopyCards(int* work, const int* cards, int n) {
  if (n > kMaxSearchCards) n = kMaxSearchCards;
  if (n < 0) n = 0;
  std::memcpy(work, cards, sizeof(int) * static_cast<size_t>(n));
  return n;
}

// True only when the full count was taken. After a false result both the combination and the
// working copy may be part-changed, so neither should be used further.
bool CCardGameRules::TakeInto(CardCombination* combo, int* work, int n, int rank, int count,
                              int suit) {
  return TakeCardsOfRank(combo->cards, kComboCards, work, n, rank, count, suit) == count;
}

// ---- Counting and rank helpers ----

int CCardGameRules::CountValidCards(const int* cards, int n) {
  int valid = 0;
  for (int i = 0; i < n; ++i) {
    if (cards[i] >= 0 && cards[i] < totalCards) ++valid;
  }
  return valid;
}

// Counts the valid cards by rank and returns how many there were. Under kOptCountWildApart wild
// cards go into *wild instead of the histogram: five cards with two wild ones give a histogram sum
// of 3, *wild 2 and a result of 5. A rank outside the span still counts in the result, but not in
// the histogram.
int CCardGameRules::CountRanks(const int* cards, int n, int* histogram, int length, int* wild) {
  const int span = RankSpan(length);
  for (int r = 0; r < span; ++r) histogram[r] = 0;
  const bool apart = (options & kOptCountWildApart) != 0;
  int counted = 0;
  int wilds = 0;
  for (int i = 0; i < n; ++i) {
    const int code = cards[i];
    if (code < 0 || code >= totalCards) continue;
    ++counted;
    if (apart && IsWildCard(code)) {
      ++wilds;
      continue;
    }
    const int rank = GetCardRank(code);
    if (rank >= 0 && rank < span) ++histogram[rank];
  }
  if (counted > 0 && wilds == counted) {
    // Only wild cards: they are read as what they are.
    for (int i = 0; i < n; ++i) {
      const int code = cards[i];
      if (code < 0 || code >= totalCards) continue;
      const int rank = GetCardRank(code);
      if (rank >= 0 && rank < span) ++histogram[rank];
    }
    // They are now in the histogram, so leaving them in the wild count too would let a search use
    // each one twice.
    wilds = 0;
  }
  if (wild != nullptr) *wild = wilds;
  return counted;
}

// No card is wild at this level, so the counts and takes here work on natural cards alone until a
// subclass overrides this.
bool CCardGameRules::IsWildCard(int /*code*/) { return false; }

bool CCardGameRules::IsSpecialRank(int /*rank*/) { return false; }

int CCardGameRules::SumSpecialRanks(const int* histogram, int length, int excludedRank) {
  int sum = 0;
  for (int r = 0; r < RankSpan(length); ++r) {
    if (r != excludedRank && IsSpecialRank(r)) sum += histogram[r];
  }
  return sum;
}

int CCardGameRules::FindHighestRankWithCount(const int* histogram, int length, int count,
                                             int wild) {
  const int mainRank = GetMainRank();
  int best = -1;
  int bestOrder = 0;
  for (int r = 0; r < RankSpan(length); ++r) {
    // A rank needs at least one card of its own; wild cards only fill the gap. For a count of 3,
    // two cards and one wild will do, while three wilds on an empty rank will not.
    if (histogram[r] <= 0 || histogram[r] + wild < count) continue;
    const int order = Order(r, mainRank);
    // Testing best < 0 first lets the first fitting rank in whatever its order is. On equal orders
    // the lower rank index stays.
    if (best < 0 || order > bestOrder) {
      best = r;
      bestOrder = order;
    }
  }
  return best;
}

// Finds the cheapest rank that still beats beatValue, or -1 when none does.
int CCardGameRules::FindRankWithCount(const int* histogram, int length, int count, int wild,
                                      int beatValue) {
  const int mainRank = GetMainRank();
  // Larger groups are lifted by 10000 for each card above four, so size outweighs rank as long as
  // orders stay below 10000. Five cards of order 3 are worth 10003 and beat four cards of order
  // 14, worth 14.
  const int bonus = count >= 5 ? 10000 * (count - 4) : 0;
  int best = -1;
  int bestValue = 0;
  for (int r = 0; r < RankSpan(length); ++r) {
    if (histogram[r] <= 0 || histogram[r] + wild < count) continue;
    const int v = Order(r, mainRank) + bonus;
    if (v > beatValue && (best < 0 || v < bestValue)) {
      best = r;
      bestValue = v;
    }
  }
  return best;
}

// Any rank with one card qualifies here; wild cards are not considered.
int CCardGameRules::FindLowestBeatingRank(const int* histogram, int length, int beatValue) {
  const int mainRank = GetMainRank();
  int best = -1;
  int bestOrder = 0;
  for (int r = 0; r < RankSpan(length); ++r) {
    if (histogram[r] <= 0) continue;
    const int order = Order(r, mainRank);
    if (order > beatValue && (best < 0 || order < bestOrder)) {
      best = r;
      bestOrder = order;
    }
  }
  return best;
}

// Finds two different ranks, count1 of the first and count2 of the second, with the lowest joint
// value above beatValue. The outputs are written only when a pair is found, and either pointer may
// be null.
bool CCardGameRules::FindRankPair(const int* histogram, int length, int count1, int count2,
                                  int wild, int beatValue, int* rank1, int* rank2) {
  const int mainRank = GetMainRank();
  const int span = RankSpan(length);
  bool found = false;
  int bestValue = 0;
  for (int r1 = 0; r1 < span; ++r1) {
    if (histogram[r1] <= 0 || histogram[r1] + wild < count1) continue;
    const int shortfall = histogram[r1] >= count1 ? 0 : count1 - histogram[r1];
    // Both ranks draw on the same wild cards, so the second gets what the first leaves. For 3 and
    // 2 cards with holdings of 2 and 1 and two wilds, the first uses one and the second the other;
    // with a single wild the pair fails.
    const int rest = wild - shortfall;
    for (int r2 = 0; r2 < span; ++r2) {
      if (r2 == r1 || histogram[r2] <= 0 || histogram[r2] + rest < count2) continue;
      // The first rank decides and the second only breaks ties: orders 7 and 3 give 70003, below
      // 80002 for orders 8 and 2.
      const int v = Order(r1, mainRank) * 10000 + Order(r2, mainRank);
      if (v > beatValue && (!found || v < bestValue)) {
        found = true;
        bestValue = v;
        if (rank1 != nullptr) *rank1 = r1;
        if (rank2 != nullptr) *rank2 = r2;
      }
    }
  }
  return found;
}

// Takes the group out of the histogram as it finds it, so repeated calls walk down to the next
// groups. On -1 nothing has changed.
int CCardGameRules::TakeHighestRank(int* histogram, int length, int count, int* wild) {
  int w = wild != nullptr ? *wild : 0;
  const int r = FindHighestRankWithCount(histogram, length, count, w);
  if (r < 0) return -1;
  if (histogram[r] >= count) {
    histogram[r] -= count;
  } else {
    // Wild cards cover what the rank lacks: for a count of 3 with two cards held and two wilds,
    // the rank drops to 0 and one wild remains.
    w -= count - histogram[r];
    histogram[r] = 0;
  }
  if (wild != nullptr) *wild = w;
  return r;
}

// Moves up to count cards of a rank from source to the first empty places of dest and returns how
// many it moved, which can be fewer than asked. A full dest gives -1 instead, and a suit of -1
// accepts any suit.
int CCardGameRules::TakeCardsOfRank(int* dest, int destLength, int* source, int sourceLength,
                                    int rank, int count, int suit) {
  int room = 0;
  const int pos = FirstEmptyPlace(dest, destLength, &room);
  if (pos < 0) return -1;
  const int want = count < room ? count : room;
  int taken = 0;
  if (source == nullptr || want <= 0) return 0;
  for (int i = 0; i < sourceLength && taken < want; ++i) {
    const int code = source[i];
    // Wild cards are passed over here even when their own rank matches, so natural cards are spent
    // first.
    if (code < 0 || code >= totalCards || IsWildCard(code) || GetCardRank(code) != rank) continue;
    if (suit != -1 && GetCardSuit(code) != suit) continue;
    dest[pos + taken++] = code;
    // Marking the place empty keeps a later take from the same array from using this card again.
    source[i] = -1;
  }
  // The second pass fills what is still short with wild cards; the suit asked for does not bind
  // them.
  for (int i = 0; i < sourceLength && taken < want; ++i) {
    const int code = source[i];
    if (code < 0 || code >= totalCards || !IsWildCard(code)) continue;
    dest[pos + taken++] = code;
    source[i] = -1;
  }
  // Only the cards just added are sorted, so groups placed by earlier calls keep their position in
  // front.
  SortCodes(dest + pos, taken);
  return taken;
}

// ---- Readings and comparisons ----

bool CCardGameRules::CanBeat(const CardCombination& current, const CardCombination& candidate) {
  if ((current.type & candidate.mask) != current.type) return false;
  if (current.type != candidate.type) return true;
  return candidate.value > current.value;
}

bool CCardGameRules::SelectBestReading(CardCombinationList* list) {
  if (list == nullptr) return true;
  const int n = ClampedCount(list);
  if (n < 2) return true;
  int best = 0;
  for (int i = 1; i < n; ++i) {
    // Each reading is held against the best so far, not against the first, and an equal one does
    // not displace it.
    if (Replaces(list->entries[best], list->entries[i])) best = i;
  }
  if (best != 0) {
    CardCombination& head = list->entries[0];
    const CardCombination& win = list->entries[best];
    head.type = win.type;
    head.mask = win.mask;
    head.value = win.value;
    std::memcpy(head.cards, win.cards, sizeof head.cards);
  }
  list->count = 1;
  return true;
}

// Looks for the reading that beats the table and moves it to the front as the only entry. When
// none does, the list stays as it was and the result is false.
bool CCardGameRules::CompareReadings(const CardCombination& table, CardCombinationList* list) {
  if (list == nullptr) return false;
  const int n = ClampedCount(list);
  const CardCombination* ref = &table;
  int winner = -1;
  for (int i = 0; i < n; ++i) {
    if (Replaces(*ref, list->entries[i])) {
      // The winner becomes the new bar. Against a table value of 8, readings of the same type
      // worth 7, 9 and 12 make 9 and then 12 the winner.
      ref = &list->entries[i];
      winner = i;
    }
  }
  if (winner < 0) return false;
  if (winner != 0) list->entries[0] = list->entries[winner];
  list->count = 1;
  return true;
}

// Tries each type whose bit is in typeMask and collects every reading that fits; the same cards
// may fit several. The list is not cleared here, so entries already in it also make the result
// true.
bool CCardGameRules::AnalysePlay(int /*chair*/, const int* cards, int n, CardCombinationList* list,
                                 uint32_t typeMask) {
  if (list == nullptr) return false;
  const int valid = CountValidCards(cards, n);
  if (typeMask & CT_SINGLE) ReadSingle(cards, n, valid, list);
  if (typeMask & CT_PAIR) ReadPair(cards, n, valid, list);
  if (typeMask & CT_TRIPLE) ReadTriple(cards, n, valid, list);
  if (typeMask & CT_TRIPLE_PAIR) ReadTriplePair(cards, n, valid, list);
  if (typeMask & CT_STRAIGHT) ReadStraight(cards, n, valid, list);
  if (typeMask & CT_PAIR_RUN) ReadPairRun(cards, n, valid, list);
  if (typeMask & CT_TRIPLE_RUN) ReadTripleRun(cards, n, valid, list);
  if (typeMask & CT_TRIPLE_RUN_PAIRS) ReadTripleRunPairs(cards, n, valid, list);
  if (typeMask & CT_BOMB) ReadBomb(cards, n, valid, list);
  if (typeMask & CT_SUIT_RUN) ReadSuitRun(cards, n, valid, list);
  if (typeMask & CT_BIG_BOMB) ReadBigBomb(cards, n, valid, list);
  if (typeMask & CT_FOUR_JOKERS) ReadFourJokers(cards, n, valid, list);
  if (typeMask & CT_AS_IS) ReadAsIs(cards, n, valid, list);
  return list->count > 0;
}

// ---- Reading operations ----

bool CCardGameRules::ReadSingle(const int* cards, int n, int valid, CardCombinationList* list) {
  // The readers test the card count before searching, because a finder looks for a combination
  // among the cards and would not object to cards left over.
  if (valid != 1) return false;
  return ReadWith(cards, n, list, [&](const int* h, int w, CardCombination* e) {
    return FindSingle(cards, n, h, kHistogramLength, w, e);
  });
}

bool CCardGameRules::ReadPair(const int* cards, int n, int valid, CardCombinationList* list) {
  if (valid != 2) return false;
  return ReadWith(cards, n, list, [&](const int* h, int w, CardCombination* e) {
    if (!FindPair(cards, n, h, kHistogramLength, w, e)) return false;
    // Keep the highest pair: each call beats the last result, so the values
    // rise and the loop ends.
    while (FindPair(cards, n, h, kHistogramLength, w, e)) {
    }
    // The failing last call has left e at the pair found before it, and that is the one reported.
    return true;
  });
}

bool CCardGameRules::ReadTriple(const int* cards, int n, int valid, CardCombinationList* list) {
  if (valid != 3) return false;
  return ReadWith(cards, n, list, [&](const int* h, int w, CardCombination* e) {
    return FindTriple(cards, n, h, kHistogramLength, w, e);
  });
}

bool CCardGameRules::ReadBomb(const int* cards, int n, int valid, CardCombinationList* list) {
  if (valid < 4) return false;
  return ReadWith(cards, n, list, [&](const int* h, int w, CardCombination* e) {
    // All valid cards must go into the bomb, so their number is passed as its size.
    return FindBomb(cards, n, h, kHistogramLength, w, e, valid);
  });
}

bool CCardGameRules::ReadBigBomb(const int* cards, int n, int valid, CardCombinationList* list) {
  if (valid < 6 || valid > 8) return false;
  return ReadWith(cards, n, list, [&](const int* h, int w, CardCombination* e) {
    return FindBigBomb(cards, n, h, kHistogramLength, w, e, valid);
  });
}

bool CCardGameRules::ReadTriplePair(const int* cards, int n, int valid,
                                    CardCombinationList* list) {
  if (valid != 5) return false;
  return ReadWith(cards, n, list, [&](const int* h, int w, CardCombination* e) {
    return FindTriplePair(cards, n, h, kHistogramLength, w, e);
  });
}

bool CCardGameRules::ReadStraight(const int* cards, int n, int valid, CardCombinationList* list) {
  if (valid != 5) return false;
  return ReadWith(cards, n, list, [&](const int* h, int w, CardCombination* e) {
    return FindStraight(cards, n, h, kHistogramLength, w, e, 5);
  });
}

bool CCardGameRules::ReadPairRun(const int* cards, int n, int valid, CardCombinationList* list) {
  // Two cards a step: four cards ask for a run of 2 pairs, six for a run of 3, and an odd number
  // cannot be split.
  if (valid < 4 || valid % 2 != 0) return false;
  return ReadWith(cards, n, list, [&](const int* h, int w, CardCombination* e) {
    return FindPairRun(cards, n, h, kHistogramLength, w, e, valid / 2);
  });
}

bool CCardGameRules::ReadTripleRun(const int* cards, int n, int valid, CardCombinationList* list) {
  if (valid < 6 || valid % 3 != 0) return false;
  return ReadWith(cards, n, list, [&](const int* h, int w, CardCombination* e) {
    return FindTripleRun(cards, n, h, kHistogramLength, w, e, valid / 3);
  });
}

bool CCardGameRules::ReadTripleRunPairs(const int* cards, int n, int valid,
                                        CardCombinationList* list) {
  // Each step takes five cards, a triple and a pair, so ten cards are the shortest run, with 2
  // steps.
  if (valid < 10 || valid % 5 != 0) return false;
  return ReadWith(cards, n, list, [&](const int* h, int w, CardCombination* e) {
    return FindTripleRunPairs(cards, n, h, kHistogramLength, w, e, valid / 5);
  });
}

bool CCardGameRules::ReadSuitRun(const int* cards, int n, int valid, CardCombinationList* list) {
  if (valid != 5) return false;
  return ReadWith(cards, n, list, [&](const int* h, int w, CardCombination* e) {
    return FindSuitRun(cards, n, h, kHistogramLength, w, e, valid);
  });
}

bool CCardGameRules::ReadFourJokers(const int* cards, int n, int valid,
                                    CardCombinationList* list) {
  if (valid != 4) return false;
  return ReadWith(cards, n, list, [&](const int* h, int w, CardCombination* e) {
    return FindFourJokers(cards, n, h, kHistogramLength, w, e);
  });
}

// Accepts the cards without any search and adds its entry to the list itself. The value is fixed
// at 1, so one such reading never beats another.
bool CCardGameRules::ReadAsIs(const int* cards, int n, int valid, CardCombinationList* list) {
  CardCombination* e = NextReading(list);
  if (e == nullptr) return false;
  // The count may exceed neither the places of the result nor the length of the input.
  int count = valid < kComboCards ? valid : kComboCards;
  if (count > n) count = n < 0 ? 0 : n;
  StartResult(e, CT_AS_IS, kMaskWithFourJokers, 1, count);
  for (int i = 0; i < count; ++i) e->cards[i] = cards[i];
  ++list->count;
  return true;
}
