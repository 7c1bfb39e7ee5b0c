// This game's rules object: the last layer of the rules chain.  Every play is
// a number of cards of one rank, the twos and both jokers standing in as wild
// cards; the finders of the further combination types serve the hints.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rules/card_game_rules.h"
#include "rules/exchange_record.h"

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

  void Reset(int full) override;
  void ResetGame() override;
  void CreateTableRecord() override;
  int FillTableState(void* record, int size) override;
  int GetTableRecordSize() const override;
  int FillTableRecord(void* out, int size, int chair, int all) override;
  int GetStartBlockSize() const override;
  int FillStartBlock(void* out, int size, int chair, int noCards) override;
  int GetGameResultSize() const override;
  int CalcBaseScore(int factor) override;
  void ApplyBaseScore(int32_t* result) override;

  // The table record, made on first use.  GetChairRecord gives null for a
  // chair outside the table.
  TableRecord* GetTableRecord();
  TableStateArea* GetStateArea();
  TableChairEntry* GetChairRecord(int chair);

  // Card entries of the table record.
  void FillStartBlockHead(void* buffer, int size) override;
  int DealOneCard(int chair) override;
  int MoveCard(int code, int from, int to) override;
  int SetCardState(int code, int chair, int state) override;
  void MarkChairCardsPlayed(int chair) override;
  void MarkTableCardsPlayed() override;
  int GetHighestPlainCard(int chair) override;
  CardEntry* FindCardEntry(int code) override;
  int GetChairCards(int chair, int* out) override;
  bool ChairHoldsCards(int chair, const int* cards, int n) override;
  bool CheckDeck();
  // The normal deal: 36 rounds from the first chair on; with three cards
  // left over they are set aside.
  void DealRound();

  // Plays, passes and the declaration round.
  bool CanPass(const PassRecord& pass) override;
  bool CheckPlay(const PlayRecord& play) override;
  int RecordPlay(const PlayRecord& play) override;
  int EndChairTurn(int chair) override;
  void CountBomb(const PlayRecord& play) override;
  bool Declare(const DeclareRecord& request, int* done) override;
  bool FinishDeclaration() override;
  void ClearPendingFlag();

  // The server rules ini: one section a setting, keyed by the table number.
  std::string GetServerIniPath() const;
  int GetKickOffTimeEnter() const;
  int GetKickOffTimeStart() const;
  int GetOperateTimeSetting() const;
  int GetMakeBombSetting() const;
  int GetBaseScoreSetting() const;
  int GetLeastBoutSetting() const;

  static constexpr int kTableChairs = 6;
  static constexpr int kHandAnalysisA = 29;
  static constexpr int kDefaultOperateTime = 20;

  // ---- Turn, bout and settlement overrides of the table model ----

  bool IsNotPlaying() const override;
  int GiveTurnToLeadChair() override;
  int GetRandomChair() override;  // a random chair in every bout
  int SetStatus1() override;      // 0x10001
  void FillResultDeposits(int32_t* result) override;
  void ClearResultDeposits(int32_t* result) override;
  bool IsPlaying() const override;
  using CGameTableBase::CheckTurnTimeout;
  // The chair when it has the turn or is still within its least bouts;
  // otherwise the current chair once `seconds` have run out since the last
  // turn change.
  int CheckTurnTimeout(int chair, int seconds);
  // Amounts are multiplied by 2^bombs x bid (bid >= 1) in 64 bits first.
  int IsOpponentByTeam(int a, int b, int x) const override;
  int CapChairLoss(int chair, int points, int32_t* tax) override;
  bool IsTurnTimedOut() const override;
  bool IsGameMessageId(int id) override;

  int GetFirstChair();
  // Chairs 0..5 only; teams by parity.
  bool IsSameTeam(int a, int b) const;
  int GetOppositeChair(int chair) const;
  bool HasRuleFlag32() const { return (chairRuleFlags[0] & 32) != 0; }
  // Finished (either way) or holding the double mark.
  bool IsChairOut(int chair) const;
  bool AnyChairFinishedFirst() const;
  int CountOpenChairs() const;
  // The end of a round: the table is cleared and the round states too (the
  // pass count-downs are kept).
  void ResetRound();
  void ResetFinishRecords();
  // The game is over once a team is out, or places 1-3 (or 1, 2 and a
  // doubled 4) went to one team, or five chairs are out.
  bool IsGameOver() const;
  // A level play: tens x5, jacks x4, queens x3, kings x2, aces x2, any twos,
  // or anything with a joker.
  bool IsStrongPlay(CardCombination combo) const;
  bool IsStrongPlainPlay(CardCombination combo) const;
  // Settlement multiplier 2^bombs x bid applied to an amount, saturated.
  int MultiplyStake(int amount) const;

  // ---- Dealing, turns and scoring ----

  void OnGameStart() override;
  // Whether this game is a bomb deal; fills bombPlan when it is.
  bool PlanBombs(int percent);
  void DealWithBombs();
  int OnPlay(PlayRecord& play) override;
  int OnPass(PassRecord& pass) override;
  // The turn after an accepted play moves on from the acting chair; also
  // what follows when the chairs offered an answer let it go.
  void PassTurnAfterPlay(PlayRecord& play);
  // The chairs offered an answer to a level play of `chair`, in the order
  // they are tested; the chair across the table is never among them.
  void GetAnswerChairs(int chair, int out[4]);
  int CalcScores(int32_t* result, int size, int bout, int32_t* scores) override;
  void ScaleScores(int32_t* result) override;
  int BuildGameResult(void* result, int size, int bout) override;

  // ---- Exchange records after a game ----

  void BuildExchangeRecords();
  void BuildExchangeRecord(int chair);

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

  // ---- Answer test of a level play ----

  // May the chair answer the table play?  Changes nothing itself, apart
  // from what CheckEarlyEnd marks.
  bool CanAnswerPlay(CardCombination table, int chair);
  // Answers the play's small and big jokers with the hand's big jokers, then
  // tests the rest; works on its own copy of the histogram.
  bool AnswerJokers(int naturalRanks, RankHistogram histogram, const CardCombination& table,
                    int smallJokers, int bigJokers);
  bool CanAnswerRest(int naturalRanks, const RankHistogram& histogram,
                     const CardCombination& table, int remaining);
  int FindAnswerRank(const int* histogram, int most, int least, int beatValue);

  // Turn-layer tests the answer test reads.
  bool HasRuleFlag16() const { return (chairRuleFlags[0] & 16) != 0; }
  // Ends the game early once two or more chairs are out: marks every chair
  // and the table record's decided word.
  bool CheckEarlyEnd();

  // ---- Members ----
  std::unique_ptr<TableRecord> tableRecord;
  int firstChair = 0;
  int secondChairValue = 0;
  int32_t scoreHistory[kMaxChairs][kScoreHistoryBouts]{};
  int32_t scoreTotals[kMaxChairs]{};
  int32_t bombPlan[16][2]{};
  int32_t setAsidePositions[3]{};
  int operateTime = 0;
  int leastBout = 0;
  int resultFlag = 0;
  int pendingChair = 0;
  int recordCounter = 0;    // state word 1807
  int stateExtraValue = 0;  // table-state word 272
  int32_t winStreak[kTableChairs]{};
  int32_t bonusTotals[kTableChairs]{};
  int32_t transferTotals[kTableChairs]{};
  int32_t linkTotals[kTableChairs]{};
  int32_t bonusKind[kTableChairs]{};
  int32_t bonusFlag[kTableChairs]{};
  int bottomByThrees = 0;
  int bottomOther = 0;
  int lastPlayChair = 0;
  RoundRecord round[kTableChairs]{};
  FinishRecord finishRecord[kTableChairs]{};
  OutRecord outRecord[kTableChairs]{};
  LinkRecord linkRecord[kTableChairs]{};
  int32_t doubleMark[kTableChairs]{};
  int32_t earlyEndMarks[kTableChairs]{};
  int earlyEndFlag = 0;
  int32_t privateValue[kTableChairs]{};  // shown only in the chair's own copy
  int32_t handAnalysisA[kTableChairs][kHandAnalysisA]{};
  int32_t handAnalysisB[kTableChairs][kHandAnalysisWords]{};
  int32_t handAnalysisCount[kTableChairs]{};
  int32_t secondChairValues[4]{};
  int32_t chairValuesBeforeFirstBout[kTableChairs]{};
  int32_t gameValues[2]{};
  int32_t gameWords[23]{};
  int32_t chairValue = 0;
  int bombPercent = 0;  // the "makebomb" setting of this game
  ExchangeRecord exchangeRecords[kTableChairs]{};
  int32_t exchangeCycle[kTableChairs]{};
  int teamExchangeCycle = 0;
  int placeChair6 = -1;
  int placeChair5 = -1;
  int placeChair1 = -1;
  int placeChair2 = -1;
  // Entry index of each code, checked against the entry on every use.
  int16_t entryOfCode[216]{};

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
  // Finishing places and the turn walks of the flow.
  bool HoldsCards(int chair) { return GetChairCardCount(chair) > 0; }
  bool IsDecided();
  void FinishFromTop(int chair);
  void FinishFromBottom(int chair, bool byThrees);
  void FinishTheRest();
  int ChairEntrySeconds(int chair);
  // Gives the turn to the chair and moves its table cards to the played ones.
  void VisitChair(int chair);
  // From `from` on in turn order, the first chair holding cards (from itself
  // included when `self`); -1 when none.
  int NextChairWithCards(int from, bool self);
  // Ends the round and gives the lead to `leader`, or on to the next chair
  // holding cards.
  int EndRoundAndLead(int leader);
  bool AnswerStep(PlayRecord& play);
  // The last chair in chair order holding the place (out chairs only / any).
  int ChairOfPlace(int place) const;
  int ChairOfPlaceAny(int place) const;
  // The per-game part of a reset.
  void ClearGameState();
  // Whole seconds of the running turn.
  int TurnSecondsUsed() const;
  int HeldCardCount(int chair);
  int ReadRulesIni(const char* section, int def) const;
  // Finishes a multi-part finder: takes each (rank, count) part in order from
  // a copy of the cards into the result; false when a part came up short.
  struct Part {
    int rank;
    int count;
  };
  bool TakeParts(CardCombination* result, const int* cards, int n, const Part* parts,
                 int partCount);
  // A run of `runLength` triples with as many extras beside it: pairs
  // (CT_TRIPLE_RUN_PAIRS) or singles (CT_TRIPLES_SINGLES), the extras chosen
  // for the smallest value that beats the table's.
  bool FindTripleRunWithExtras(const int* cards, int n, const int* histogram, int length,
                               int wild, CardCombination* combo, int runLength, uint32_t type);
};
