// A rules table in the middle of a game, set up by hand: each chair holds
// the given cards, every other card has been played, and the play phase
// runs with the chosen chair to act.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "rules/card_rules_table.h"
#include "tests/rules/card_hands.h"

namespace test {

using RankCounts = std::vector<std::pair<int, int>>;  // {rank, how many}

class TableSetup {
 public:
  // hands[c]: chair c's cards by rank; codes never repeat across chairs.
  TableSetup(const std::vector<RankCounts>& hands, int toAct) {
    TableStateArea* s = t.GetStateArea();
    bool used[216] = {};
    int copies[16] = {};
    int entry = 0;
    for (int c = 0; c < static_cast<int>(hands.size()); ++c)
      for (auto [rank, count] : hands[c])
        for (int k = 0; k < count; ++k) {
          const int code = CardCode(rank, copies[rank]++);
          used[code] = true;
          s->cards[entry++] = CardEntry{code, rank, GetCardSuit(code), GetCardFace(code),
                                        CardEntry::kInHand, c, 0, 0};
          ++t.chairHistograms[c][rank];
        }
    for (int code = 0; code < 216; ++code)
      if (!used[code])
        s->cards[entry++] = CardEntry{code,  GetCardRank(code),           GetCardSuit(code),
                                      GetCardFace(code), CardEntry::kPlayedEarlier, -1, 0, 0};
    s->dealPosition = 216;
    t.AssignStatus(0x101);
    t.StartTurn(toAct, 20);
  }

  // The chair plays `count` of its cards of `rank`; the play must be legal.
  PlayRecord Play(int chair, int rank, int count) {
    std::vector<int> codes;
    for (const CardEntry& e : t.GetStateArea()->cards)
      if (e.where == CardEntry::kInHand && e.chair == chair && e.rank == rank &&
          static_cast<int>(codes.size()) < count)
        codes.push_back(e.code);
    PlayRecord p;
    std::memset(&p, 0, sizeof p);
    p.chair = chair;
    int cards[kComboCards];
    for (int& c : cards) c = -1;
    for (size_t i = 0; i < codes.size(); ++i) cards[i] = codes[i];
    CardCombinationList list;
    ClearCombinationList(&list);
    EXPECT_TRUE(t.AnalysePlay(chair, cards, kComboCards, &list, 0));
    p.combo = list.entries[0];
    EXPECT_TRUE(t.CheckPlay(p)) << "chair " << chair << " rank " << rank;
    t.OnPlay(p);
    return p;
  }

  PassRecord Pass(int chair, int kind) {
    PassRecord p;
    std::memset(&p, 0, sizeof p);
    p.chair = chair;
    p.kind = kind;
    EXPECT_TRUE(t.CanPass(p)) << "chair " << chair;
    t.OnPass(p);
    return p;
  }

  CCardRulesTable t;
};

}  // namespace test
