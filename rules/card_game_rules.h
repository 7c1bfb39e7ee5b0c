// The framework's card-game layer of the rules chain: card parameters, the
// per-chair rank histograms, the declaration round, the play and pass checks
// and the combination searches.  This game's rules table derives from it and
// replaces some searches; the searches reach each other only through virtual
// calls, so the replacements take effect inside the framework's finders.
#pragma once

#include <cstdint>

#include "rules/card_codes.h"
#include "rules/card_combination.h"
#include "rules/card_rules_records.h"
#include "rules/game_table_base.h"
#include "rules/table_record.h"

class CCardGameRules : public CGameTableBase {
 public:
  static constexpr int kMaxDeclarations = 32;
  static constexpr int kDeclarationWords = 7;
  static constexpr int kSetAsidePlaces = 32;
  // The most card places a search copies; longer arrays are read up to it.
  static constexpr int kMaxSearchCards = 256;

  // Option word bits of this layer.
  static constexpr int kOptCountWildApart = 0x1;
  static constexpr int kOptDeclareAll = 0x100000;
  static constexpr int kOptLowBid = 0x200000;

  // Values 1-7 go to the table model; 11-18 are accepted and not used; the
  // six card functions are written into the process-wide table.
  CCardGameRules(int tableNumber, int roomValue, int levelFactor, int chairCount, int options,
                 int value6, int value7, int totalCards, int deckCount, int maxHandCards,
                 int unused11, int unused12, int unused13, int unused14, const int* unusedTable,
                 int unused16, int unused17, int unused18, int maxBid, int minBid, int defaultBid,
                 CardCodeFunc rankOfCode, CardCodeFunc suitOfCode,
                 CardCodeFunc faceOfCode, CardCodeFunc scoreOfCode,
                 CardOrderFunc orderOfCode, CardOrderFunc orderOfRank);
  ~CCardGameRules() override;

  // ---- Table, turn, play-check and declaration operations ----
  // (the framework card rules class; kept together here, in slot order)

  virtual void SetMainRank(int rank);
  virtual int GetMainRank();
  virtual int CountValidCards(const int* cards, int n);
  virtual int GetChairCardCount(int chair);

  // Table model operations this layer replaces.
  void Reset(int full) override;
  int GetTableStateSize() const override;  // 1096
  int FillTableRecord(void* out, int size, int chair, int all) override;
  int FillStartBlock(void* out, int size, int chair, int noCards) override;
  int GetGameResultSize() const override;  // 456
  int GetRandomChair() override;   // random in the first bout, then the lead chair
  int GetRandomChairB() override;  // the lead chair
  int SetStatus1() override;       // 0x101
  int SetStatus0() override;

  virtual bool IsGameMessageId(int id);
  virtual void FillStartBlockHead(void* buffer, int size);
  virtual int DealOneCard(int chair);
  virtual int MoveCard(int code, int from, int to);
  virtual void Stub172();
  virtual int Stub173();
  virtual int SetCardState(int code, int chair, int state);
  virtual void MarkChairCardsPlayed(int chair);
  virtual void MarkTableCardsPlayed();
  virtual int GetHighestPlainCard(int chair);
  virtual CardEntry* FindCardEntry(int code);
  virtual int GetChairCards(int chair, int* out);
  virtual bool ChairHoldsCards(int chair, const int* cards, int n);
  virtual bool CanPass(const PassRecord& pass);
  virtual bool CheckPlay(const PlayRecord& play);
  virtual int RecordPlay(const PlayRecord& play);
  virtual int EndChairTurn(int chair);
  virtual void CountBomb(const PlayRecord& play);
  virtual void Stub186();
  virtual int SetStatus257();
  virtual int OnPlay(PlayRecord& play);
  virtual int OnPass(PassRecord& pass);
  virtual int GetChairTwoBefore(int chair);
  // The declaration round: records one declaration and says whether the
  // round is over (done: 1 decided, 2 every chair passed in this game).
  virtual bool Declare(const DeclareRecord& request, int* done);
  virtual bool FinishDeclaration();
  virtual int NoOp197();

