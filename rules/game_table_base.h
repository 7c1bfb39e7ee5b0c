// The generic model of one game table: chairs, users and onlookers, teams,
// the turn clock, start checks, settlement arithmetic and seat names.  It is
// the root of the rules chain; every operation a derived class may replace is
// virtual and declared in the order of the class's operation table.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "rules/table_utils.h"

// A user at the table, seated or onlooking.  The table owns it once added.
class CTableUser {
 public:
  CTableUser() = default;
  CTableUser(int32_t id, int chair, bool looker = false) : userId(id), chair(chair), isLooker(looker) {}
  virtual ~CTableUser() = default;

  // The yes/no test counted by CountActivePlayers.
  virtual bool IsActive() const { return true; }

  int32_t userId = 0;
  int32_t flags = 0;  // bit 0: takes part in the relief draw
  int32_t chair = -1;
  int32_t isLooker = 0;
  int32_t isAbsent = 0;
  int32_t valueA = 0;  // tested against the table's minimum and maximum
  int32_t silver = 0;
  int32_t valueK = 0;
  int32_t accumulated = 0;
  int32_t boutsAtTable = 0;
  int32_t word11 = 0;
  int32_t word12 = 0;  // words 12 and 13 seed the dealing
  int32_t word13 = 0;
};

using TableUserMap = std::map<int32_t, CTableUser*>;

class CGameTableBase {
 public:
  static constexpr int kMaxChairs = 8;
  static constexpr int kTableInfoWords = 61;
  static constexpr int kStartValueCount = 18;
  static constexpr int kStartParamCount = 14;
  static constexpr int kSnapshotWords = 18;
  static constexpr int kPeerNameBytes = 52;
  static constexpr int kPeerRecordBytes = 32;
  static constexpr int kTableStateBaseSize = 88;

  // StartGame's result codes.
  static constexpr int kStartOk = 1;
  static constexpr int kStartNotEnoughPlayers = -10010;
  static constexpr int kStartSilverTooLow = -10001;
  static constexpr int kStartValueATooLow = -10100;
  static constexpr int kStartValueATooHigh = -10200;
  static constexpr int kStartUserBoutsExceeded = -10300;
  static constexpr int kStartTableBoutsExceeded = -10400;

  // Status bits.
  static constexpr int kStatusRunning = 1;
  static constexpr int kStatus2 = 2;
  static constexpr int kStatusHideDeck = 16;
  static constexpr int kStatusPlayPhase = 0x100;
  static constexpr int kStatus1000 = 0x1000;
  static constexpr int kStatusAnswer = 0x800000;  // a play waits for answers

  // Chair flags.
  static constexpr int kChairFlag1 = 1;
  static constexpr int kChairReady = 2;
  static constexpr int kChairAuto8 = 8;
  static constexpr int kChairFlag16 = 16;
  static constexpr int kChairAuto32 = 32;

  // Options.
  static constexpr int kOptSkipSilverTest = 0x400000;
  static constexpr int kOptAnyChairWantsRule = 0x1000000;
  static constexpr int kOptWinCap = 0x2000000;
  static constexpr int kOptPerLoserCap = 0x4000000;

  // Settlement modes (start value 7).
  static constexpr int kIdleTimeoutMs = 120001;
  static constexpr int kLongIdleMs = 60001;

  struct ReliefTable {
    int chance;           // percent chance that a loss is relieved at all
    int bandChance[4];    // percent chance of each band
    int bandPercent[4];   // percent of the loss given back by each band
  };

  // Construction takes seven values; the seventh is not kept.  Nothing here
  // allocates: rules objects are built on the stack for every hint.
  CGameTableBase(int tableNumber, int roomValue, int levelFactor, int chairCount, int options,
                 int value6, int value7);
  CGameTableBase(const CGameTableBase&) = delete;
  CGameTableBase& operator=(const CGameTableBase&) = delete;

