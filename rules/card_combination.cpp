/*
 * Clears combination records, counts card codes by rank and sorts them, working directly on the
 * caller's memory without allocating.
 */
#include "rules/card_combination.h"

#include <cstring>

#include "rules/card_codes.h"


int RankHistogram::Sum() const {
  int sum = 0;
  for (int c : counts) sum += c;
  return sum;
}

// A zeroed card place reads as code 0, a real card, so the places must be set to -1 before cards
// are taken into the record.
void ClearCombination(CardCombination* combo) { std::memset(combo, 0, sizeof *combo); }

void ClearComboCards(CardCombination* combo) {
  for (int& c : combo->cards) c = -1;
}

void ClearCombinationList(CardCombinationList* list) { std::memset(list, 0, sizeof *list); }

void ClearHistogram(RankHistogram* histogram) { std::memset(histogram, 0, sizeof *histogram); }

int CountCardsByRank(const int* cards, int n, int* histogram, int extra) {
  int counted = 0;
  for (int i = 0; i < n && cards[i] >= 0; ++i) {
    const int rank = GetCardRank(cards[i], extra);
    if (rank < 0 || rank >= kHistogramLength) continue;  // a foreign rank function
    ++histogram[rank];
    // Codes skipped for their rank are left out, so the result can be lower than the number of
    // places read.
    ++counted;
  }
  return counted;
}

void SortCodes(int* codes, int n) {
  // Insertion sort: at most 64 codes, and the searches must not allocate.
  for (int i = 1; i < n; ++i) {
    const int v = codes[i];
    int j = i;
    for (; j > 0 && codes[j - 1] > v; --j) codes[j] = codes[j - 1];
    codes[j] = v;
  }
}

int CountUsedPlaces(const int* cards, int n) {
  int used = 0;
  while (used < n && cards[used] >= 0) ++used;
  return used;
}