  // ---- Combination searches, in slot order ----

  // Counts the valid codes into the histogram (cleared first) and the wild
  // count; returns the number of valid codes.
  virtual int CountRanks(const int* cards, int n, int* histogram, int length, int* wild);
  virtual bool IsWildCard(int code);
  virtual bool IsSpecialRank(int rank);
  virtual int SumSpecialRanks(const int* histogram, int length, int excludedRank);
  virtual int FindHighestRankWithCount(const int* histogram, int length, int count, int wild);
  virtual int FindRankWithCount(const int* histogram, int length, int count, int wild,
                                int beatValue);
  virtual bool FindRankPair(const int* histogram, int length, int count1, int count2, int wild,
                            int beatValue, int* rank1, int* rank2);
  virtual int TakeHighestRank(int* histogram, int length, int count, int* wild);
  virtual bool AnalysePlay(int chair, const int* cards, int n, CardCombinationList* list,
                           uint32_t typeMask);
  virtual bool CanBeat(const CardCombination& current, const CardCombination& candidate);
  virtual bool SelectBestReading(CardCombinationList* list);
  virtual bool CompareReadings(const CardCombination& table, CardCombinationList* list);
  virtual int FindLowestBeatingRank(const int* histogram, int length, int beatValue);
  // Appends up to `count` cards of the rank behind the destination's first
  // empty place and marks them taken (-1) in the source; returns the number
  // appended, or -1 when the destination has no free place.
  virtual int TakeCardsOfRank(int* dest, int destLength, int* source, int sourceLength, int rank,
                              int count, int suit);

  // Reading operations (cards, n, valid count, list) and finders (cards, n,
  // histogram, length, wild, in/out combination[, size]).
  virtual bool ReadSingle(const int* cards, int n, int valid, CardCombinationList* list);
  virtual bool FindSingle(const int* cards, int n, const int* histogram, int length, int wild,
                          CardCombination* combo);
  virtual bool ReadPair(const int* cards, int n, int valid, CardCombinationList* list);
  virtual bool FindPair(const int* cards, int n, const int* histogram, int length, int wild,
                        CardCombination* combo);
  virtual bool ReadTriple(const int* cards, int n, int valid, CardCombinationList* list);
  virtual bool FindTriple(const int* cards, int n, const int* histogram, int length, int wild,
                          CardCombination* combo);
  virtual bool ReadBomb(const int* cards, int n, int valid, CardCombinationList* list);
  virtual bool FindBomb(const int* cards, int n, const int* histogram, int length, int wild,
                        CardCombination* combo, int size);
  virtual bool ReadBigBomb(const int* cards, int n, int valid, CardCombinationList* list);
  virtual bool FindBigBomb(const int* cards, int n, const int* histogram, int length, int wild,
                           CardCombination* combo, int size);
  virtual bool ReadTriplePair(const int* cards, int n, int valid, CardCombinationList* list);
  virtual bool FindTriplePair(const int* cards, int n, const int* histogram, int length,
                              int wild, CardCombination* combo);
  virtual bool ReadStraight(const int* cards, int n, int valid, CardCombinationList* list);
  virtual bool FindStraight(const int* cards, int n, const int* histogram, int length, int wild,
                            CardCombination* combo, int size);
  virtual bool ReadPairRun(const int* cards, int n, int valid, CardCombinationList* list);
  virtual bool FindPairRun(const int* cards, int n, const int* histogram, int length, int wild,
                           CardCombination* combo, int size);
  virtual bool ReadTripleRun(const int* cards, int n, int valid, CardCombinationList* list);
  virtual bool FindTripleRun(const int* cards, int n, const int* histogram, int length, int wild,
                             CardCombination* combo, int size);
  virtual bool ReadTripleRunPairs(const int* cards, int n, int valid, CardCombinationList* list);
  virtual bool FindTripleRunPairs(const int* cards, int n, const int* histogram, int length,
                                  int wild, CardCombination* combo, int size);
  virtual bool ReadSuitRun(const int* cards, int n, int valid, CardCombinationList* list);
  virtual bool FindSuitRun(const int* cards, int n, const int* histogram, int length, int wild,
                           CardCombination* combo, int size);
  virtual bool ReadFourJokers(const int* cards, int n, int valid, CardCombinationList* list);
  virtual bool FindFourJokers(const int* cards, int n, const int* histogram, int length,
                              int wild, CardCombination* combo);
  virtual bool ReadAsIs(const int* cards, int n, int valid, CardCombinationList* list);

