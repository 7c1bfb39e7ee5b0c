// This game's rules object: the last layer of the rules chain.  Every play is
// a number of cards of one rank, the twos and both jokers standing in as wild
// cards; the finders of the further combination types serve the hints.
#pragma once

#include <cstdint>

#include "rules/card_game_rules.h"

class CCardRulesTable : public CCardGameRules {
 public:
  // Built with this game's fixed construction values.
  CCardRulesTable();
  ~CCardRulesTable() override;

  // ---- Table record, card entries, flow and settlement ----
  // (this game's rules table; kept together here)

  void SetMainRank(int rank) override;
  int GetMainRank() override;
  int GetChairCardCount(int chair) override;

  // ---- Play analysis ----

  // Every valid card is counted at its rank; the wild ones also in wild
  // (set to 0 when every card is wild).
  int CountRanks(const int* cards, int n, int* histogram, int length, int* wild) override;
  // Twos and both jokers, whatever the main rank.
  bool IsWildCard(int code) override;
  // The framework's rank finder is this game's FindPlayRank.
  int FindRankWithCount(const int* histogram, int length, int count, int wild,
                        int beatValue) override;
  virtual int FindPlayRank(const int* histogram, int length, int count, int wild, int beatValue);
  bool AnalysePlay(int chair, const int* cards, int n, CardCombinationList* list,
                   uint32_t typeMask) override;
  bool ReadRankPlay(const int* cards, int n, int count, CardCombinationList* list);
  bool FindRankCombination(const int* cards, int n, int count, const int* histogram, int length,
                           int wild, CardCombination* combo);
  // Modes: 0 a rank holding exactly `count` natural cards, 2 more, 1 fewer
  // (then the wild ranks alone).
  int FindHintRank(const int* histogram, int length, int count, int wild, int beatValue,
                   int mode);
  bool FindHintCombination(const int* cards, int n, int count, const int* histogram, int length,
                           int wild, CardCombination* combo, int mode);
  int TakeCardsOfRank(int* dest, int destLength, int* source, int sourceLength, int rank,
                      int count, int suit) override;
  bool CompareReadings(const CardCombination& table, CardCombinationList* list) override;
  bool CanBeat(const CardCombination& current, const CardCombination& candidate) override;
  int CountSmallJokers(const int* cards, int n);
  int CountBigJokers(const int* cards, int n);

  // ---- This game's finders and their readings ----

  bool FindBomb(const int* cards, int n, const int* histogram, int length, int wild,
                CardCombination* combo, int size) override;
  bool ReadStraight(const int* cards, int n, int valid, CardCombinationList* list) override;
  bool FindStraight(const int* cards, int n, const int* histogram, int length, int wild,
                    CardCombination* combo, int size) override;
  bool ReadPairRun(const int* cards, int n, int valid, CardCombinationList* list) override;
  bool FindPairRun(const int* cards, int n, const int* histogram, int length, int wild,
                   CardCombination* combo, int size) override;
  bool ReadTripleRunPairs(const int* cards, int n, int valid, CardCombinationList* list) override;
  bool FindTripleRunPairs(const int* cards, int n, const int* histogram, int length, int wild,
                          CardCombination* combo, int size) override;
  virtual bool ReadTripleSingle(const int* cards, int n, int valid, CardCombinationList* list);
  virtual bool FindTripleSingle(const int* cards, int n, const int* histogram, int length,
                                int wild, CardCombination* combo);
  virtual bool ReadTriplesSingles(const int* cards, int n, int valid, CardCombinationList* list);
  virtual bool FindTriplesSingles(const int* cards, int n, const int* histogram, int length,
                                  int wild, CardCombination* combo, int size);
  virtual bool ReadFourTwoSingles(const int* cards, int n, int valid, CardCombinationList* list);
  virtual bool FindFourTwoSingles(const int* cards, int n, const int* histogram, int length,
                                  int wild, CardCombination* combo);
  virtual bool ReadFourTwoPairs(const int* cards, int n, int valid, CardCombinationList* list);
  virtual bool FindFourTwoPairs(const int* cards, int n, const int* histogram, int length,
                                int wild, CardCombination* combo);
  virtual bool ReadJokerPair(const int* cards, int n, int valid, CardCombinationList* list);
  virtual bool FindJokerPair(const int* cards, int n, const int* histogram, int length, int wild,
                             CardCombination* combo);

  // ---- Members ----
  int mainRankStandIn = 1;

 protected:
  static bool IsWildRank(int rank) { return rank == 1 || rank == 14 || rank == 15; }
  // Takes `count` cards of a rank out of a histogram the way TakeCardsOfRank
  // takes them out of a hand: natural cards first, then twos, small and big
  // jokers whose order reaches the rank's.  Filling a natural rank spends
  // `wildBudget` (the searches' wild count), so a hand of wild cards alone
  // fills nothing.  False, with the histogram part-changed, when short.
  bool TakeFromHistogram(RankHistogram& h, int rank, int count, int mainRank, int* wildBudget);
  // Copies the first `length` entries (at most 16) into a full histogram.
  static RankHistogram CopyHistogram(const int* histogram, int length);
  // Finishes a multi-part finder: takes each (rank, count) part in order from
  // a copy of the cards into the result; false when a part came up short.
  struct Part {
    int rank;
    int count;
  };
  bool TakeParts(CardCombination* result, const int* cards, int n, const Part* parts,
                 int partCount);
};