  virtual ~CGameTableBase();
  virtual void SetTableInfo(const int32_t* info);
  virtual void ClearTableInfo();
  virtual bool HasTableInfo() const;
  virtual int NoOp4();
  virtual void Reset(int full);
  virtual void ClearChair(int chair);
  virtual void ResetGame();
  virtual void ResetAll();
  virtual int AddUser(CTableUser* user);
  virtual int RemoveUser(int32_t id, bool deleteUser);
  virtual void RemoveLooker(int32_t id, int chair);
  virtual void RemoveLookerEverywhere(int32_t id, bool deleteUser);
  virtual bool IsPlayer(int32_t id) const;
  virtual bool IsLooker(int32_t id) const;
  virtual bool IsFull() const;
  virtual bool IsEmpty() const;
  virtual bool IsTableReady() const;
  virtual bool IsValidChair(int chair) const;
  virtual int GetUserCount() const;
  virtual CTableUser* GetPlayer(int32_t id) const;
  virtual CTableUser* GetLooker(int32_t id) const;
  virtual void OnGameStart();
  virtual int NoOp23();
  virtual void CreateTableRecord();
  virtual int NoOp25();
  // values: the 18 start values s1..s18.
  virtual int StartGame(int* badChair, const int32_t* values);
  virtual void StartGameAt(const int32_t* record, int size);
  virtual int GetTableStateSize() const;
  virtual int FillTableState(void* record, int size);
  virtual int GetTableRecordSize() const;
  virtual int FillTableRecord(void* out, int size, int chair, int all);
  virtual int GetStartBlockSize() const;
  virtual int FillStartBlock(void* out, int size, int chair, int noCards);
  virtual int GetGameResultSize() const;
  virtual int BuildGameResult(void* result, int size, int bout);
  virtual int ReturnZero();
  virtual int ReturnZeroB();
  virtual bool IsNotPlaying() const;
  virtual int CountTeams() const;
  virtual int CountChairsOfTeam(int team) const;
  virtual int CountChairsNotOfTeam(int team) const;
  virtual int NextChairOfTeam(int chair, int team) const;
  virtual int NextChairNotOfTeam(int chair, int team) const;
  virtual void AssignOwnTeams();
  virtual int NoOp45();
  virtual bool IsSameChair(int a, int b) const;
  virtual void MarkFirstBout();
  virtual int GetFirstBoutFlag() const;
  virtual int GetCurrentChair() const;
  virtual int StartTurn(int chair, int seconds);
  virtual int SetCurrentChair(int chair);
  virtual void StampTurnChange();
  virtual int GetPrevChair(int chair) const;
  virtual int GetNextChair(int chair) const;
  virtual int GiveTurnToLeadChair();
  virtual int GetRandomChair();   // the lead chair at game start
  virtual int GetRandomChairB();  // the lead chair of StartGameAt
  virtual int32_t GetFirstWord(const int32_t* p) const;
  virtual int32_t GetSecondWord(const int32_t* p) const;
  virtual int SetStatusBits(int bits);
  virtual int ClearStatusBits(int bits);
  virtual int AssignStatus(int bits);
  virtual int SetStatus1();
  virtual int SetStatus0();
  virtual int SetStatus1000();
  virtual int ClearStatus1000();
  virtual int CalcScores(int32_t* result, int size, int bout, int32_t* scores);
  virtual bool IsOpponent(int a, int b, int chair) const;
  virtual int NoOp69();
  virtual int NoOp70();
  virtual void SetScoreModeTeams(int flag);
  virtual void SetScoreMode2();
  virtual int GetChairCount() const;
  virtual int GetTableLevel(int x);
  virtual int CalcBaseScore(int factor);
  virtual int GetLevelOfScore(int score, int factor) const;
  virtual void AddLevels(const int32_t* a, const int32_t* b, int32_t* out) const;
  virtual int GetLevelValue(const int32_t* values, int x) const;
  virtual int GetLevelFactor(const int32_t* values, int x) const;