  // ---- Members, in declaration order ----
  int totalCards;
  int deckCount;
  int maxHandCards;
  int maxBid;
  int minBid;
  int defaultBid;
  int declarationCount;
  int32_t declarations[kMaxDeclarations][kDeclarationWords];
  int bid;
  RankHistogram chairHistograms[kMaxChairs];
  int32_t setAsideCards[kSetAsidePlaces];

 protected:
  // A finder given no cards or no histogram finds nothing.
  static bool NoHand(int n, int length) { return n < 1 || length < 1; }
  // Order of a rank at the given main rank, through the installed function.
  static int Order(int rank, int mainRank) { return GetRankOrder(rank, mainRank, 0); }
  // The histogram length the searches honour: at most the 16 ranks.
  static int RankSpan(int length) {
    return length < 0 ? 0 : (length > kHistogramLength ? kHistogramLength : length);
  }
  // Opens the next entry of a list for a reading; null when it is full.
  static CardCombination* NextReading(CardCombinationList* list);
  // Reads a played set with one finder: the shared frame of every reading
  // operation (the list's next entry, cleared, is the combination to beat).
  // `find(histogram, wild, entry)` says whether the entry holds a reading.
  template <typename Find>
  bool ReadWith(const int* cards, int n, CardCombinationList* list, Find&& find) {
    if (n < 1 || list == nullptr || list->count < 0 || list->count >= kMaxReadings) return false;
    CardCombination* entry = &list->entries[list->count];
    ClearCombination(entry);
    RankHistogram h;
    int wild = 0;
    CountRanks(cards, n, h.counts, kHistogramLength, &wild);
    if (!find(h.counts, wild, entry)) return false;
    ++list->count;
    return true;
  }
  // Writes a finder's result fields and empties the card places.
  static void StartResult(CardCombination* combo, uint32_t type, uint32_t mask, int value,
                          int count);
  // Copies up to kMaxSearchCards codes into a search's work array; returns
  // how many were copied.
  static int CopyCards(int* work, const int* cards, int n);
  // Takes `count` cards of a rank from the work copy into the result; false
  // when fewer were there.
  bool TakeInto(CardCombination* combo, int* work, int n, int rank, int count, int suit = -1);
  // The first empty place of a destination; `room` is the number of empty
  // places from there on.  -1 when the destination has no empty place.
  static int FirstEmptyPlace(const int* dest, int destLength, int* room) {
    if (dest == nullptr || destLength < 1) return -1;
    int pos = 0;
    while (pos < destLength && dest[pos] >= 0) ++pos;
    if (pos == destLength) return -1;
    int n = 0;
    while (pos + n < destLength && dest[pos + n] < 0) ++n;
    *room = n;
    return pos;
  }
  // Writes a declaration into the next place of the list (the caller has
  // checked there is one).
  void AppendDeclaration(const DeclareRecord& request);
  // Gives the bid and the lead to the best declaration of the first
  // chairCount places (the lowest with lowBid, else the highest; at equal
  // values the later one); true when every chair passed.
  bool AwardBestDeclaration(bool lowBid);
  // The pair and triple finders: `count` cards of the rank FindRankWithCount
  // picks to beat the combination's value, recorded as `type`.
  bool FindSameRank(const int* cards, int n, const int* histogram, int length, int wild,
                    CardCombination* combo, int count, uint32_t type);
  // Beat value of a finder that honours only its own type.
  static int OwnBeat(const CardCombination& combo, uint32_t type) {
    return combo.type == type ? combo.value : 0;
  }
};
