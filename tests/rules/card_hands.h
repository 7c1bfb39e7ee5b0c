// Builds card arrays for the combination tests from ranks: the k-th card of
// a rank is suit k % 4 of deck k / 4 (jokers: deck k), so codes never repeat.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "rules/card_codes.h"
#include "rules/card_combination.h"

namespace test {

inline int CardCode(int rank, int copy) {
  if (rank == 14) return copy * 54 + 52;
  if (rank == 15) return copy * 54 + 53;
  return (copy / 4) * 54 + (copy % 4) * 13 + (rank - 1);
}

// {rank, how many} pairs -> codes.
inline std::vector<int> Hand(std::initializer_list<std::pair<int, int>> ranks) {
  std::vector<int> cards;
  for (auto [rank, count] : ranks) {
    for (int k = 0; k < count; ++k) cards.push_back(CardCode(rank, k));
  }
  return cards;
}

// A combination record to beat: type, value and count, no cards.
inline CardCombination Beat(uint32_t type, int value, int count = 0) {
  CardCombination c;
  ClearCombination(&c);
  c.type = type;
  c.value = value;
  c.count = count;
  return c;
}

// A record holding the cards, as this game reads a play (type = mask = count).
inline CardCombination GamePlay(const std::vector<int>& cards, int value) {
  CardCombination c;
  ClearCombination(&c);
  ClearComboCards(&c);
  const int n = static_cast<int>(cards.size());
  c.type = c.mask = static_cast<uint32_t>(n);
  c.count = n;
  c.value = value;
  for (int i = 0; i < n; ++i) c.cards[i] = cards[i];
  return c;
}

// The ranks of a result's used places, for comparing against expectations.
inline std::vector<int> RanksOf(const CardCombination& c) {
  std::vector<int> ranks;
  for (int i = 0; i < c.count && i < kComboCards; ++i) ranks.push_back(GetCardRank(c.cards[i]));
  return ranks;
}

}  // namespace test