  // Result and settlement operations.  `result` is the game-result record
  // (words as laid out by BuildGameResult); per-chair arrays have 8 entries.
  virtual void FillResultNames(int32_t* result);
  virtual void ApplyBaseScore(int32_t* result);
  virtual int SumOverChairs(const int32_t* values) const;
  virtual int CapLosses(const int32_t* limits, int32_t* wins);
  virtual void ComputeTaxes(int32_t* wins, int32_t* taxes);
  virtual void ComputeTransfers(const int32_t* values, int32_t* rest, int32_t* paid);
  virtual int GetFive() const;
  virtual int ZeroIfPositive(int value) const;
  virtual void FillResultDeposits(int32_t* result);
  virtual void ClearResultDeposits(int32_t* result);
  virtual void FillResultRecords(int32_t* result);
  virtual int GetIdleTimes() const;
  virtual void ScaleScores(int32_t* result);
  virtual void ForwardResult(int32_t* result);
  virtual void FillChairValues(int32_t* result);
  virtual bool IsPlaying() const;
  virtual bool IsInGracePeriod(int chair, int seconds) const;
  virtual bool CheckTurnTimeout();
  virtual int IsOpponentByTeam(int a, int b, int x) const;
  virtual int Negate(int value) const;
  virtual int CapChairLoss(int chair, int points, int32_t* tax);
  virtual int ShareOfTeam(int chair, const int32_t* values) const;
  virtual bool IsChairFree(int a, int b) const;
  virtual void CopyUsersToResult(int32_t* result);
  virtual bool AnyChairWantsRule() const;
  virtual bool NotAllChairsHave4() const;
  virtual bool IsWinCapReached(const int32_t* wins) const;
  virtual bool AnyChairRule400() const;
  virtual bool AnyChairRule80000() const;
  virtual bool AnyChairRule200() const;
  virtual bool IsStatus2() const;
  virtual bool IsLongIdle() const;
  virtual bool AnyChairValueK1() const;
  virtual bool HasUsers() const;
  virtual bool IsTurnTimedOut() const;
  virtual bool IsTableIdle() const;
  virtual bool IsChairAuto(int chair) const;
  virtual bool IsChairFlag16(int chair) const;
  virtual bool IsChairTimedOut(int chair) const;
  virtual int BumpChairCounter(int chair);
  virtual bool AnyChairValueK1b() const;
  virtual bool IsBeforeFirstBout() const;
  virtual int NoOp122();
  virtual void ApplyResultParts(const int32_t* result);
  virtual void BuildResultHead(int32_t* result);
  virtual void AddUserResults(const int32_t* result);
  virtual void ApplyResult(const int32_t* result, int length, int chair, int flag);
  virtual int GetUserValue13(int chair) const;
  virtual bool IsInWaitWindow(int seconds) const;
  virtual void SetChairReady(int chair, bool ready);
  virtual int NoOp130();
  virtual bool IsPaused() const;
  virtual void SetPause(bool on, int seconds);
  virtual int GetPauseSeconds() const;
  virtual int CountSeatedWithId(int32_t id) const;
  virtual int GetPauseRemaining() const;
  virtual void ClearPause();
  virtual void MarkAbsentChairs();
  virtual void ReturnNothing();
  virtual void OnUserLeft(int32_t id);
  virtual int BuildLeaveRecord(int chair, int32_t* out) const;
  virtual void AddToUser(int chair, int amount);
  virtual void BuildResultHeadB(int32_t* result);
  virtual void FillResultUsers(int32_t* result);
  virtual int MarkEmptyChairs() const;
  virtual bool IsLossCovered(int chair, int loss) const;
  virtual int ClampLoss(int chair, int loss) const;
  virtual void TransferByMode(int32_t* wins, int32_t* paid);
  virtual int ZeroIfPositiveB(int value) const;
  virtual bool AnyChairValueK64() const;
  virtual bool AnyChairValueK2() const;
  virtual bool AnyChairValueK1000() const;
  virtual int NoOp152();
  virtual void TakeUserSnapshot(int mode);  // copies every seated user's fields
  virtual int NoOp154();
  virtual void RollReliefAll(int32_t* amounts);
  virtual int RollRelief(int amount);
  virtual const ReliefTable& GetReliefTable() const;
  virtual int GetReliefPaid(int chair) const;
  virtual int GetKickTime() const;
  virtual void NotifyOthers(int chair);
  virtual bool MakePeerEntry(int chair, int other, const int32_t* values);
  virtual const int32_t* GetPeerEntry(int chair, int other);
  virtual void StorePeerRecords(const int32_t* result);
  virtual void StorePeerNames(int chair, const char* name);
  virtual const char* GetSeatName(int chair) const;
  virtual int GetLockedValue() const;
  virtual int CountActivePlayers() const;

