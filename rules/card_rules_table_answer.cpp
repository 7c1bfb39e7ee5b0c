// The answer test of a level play: may a chair be offered to answer the
// play just made?  It must be free to act, hold enough cards, answer each
// joker of the play with big jokers, lay the rest as a higher rank and keep
// enough jokers for the natural ranks left in its hand.
#include "rules/card_rules_table.h"

bool CCardRulesTable::CheckEarlyEnd() {
  if (earlyEndFlag != 0) return false;
  // A chair holding the double mark counts as out as much as one that has
  // finished.
  int out = 0;
  for (int c = 0; c < kTableChairs; ++c) out += IsChairOut(c);
  if (out < 2) return false;
  for (int32_t& mark : earlyEndMarks) mark = 1;
  GetStateArea()->decided = 1;
  return true;
}

int CCardRulesTable::FindAnswerRank(const int* histogram, int most, int least, int beatValue) {
  const int mainRank = GetMainRank();
  int total = 0;
  for (int r = 0; r < kHistogramLength; ++r) total += histogram[r];
  int best = -1;
  int bestOrder = 0;
  for (int r = 2; r <= 13; ++r) {
    const int have = histogram[r];
    const int order = Order(r, mainRank);
    if (have == 0 || have < least || have > most || order <= beatValue) continue;
    // With the rule flag the lowest order may only be laid when it is all
    // the hand holds.
    if (HasRuleFlag16() && order == 2 && have != total) continue;
    if (best < 0 || order < bestOrder) {
      best = r;
      bestOrder = order;
    }
  }
  return best;
}

bool CCardRulesTable::CanAnswerRest(int naturalRanks, const RankHistogram& h,
                                    const CardCombination& table, int remaining) {
  const int d = naturalRanks;
  const int n = remaining;
  const int v = table.value;
  const int t = h[1];
  const int j = h[kSmallJokerRank] + h[kBigJokerRank];
  const int s = j + 2 - d;
  const bool flag = HasRuleFlag16();
  const int mainRank = GetMainRank();
  auto order = [&](int r) { return Order(r, mainRank); };
  auto natural = [](int r) { return r >= 2 && r <= 13; };
  // The flag's rule for a found rank (D = 1 and, for natural ranks, D = 2).
  auto flagRule = [&](int r) {
    if (r < 0) return false;
    if (r == 1) return (j == 0 && t == n) || (j > 0 && t + j > n);
    if (r == kSmallJokerRank || r == kBigJokerRank) return j > n;
    return (j > 0 && h[r] + j + t >= n) || (j == 0 && h[r] + t == n);
  };

  if (s < 0) return false;
  if (n == 0) {
    if (flag && d == 1 && t > 0 && j == 0) return false;
    return d <= j + 1;
  }
  if (d == 0 || (d == 1 && !flag)) return FindPlayRank(h.counts, 16, n, t + j, v) != -1;
  if (d == 1) {
    if (j == 0 && t == n && order(1) > v) return true;
    if (j > 0 && t + j >= n && order(1) > v) return true;
    if (j >= n && order(kSmallJokerRank) > v && t == 0) return true;
    return flagRule(FindPlayRank(h.counts, 16, n, t + j, v));
  }
  if (d == 2) {
    const int r = FindPlayRank(h.counts, 16, n, t + j, v);
    if (r < 0) return false;
    if (r == 1) return t + j > n && j > 0;
    if (!natural(r)) return j > n;
    if (flag) return flagRule(r);
    if (j == 0) return h[r] + t >= n && h[r] <= n;
    const int least = n - j - t + 1 < 1 ? 1 : n - j - t + 1;
    return FindAnswerRank(h.counts, 16, least, v) != -1;
  }
  // Three or more natural ranks: D - 2 jokers are held back for them.
  const int r = FindPlayRank(h.counts, 16, n, t + s, v);
  if (r < 0) return false;
  if (natural(r) && s > 0) return true;
  if (r == 1) return n <= t ? s > 0 : j > n - t + d - 2;
  if (!natural(r)) return j > n + d - 2;
  if (n > t) return FindAnswerRank(h.counts, n, n - t, v) != -1;
  return h[r] <= n;
}

bool CCardRulesTable::AnswerJokers(int naturalRanks, RankHistogram h, const CardCombination& table,
                                   int smallJokers, int bigJokers) {
  if (smallJokers > 0 && h[kBigJokerRank] > 0) {
    RankHistogram rest = h;
    --rest[kBigJokerRank];
    if (AnswerJokers(naturalRanks, rest, table, smallJokers - 1, bigJokers)) return true;
  }
  if (bigJokers > 0) {
    if (h[kBigJokerRank] < 2) return false;
    RankHistogram rest = h;
    rest[kBigJokerRank] -= 2;
    return AnswerJokers(naturalRanks, rest, table, smallJokers, bigJokers - 1);
  }
  if (smallJokers > 0) return false;
  const int k = table.count < 0 ? 0 : (table.count > kComboCards ? kComboCards : table.count);
  const int jokers = CountSmallJokers(table.cards, k) + CountBigJokers(table.cards, k);
  return CanAnswerRest(naturalRanks, h, table, k - jokers);
}

bool CCardRulesTable::CanAnswerPlay(CardCombination table, int chair) {
  if (chair < 0 || chair >= kTableChairs) return false;
  if (round[chair].state == 1 || earlyEndMarks[chair] != 0) return false;
  TableStateArea* state = GetStateArea();
  const int last = state->lastPlayChair;
  if (last >= 0 && last < kTableChairs && earlyEndMarks[last] != 0) return false;
  if (CheckEarlyEnd()) return false;
  if (finishRecord[chair].finished != 0 || linkRecord[chair].byThrees != 0) return false;
  if (doubleMark[chair] != 0 || (chairFlags[chair] & 8) != 0) return false;

  int hand[kComboCards];
  int held = 0;
  for (const CardEntry& e : state->cards) {
    if (held == kComboCards) break;
    if (e.where == CardEntry::kInHand && e.chair == chair) hand[held++] = e.code;
  }
  for (int i = held; i < kComboCards; ++i) hand[i] = -1;
  const int k = table.count < 0 ? 0 : (table.count > kComboCards ? kComboCards : table.count);
  if (held < k) return false;

  RankHistogram h;
  int wild = 0;
  CountRanks(hand, kComboCards, h.counts, kHistogramLength, &wild);
  int naturalRanks = 0;
  for (int r = 2; r <= 13; ++r) naturalRanks += h[r] > 0;
  const int small = CountSmallJokers(table.cards, k);
  const int big = CountBigJokers(table.cards, k);
  if (small == 0 && big == 0) return CanAnswerRest(naturalRanks, h, table, k);
  return AnswerJokers(naturalRanks, h, table, small, big);
}