  void SetLockedValue(int value);
  std::string GetTableIniPath() const;
  // Copies the 36-byte name record stored under the id; false when absent.
  bool LookupName(const NameRecordMap& map, int32_t id, char* out) const;

  // Member access for the derived rules classes, the views and tests.
  int chairCountValue() const { return chairCount; }

 protected:
  bool ChairInRange(int chair) const { return chair >= 0 && chair < chairCount; }
  // Saturates a 64-bit money amount to the 32 bits it is handed on as.
  static int32_t Saturate32(int64_t v);
  uint32_t Now() const;
  bool AnyChairValueKHas(int bits) const;
  bool AnyChairRuleHas(int bits) const;
  CTableUser* SeatedUser(int chair) const { return ChairInRange(chair) ? seat[chair] : nullptr; }
  bool IsCountedUser(int chair) const;  // seated and not absent
  void ClearPerGame();

 public:
  // Members, in the order of the table description.
  int tableNumber;
  int32_t tableInfo[kTableInfoWords];
  mutable std::recursive_mutex usersLock;
  int roomValue;
  int levelFactor;
  int chairCount;
  int options;
  int ctorValue6;
  TableUserMap users;
  TableUserMap lookers[kMaxChairs];
  CTableUser* seat[kMaxChairs];
  int chairValueA[kMaxChairs];
  int chairRuleFlags[kMaxChairs];
  int chairValueK[kMaxChairs];
  int allHave2;
  int allHave4;
  int allHave4000;
  int startFlags[4];
  int startParams[kStartParamCount];  // s1..s10, s12, s13, s17, s18
  int reliefPaid[kMaxChairs];
  int firstBoutFlag;
  int boutCount;
  int leadChair;
  int teamOfChair[kMaxChairs];
  int startWord2;
  uint32_t chairTicks[kMaxChairs];
  char gameId[32];
  int statusBits;
  uint32_t idleSince;
  int currentChair;
  uint32_t turnChangeTick;
  uint32_t turnStartTick;
  uint32_t gameStartTick;
  int usedTime[kMaxChairs];
  uint32_t chairTurnTick[kMaxChairs];
  int chairCounter[kMaxChairs];
  int chairFlags[kMaxChairs];
  int chairMatrix[kMaxChairs][kMaxChairs];
  int tableLevel;
  int baseScore;
  int scoreMode;
  int turnTime;
  uint32_t tableStartTick;
  uint32_t pauseTick;
  int pauseSeconds;
  int lastRound[5];
  int absentCount[kMaxChairs];
  int32_t snapshot[kMaxChairs][kSnapshotWords];
  const int32_t* resultBuffer;
  int resultLength;
  int resultChair;
  int resultFlag;
  std::unique_ptr<char[]> peerNames;      // 52 bytes a chair, made on first use
  std::unique_ptr<int32_t[]> peerRecords;  // 32 bytes an ordered pair of chairs
  int peerNamesSize;
  int peerRecordsSize;
  mutable std::recursive_mutex stateLock;
  int lockedValue;
};
