// Users, chairs, teams, the turn clock and the start of a game.  The
// settlement and result operations live in game_table_settlement.cpp.
#include "rules/game_table_base.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "net/net_utils.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/profile.h"

#include "rules/table_utils.h"

namespace {

// Keeps the state common to a table: its users and onlookers, chair flags, teams, status bits, and
// the turn and pause clocks. AddUser seats a user and SetChairReady marks the chair; StartGame
// then picks the players, raises the bout number, tests the limits and runs the start hooks, which
// a game can replace. From there StartTurn and SetCurrentChair move the turn and charge the time
// used to the chair that had it, and the timeout and idle tests measure from the ticks they stamp.
// The table owns its users until they are removed or a full Reset deletes them.
uint32_t Since(uint32_t then) { return plat::ticks_since(then, plat::Clock::tick_ms()); }

}  // namespace

CGameTableBase::CGameTableBase(int tableNumber, int roomValue, int levelFactor, int chairCount,
                               int options, int value6, int /*value7*/)
    : tableNumber(tableNumber),
      tableInfo{},
      roomValue(roomValue),
      levelFactor(levelFactor),
      // A table is never made with a chair count of 0; the per-chair arrays
      // hold eight, so the count is kept within them.
      chairCount(std::clamp(chairCount, 1, kMaxChairs)),
      options(options),
      ctorValue6(value6),
      seat{},
      chairValueA{},
      chairRuleFlags{},
      chairValueK{},
      allHave2(0),
      allHave4(0),
      allHave4000(0),
      startFlags{},
      startParams{},
      reliefPaid{},
      firstBoutFlag(0),
      boutCount(0),
      leadChair(0),
      teamOfChair{},
      startWord2(0),
      chairTicks{},
      gameId{},
      statusBits(0),
      idleSince(Now()),
      currentChair(-1),
      turnChangeTick(0),
      turnStartTick(0),
      gameStartTick(0),
      usedTime{},
      chairTurnTick{},
      chairCounter{},
      chairFlags{},
      chairMatrix{},
      tableLevel(0),
      baseScore(0),
      scoreMode(0),
      turnTime(0),
      tableStartTick(0),
      pauseTick(0),
      pauseSeconds(0),
      lastRound{},
      absentCount{},
      snapshot{},
      resultBuffer(nullptr),
      resultLength(0),
      resultChair(-1),
      resultFlag(0),
      peerNamesSize(0),
      peerRecordsSize(0),
      lockedValue(0) {
  // Sets what the zeroing list above leaves wrong, such as teamOfChair, where "no team" is -1 and
  // not 0.
  CGameTableBase::Reset(1);
}

// Deletes every user still at the table, so a user who must live longer has to be taken out first
// with RemoveUser and deleteUser false.
CGameTableBase::~CGameTableBase() { CGameTableBase::Reset(1); }

uint32_t CGameTableBase::Now() const { return plat::Clock::tick_ms(); }

int32_t CGameTableBase::Saturate32(int64_t v) {
  return SaturateInt(v);
}

// ---------------------------------------------------------------- table info

void CGameTableBase::SetTableInfo(const int32_t* info) {
  if (info == nullptr) return;
  // Copies the full length of tableInfo, so the caller's block must be at least that long.
  std::memcpy(tableInfo, info, sizeof tableInfo);
  // The bout number continues from the table info, so a table taken up in the middle of a series
  // does not count as being before its first bout.
  boutCount = tableInfo[30];
  idleSince = Now();
  // Replaces the whole status word, so a running bit left from before is dropped too.
  AssignStatus(kStatus2);
}

void CGameTableBase::ClearTableInfo() { std::memset(tableInfo, 0, sizeof tableInfo); }
// Word 1 alone decides; a block with 0 there counts as no table info even if other words are set.
bool CGameTableBase::HasTableInfo() const { return tableInfo[1] != 0; }
int CGameTableBase::NoOp4() { return 0; }

// ------------------------------------------------------------------- resets

void CGameTableBase::ClearPerGame() {
  // StartGame does not call this. ResetGame has to run between games, or used time and the other
  // per-game values carry over into the next one.
  allHave2 = allHave4 = allHave4000 = 0;
  std::memset(startFlags, 0, sizeof startFlags);
  std::memset(lastRound, 0, sizeof lastRound);
  std::memset(usedTime, 0, sizeof usedTime);
  std::memset(chairTurnTick, 0, sizeof chairTurnTick);
  std::memset(reliefPaid, 0, sizeof reliefPaid);
  std::memset(gameId, 0, sizeof gameId);
}

// A partial reset (0) ends the turn and clears the per-game data but keeps users, seats, chair
// flags and teams. Even a full one leaves boutCount, statusBits and leadChair alone.
void CGameTableBase::Reset(int full) {
  if (full) {
    // Seats and onlooker maps point to the same objects as users, so deletion goes through this
    // one map and the other pointers are just dropped.
    for (auto& [id, user] : users) delete user;
    users.clear();
    for (auto& m : lookers) m.clear();
    std::fill(std::begin(seat), std::end(seat), nullptr);
    std::memset(chairValueA, 0, sizeof chairValueA);
    std::memset(chairRuleFlags, 0, sizeof chairRuleFlags);
    std::memset(chairValueK, 0, sizeof chairValueK);
    std::memset(chairTicks, 0, sizeof chairTicks);
    std::memset(chairCounter, 0, sizeof chairCounter);
    std::memset(chairFlags, 0, sizeof chairFlags);
    std::memset(chairMatrix, 0, sizeof chairMatrix);
    std::memset(absentCount, 0, sizeof absentCount);
    // 0 is a valid team number, so a chair without a team is marked -1.
    std::fill(std::begin(teamOfChair), std::end(teamOfChair), -1);
    tableStartTick = Now();
    if (peerNames) std::memset(peerNames.get(), 0, size_t(peerNamesSize));
    if (peerRecords) std::memset(peerRecords.get(), 0, size_t(peerRecordsSize));
  }
  currentChair = -1;
  turnStartTick = Now();
  ClearPerGame();
  std::memset(snapshot, 0, sizeof snapshot);
  // The pointer is forgotten, not freed.
  resultBuffer = nullptr;
  resultLength = 0;
  resultChair = -1;
  resultFlag = 0;
  ClearPause();
  std::lock_guard lock(stateLock);
  lockedValue = 0;
}

// Clears everything kept per chair but deletes no user: seat and onlooker entries are only
// pointers, and the objects stay in users until removed there.
void CGameTableBase::ClearChair(int chair) {
  if (!ChairInRange(chair)) return;
  seat[chair] = nullptr;
  lookers[chair].clear();
  chairValueA[chair] = 0;
  chairRuleFlags[chair] = 0;
  chairValueK[chair] = 0;
  reliefPaid[chair] = 0;
  chairTicks[chair] = 0;
  usedTime[chair] = 0;
  chairTurnTick[chair] = 0;
  chairCounter[chair] = 0;
  chairFlags[chair] = 0;
  std::memset(chairMatrix[chair], 0, sizeof chairMatrix[chair]);
  // The matrix is indexed by chair both ways, so the column must go as well as the row, or other
  // chairs would keep their marks against the next user here.
  for (auto& row : chairMatrix) row[chair] = 0;
  absentCount[chair] = 0;
  std::memset(snapshot[chair], 0, sizeof snapshot[chair]);
  teamOfChair[chair] = -1;
}

void CGameTableBase::ResetGame() { ClearPerGame(); }
void CGameTableBase::ResetAll() { Reset(1); }

// ---------------------------------------------------------- users, lookers

int CGameTableBase::AddUser(CTableUser* user) {
  if (user == nullptr || !ChairInRange(user->chair)) return -1;
  std::lock_guard lock(usersLock);
  // A second object under an id already at the table would leave one of
  // the two owned by nobody; the caller keeps a refused user.
  if (users.count(user->userId)) return -1;
  if (user->isLooker) {
    // Onlookers do not take the seat, so a chair can have several, with or without a player in it.
    lookers[user->chair][user->userId] = user;
  } else {
    if (seat[user->chair] != nullptr) return -1;
    seat[user->chair] = user;
    // A newcomer must get ready anew; with an old flag left on the chair, StartGame would count
    // them at once.
    chairFlags[user->chair] &= ~kChairReady;
  }
  users[user->userId] = user;
  // Counts seated users only, so an onlooker at an empty table gives 0, which still means
  // accepted.
  return GetUserCount();
}

// Handles seated users only and returns -1 for an onlooker. With deleteUser false, ownership
// passes back to the caller.
int CGameTableBase::RemoveUser(int32_t id, bool deleteUser) {
  std::lock_guard lock(usersLock);
  auto it = users.find(id);
  if (it == users.end() || it->second->isLooker) return -1;
  CTableUser* user = it->second;
  // Copied now, because the user may be deleted before ClearChair needs the chair.
  const int chair = user->chair;
  if (ChairInRange(chair) && seat[chair] == user) seat[chair] = nullptr;
  users.erase(it);
  if (deleteUser) delete user;
  // Also empties the chair's onlooker map, so those watching this chair lose their place there.
  ClearChair(chair);
  return chair;
}

void CGameTableBase::RemoveLooker(int32_t id, int chair) {
  if (!ChairInRange(chair)) return;
  std::lock_guard lock(usersLock);
  lookers[chair].erase(id);
  auto it = users.find(id);
  // Only an onlooker: a seated user deleted here would leave its seat dangling.
  if (it != users.end() && it->second->isLooker) {
    CTableUser* user = it->second;
    users.erase(it);
    // The onlooker is dropped from every chair before the delete, so no map keeps a dangling
    // pointer even if the chair given was not theirs.
    for (auto& m : lookers) m.erase(id);
    delete user;
  }
}

// Without deleteUser just the per-chair maps change: the object stays in users and the table goes
// on owning it.
void CGameTableBase::RemoveLookerEverywhere(int32_t id, bool deleteUser) {
  std::lock_guard lock(usersLock);
  for (auto& m : lookers) m.erase(id);
  auto it = users.find(id);
  if (deleteUser && it != users.end() && it->second->isLooker) {
    CTableUser* user = it->second;
    users.erase(it);
    delete user;
  }
}

bool CGameTableBase::IsPlayer(int32_t id) const { return GetPlayer(id) != nullptr; }
bool CGameTableBase::IsLooker(int32_t id) const { return GetLooker(id) != nullptr; }
bool CGameTableBase::IsFull() const { return GetUserCount() == chairCount; }
bool CGameTableBase::IsEmpty() const { return GetUserCount() == 0; }
// Looks at the table info alone; whether the players are ready is tested in StartGame.
bool CGameTableBase::IsTableReady() const { return HasTableInfo(); }
bool CGameTableBase::IsValidChair(int chair) const { return ChairInRange(chair); }

// The seated users: onlookers do not fill a table.
int CGameTableBase::GetUserCount() const {
  int n = 0;
  for (int c = 0; c < chairCount; ++c) n += seat[c] != nullptr;
  return n;
}

CTableUser* CGameTableBase::GetPlayer(int32_t id) const {
  std::lock_guard lock(usersLock);
  auto it = users.find(id);
  return it != users.end() && !it->second->isLooker ? it->second : nullptr;
}

CTableUser* CGameTableBase::GetLooker(int32_t id) const {
  std::lock_guard lock(usersLock);
  auto it = users.find(id);
  return it != users.end() && it->second->isLooker ? it->second : nullptr;
}

// A seated user marked absent by MarkAbsentChairs does not count, which exempts them from
// StartGame's limits.
bool CGameTableBase::IsCountedUser(int chair) const {
  const CTableUser* u = SeatedUser(chair);
  return u != nullptr && !u->isAbsent;
}

// Includes onlookers, so a table can have users and still be empty by IsEmpty.
bool CGameTableBase::HasUsers() const { return !users.empty(); }

int CGameTableBase::CountSeatedWithId(int32_t id) const {
  int n = 0;
  for (int c = 0; c < chairCount; ++c) n += seat[c] != nullptr && seat[c]->userId == id;
  return n;
}

// ------------------------------------------------------------- game start

void CGameTableBase::OnGameStart() { leadChair = GetRandomChair(); }
int CGameTableBase::NoOp23() { return 0; }
void CGameTableBase::CreateTableRecord() {}
int CGameTableBase::NoOp25() { return 0; }

// Needs 18 start values. Returns kStartOk or the reason for refusal; badChair gets the chair at
// fault, or -1 when the reason is not one chair's.
int CGameTableBase::StartGame(int* badChair, const int32_t* s) {
  int dummy = -1;
  int& bad = badChair ? *badChair : dummy;
  bad = -1;
  if (s == nullptr) return kStartNotEnoughPlayers;
  // s[0] is start value 1.
  const auto S = [s](int n) { return s[n - 1]; };

  // 1. Who plays.
  int counted[kMaxChairs];
  int countedFlags[kMaxChairs];
  int n = 0;
  // Some chair has the 0x1000 bit and none has bit 2: every seat must then be taken, but its user
  // need not be ready. Otherwise the ready chairs play, and S(16) is the fewest allowed.
  const bool everyChair = AnyChairValueK1000() && !AnyChairValueK2();
  if (everyChair) {
    for (int c = 0; c < chairCount; ++c) {
      if (seat[c] == nullptr) {
        bad = c;
        return kStartNotEnoughPlayers;
      }
      counted[n++] = c;
    }
  } else {
    for (int c = 0; c < chairCount; ++c)
      if (seat[c] != nullptr && (chairFlags[c] & kChairReady)) counted[n++] = c;
    if (n < S(16)) return kStartNotEnoughPlayers;
  }

  // 2-4. The game's parameters.
  ++boutCount;
  gameStartTick = Now();
  tableLevel = GetTableLevel(S(11));
  // Gathers the flags of the counted chairs alone, so an empty or unready chair cannot spoil the
  // "all have" tests below.
  for (int i = 0; i < n; ++i) countedFlags[i] = chairRuleFlags[counted[i]];
  allHave2 = AllHave2(countedFlags, n);
  allHave4 = AllHave4(countedFlags, n);
  allHave4000 = AllHave4000(countedFlags, n);
  // Values 11, 14, 15 and 16 are used here and not kept, so positions shift after the tenth:
  // startParams[10] holds S(12) and startParams[13] holds S(18).
  const int kept[kStartParamCount] = {S(1), S(2), S(3),  S(4),  S(5),  S(6),  S(7),
                                      S(8), S(9), S(10), S(12), S(13), S(17), S(18)};
  std::memcpy(startParams, kept, sizeof startParams);
  ClearPause();
  // Must come before the limits, since IsCountedUser reads the absent marks set here.
  MarkAbsentChairs();

  // 5-8. The users' limits.
  if (allHave4 && !(options & kOptSkipSilverTest)) {
    // The silver test applies only when all counted chairs have flag 4 and the table's options do
    // not skip it.
    baseScore = CalcBaseScore(S(1));
    for (int c = 0; c < chairCount; ++c)
      if (IsCountedUser(c) && seat[c]->silver < S(2)) {
        bad = c;
        return kStartSilverTooLow;
      }
  }
  for (int c = 0; c < chairCount; ++c) {
    if (!IsCountedUser(c)) continue;
    // Both bounds are inclusive; INT_MIN and INT_MAX switch the test off.
    if (seat[c]->valueA < S(12)) {
      bad = c;
      return kStartValueATooLow;
    }
    if (seat[c]->valueA > S(13)) {
      bad = c;
      return kStartValueATooHigh;
    }
  }
  // Every seated user's bout counts, also behind a user who fails the test.
  for (int c = 0; c < chairCount; ++c)
    if (seat[c] != nullptr) ++seat[c]->boutsAtTable;
  // A loop of its own, so that all counts are raised before the first refusal can return. The
  // count includes this game: with S(14) at 5, a user's fifth game passes and the sixth is
  // refused.
  for (int c = 0; c < chairCount; ++c) {
    if (!IsCountedUser(c)) continue;
    if (seat[c]->boutsAtTable > S(14)) {
      bad = c;
      return kStartUserBoutsExceeded;
    }
  }
  if (boutCount > S(15)) return kStartTableBoutsExceeded;

  // 9. Start.
  TakeUserSnapshot(0);
  CreateTableRecord();
  NoOp25();
  // Draws the lead chair, so it must run before GiveTurnToLeadChair uses it.
  OnGameStart();
  NoOp23();
  SetStatus1();
  GiveTurnToLeadChair();
  // Every chair starts as its own team; a game with partners has to set its teams after this.
  AssignOwnTeams();
  MarkFirstBout();
  EnsureUuidString(gameId);
  return kStartOk;
}

void CGameTableBase::StartGameAt(const int32_t* record, int size) {
  leadChair = GetRandomChairB();
  NoOp45();
  GetFirstBoutFlag();
  // The second word lies in bytes 4 to 7, hence the minimum of 8.
  if (record != nullptr && size >= 8) startWord2 = GetSecondWord(record);
  // A partial reset touches neither leadChair nor startWord2, so the values set above survive it.
  Reset(0);
}

// --------------------------------------------------------------- records

int CGameTableBase::GetTableStateSize() const { return kTableStateBaseSize; }

// Clears the caller's whole buffer but fills the base part alone, so a longer record has zeros
// behind it. Returns 0 and writes nothing if the buffer is too short.
int CGameTableBase::FillTableState(void* record, int size) {
  if (record == nullptr || size < kTableStateBaseSize) return 0;
  std::memset(record, 0, size_t(size));
  int32_t w[kTableStateBaseSize / 4] = {};
  w[0] = tableNumber;
  w[1] = roomValue;
  w[2] = chairCount;
  w[3] = tableLevel;
  w[4] = baseScore;
  // Words 5 to 12 are kept for eight chairs; at a table of six, words 11 and 12 stay 0.
  for (int c = 0; c < chairCount; ++c) w[5 + c] = chairFlags[c];
  w[13] = boutCount;
  w[14] = GetKickTime();
  std::memcpy(record, w, sizeof w);
  return 1;
}

int CGameTableBase::GetTableRecordSize() const { return 0; }

int CGameTableBase::FillTableRecord(void* out, int size, int, int) {
  // The buffer is zeroed even though there is no record, so the caller never reads old bytes.
  if (out != nullptr && size > 0) std::memset(out, 0, size_t(size));
  return 0;
}

int CGameTableBase::GetStartBlockSize() const { return 0; }

int CGameTableBase::FillStartBlock(void* out, int size, int, int) {
  if (out != nullptr && size > 0) std::memset(out, 0, size_t(size));
  return 0;
}

int CGameTableBase::GetGameResultSize() const { return 432; }

int CGameTableBase::BuildGameResult(void* result, int size, int) {
  if (result != nullptr && size > 0) std::memset(result, 0, size_t(size));
  return 0;
}

int CGameTableBase::ReturnZero() { return 0; }
int CGameTableBase::ReturnZeroB() { return 0; }
bool CGameTableBase::IsNotPlaying() const { return !(statusBits & kStatusRunning); }

// ------------------------------------------------------------------ teams

int CGameTableBase::CountTeams() const {
  bool seen[kMaxChairs] = {};
  int n = 0;
  for (int c = 0; c < chairCount; ++c) {
    const int t = teamOfChair[c];
    // Counts distinct team numbers: teams 0, 1, 0, 1 give 2. Chairs at -1 add nothing.
    if (t >= 0 && t < kMaxChairs && !seen[t]) {
      seen[t] = true;
      ++n;
    }
  }
  return n;
}

int CGameTableBase::CountChairsOfTeam(int team) const {
  int n = 0;
  for (int c = 0; c < chairCount; ++c) n += teamOfChair[c] == team;
  return n;
}

int CGameTableBase::CountChairsNotOfTeam(int team) const {
  int n = 0;
  // Chairs without a team count too, since -1 differs from any real team.
  for (int c = 0; c < chairCount; ++c) n += teamOfChair[c] != team;
  return n;
}

int CGameTableBase::NextChairOfTeam(int chair, int team) const {
  if (!ChairInRange(chair)) return -1;
  // The search goes down through the chair numbers: from chair 1 of four it tries 0, 3 and 2. The
  // starting chair is not tested, so -1 also comes back when it is the team's only member.
  for (int c = GetPrevChair(chair); c != chair; c = GetPrevChair(c))
    if (teamOfChair[c] == team) return c;
  return -1;
}

int CGameTableBase::NextChairNotOfTeam(int chair, int team) const {
  if (!ChairInRange(chair)) return -1;
  for (int c = GetPrevChair(chair); c != chair; c = GetPrevChair(c))
    if (teamOfChair[c] != team) return c;
  return -1;
}

void CGameTableBase::AssignOwnTeams() {
  for (int c = 0; c < chairCount; ++c) teamOfChair[c] = c;
}

int CGameTableBase::NoOp45() { return 0; }
bool CGameTableBase::IsSameChair(int a, int b) const { return a == b; }

void CGameTableBase::MarkFirstBout() {
  // Once set, the flag stays: neither kind of reset clears it.
  if (boutCount == 1) firstBoutFlag = 1;
}

int CGameTableBase::GetFirstBoutFlag() const { return firstBoutFlag; }

bool CGameTableBase::IsOpponent(int, int, int chair) const {
  if (!ChairInRange(chair) || !ChairInRange(leadChair)) return false;
  // The answer is relative to the lead chair's team: score mode 1 picks the chairs on it, modes 4
  // and 8 those off it, and mode 2 none.
  const bool leadTeam = teamOfChair[chair] == teamOfChair[leadChair];
  if (scoreMode & 1) return leadTeam;
  if (scoreMode & (4 | 8)) return !leadTeam;
  return false;
}

int CGameTableBase::IsOpponentByTeam(int a, int b, int x) const {
  // Tested before the ranges, so equal chairs give the negated amount even when out of range: 100
  // gives -100. Other pairs give 1 for different teams and 0 for the same.
  if (a == b) return Negate(x);  // -INT_MIN would wrap
  if (!ChairInRange(a) || !ChairInRange(b)) return 0;
  return teamOfChair[a] != teamOfChair[b] ? 1 : 0;
}

int CGameTableBase::NoOp69() { return 0; }
int CGameTableBase::NoOp70() { return 0; }
// Replaces the mode instead of adding a bit, so the modes exclude each other.
void CGameTableBase::SetScoreModeTeams(int flag) { scoreMode = flag ? 8 : 4; }
void CGameTableBase::SetScoreMode2() { scoreMode = 2; }

// ------------------------------------------------------------- turn clock

int CGameTableBase::GetCurrentChair() const { return currentChair; }

int CGameTableBase::StartTurn(int chair, int seconds) {
  // A bad chair changes nothing: the current turn and its clock go on.
  if (!ChairInRange(chair)) return -1;
  const uint32_t now = Now();
  // The outgoing chair is charged before turnStartTick is overwritten; the other way round its
  // time would come out as 0.
  if (ChairInRange(currentChair))
    usedTime[currentChair] = Saturate32(int64_t(usedTime[currentChair]) +
                                        plat::ticks_since(turnStartTick, now));
  currentChair = chair;
  turnChangeTick = turnStartTick = chairTurnTick[chair] = now;
  // One second is added to the time given: 8 seconds become 9000 ms. The 64-bit sum is clamped, so
  // a huge value cannot wrap to a negative time.
  turnTime = Saturate32((int64_t(seconds) + 1) * 1000);
  return chair;
}

int CGameTableBase::SetCurrentChair(int chair) {
  // Naming the chair that already has the turn does not restart its clock, unlike StartTurn.
  if (chair == currentChair) return chair;
  if (!ChairInRange(chair)) return -1;
  const uint32_t now = Now();
  if (ChairInRange(currentChair))
    usedTime[currentChair] = Saturate32(int64_t(usedTime[currentChair]) +
                                        plat::ticks_since(turnStartTick, now));
  currentChair = chair;
  // Neither turnTime nor the chair's own chairTurnTick is set here, so the new turn runs with the
  // limit of the last StartTurn.
  turnChangeTick = turnStartTick = now;
  return chair;
}

// Does not extend the turn, since IsTurnTimedOut measures from turnStartTick.
void CGameTableBase::StampTurnChange() { turnChangeTick = Now(); }

int CGameTableBase::GetPrevChair(int chair) const {
  // The added multiple keeps the sum positive, even for a negative chair. With six chairs, 0 gives
  // 11 % 6 = 5.
  return ((chair % chairCount) + 2 * chairCount - 1) % chairCount;
}

int CGameTableBase::GetNextChair(int chair) const {
  // With six chairs, 5 gives 12 % 6 = 0, and -1 (nobody's turn) also gives 0.
  return ((chair % chairCount) + chairCount + 1) % chairCount;
}

int CGameTableBase::GiveTurnToLeadChair() {
  SetCurrentChair(leadChair);
  return currentChair;
}

int CGameTableBase::GetRandomChair() { return RandomInt(chairCount); }
int CGameTableBase::GetRandomChairB() { return RandomInt(chairCount); }

int32_t CGameTableBase::GetFirstWord(const int32_t* p) const { return p ? p[0] : 0; }
int32_t CGameTableBase::GetSecondWord(const int32_t* p) const { return p ? p[1] : 0; }

int CGameTableBase::SetStatusBits(int bits) {
  statusBits |= bits;
  // A running table is no longer in status 2, so the two bits do not stay set together through
  // this call.
  if (bits & kStatusRunning) statusBits &= ~kStatus2;
  // Each status change restarts the idle clock, even when no bit changes.
  idleSince = Now();
  return statusBits;
}

int CGameTableBase::ClearStatusBits(int bits) {
  statusBits &= ~bits;
  idleSince = Now();
  return statusBits;
}

int CGameTableBase::AssignStatus(int bits) {
  // Bits not passed are lost, the running bit among them.
  statusBits = bits;
  idleSince = Now();
  return statusBits;
}

int CGameTableBase::SetStatus1() { return SetStatusBits(1); }
// Adding no bits clears none: the status word stays as it is and just the idle clock restarts.
int CGameTableBase::SetStatus0() { return SetStatusBits(0); }
int CGameTableBase::SetStatus1000() { return SetStatusBits(kStatus1000); }
int CGameTableBase::ClearStatus1000() { return ClearStatusBits(kStatus1000); }

bool CGameTableBase::IsPlaying() const { return statusBits & kStatusRunning; }
bool CGameTableBase::IsStatus2() const { return statusBits & kStatus2; }

bool CGameTableBase::IsTurnTimedOut() const {
  // Compared in 64 bits, so a large unsigned wait is not taken for a negative one.
  return int64_t(Since(turnStartTick)) >= int64_t(turnTime);
}

bool CGameTableBase::IsChairTimedOut(int chair) const {
  if (!ChairInRange(chair)) return false;
  // A chair with the auto flag counts as timed out at once. Otherwise its own tick is used, which
  // StartTurn stamps and SetCurrentChair does not.
  return (chairFlags[chair] & kChairAuto8) || int64_t(Since(chairTurnTick[chair])) > turnTime;
}

bool CGameTableBase::CheckTurnTimeout() { return IsPlaying() && IsTurnTimedOut(); }

bool CGameTableBase::IsTableIdle() const {
  // During a game the limit follows the turn: with a turnTime of 9000 ms the table is idle after
  // 28000 ms. Outside a game it counts from the last status change.
  if (statusBits & kStatusRunning)
    return int64_t(Since(turnStartTick)) >= 2 * int64_t(turnTime) + 10000;
  return Since(idleSince) >= uint32_t(kIdleTimeoutMs);
}

bool CGameTableBase::IsLongIdle() const {
  // Word 34 of the table info switches this test on; with 0 there the table is never long idle.
  return tableInfo[34] != 0 && Since(idleSince) >= uint32_t(kLongIdleMs);
}

bool CGameTableBase::IsInWaitWindow(int seconds) const {
  // 0 seconds means no window; otherwise it opens at gameStartTick, which StartGame sets.
  return seconds != 0 && int64_t(Since(gameStartTick)) < int64_t(seconds) * 1000;
}

bool CGameTableBase::IsInGracePeriod(int chair, int seconds) const {
  // Applies only before the first bout and outside a running game, and needs startFlags[2], which
  // ClearPerGame clears.
  if (!ChairInRange(chair) || (statusBits & kStatusRunning) || boutCount != 0 || !startFlags[2])
    return false;
  // A tick of 0 means the chair has not got ready since it was cleared, so it has no grace period.
  return chairTicks[chair] != 0 && int64_t(Since(chairTicks[chair])) < int64_t(seconds) * 1000;
}

bool CGameTableBase::IsBeforeFirstBout() const { return boutCount == 0; }

// ------------------------------------------------------ per-chair tests

bool CGameTableBase::AnyChairValueKHas(int bits) const {
  return AnyHasBits(chairValueK, chairCount, bits);
}

bool CGameTableBase::AnyChairRuleHas(int bits) const {
  return AnyHasBits(chairRuleFlags, chairCount, bits);
}

bool CGameTableBase::AnyChairWantsRule() const {
  return (options & kOptAnyChairWantsRule) || AnyChairRuleHas(0x100000);
}
bool CGameTableBase::NotAllChairsHave4() const { return !AllHave4(chairRuleFlags, chairCount); }
bool CGameTableBase::AnyChairRule400() const { return AnyChairRuleHas(0x400); }
bool CGameTableBase::AnyChairRule80000() const { return AnyChairRuleHas(0x80000); }
bool CGameTableBase::AnyChairRule200() const { return AnyChairRuleHas(0x200); }
bool CGameTableBase::AnyChairValueK1() const { return AnyChairValueKHas(1); }
bool CGameTableBase::AnyChairValueK1b() const { return AnyChairValueKHas(1); }
bool CGameTableBase::AnyChairValueK64() const { return AnyChairValueKHas(64); }
bool CGameTableBase::AnyChairValueK2() const { return AnyChairValueKHas(2); }
bool CGameTableBase::AnyChairValueK1000() const { return AnyChairValueKHas(0x1000); }

bool CGameTableBase::IsChairAuto(int chair) const {
  return ChairInRange(chair) && (chairFlags[chair] & (kChairAuto8 | kChairAuto32));
}

bool CGameTableBase::IsChairFlag16(int chair) const {
  return ChairInRange(chair) && (chairFlags[chair] & kChairFlag16);
}

int CGameTableBase::BumpChairCounter(int chair) {
  return ChairInRange(chair) ? ++chairCounter[chair] : -1;
}

bool CGameTableBase::IsChairFree(int a, int b) const {
  // Reads one direction only: a's mark against b says nothing about b's against a.
  return ChairInRange(a) && ChairInRange(b) && chairMatrix[a][b] == 0;
}

void CGameTableBase::SetChairReady(int chair, bool ready) {
  if (!ChairInRange(chair)) return;
  if (ready) {
    chairFlags[chair] |= kChairReady;
    // Getting ready stamps the tick that IsInGracePeriod measures from; taking it back leaves the
    // old tick.
    chairTicks[chair] = Now();
  } else {
    chairFlags[chair] &= ~kChairReady;
  }
}

void CGameTableBase::MarkAbsentChairs() {
  // The same test as in StartGame, and the two must agree: in this mode users who are not ready
  // are let through there and marked absent here.
  const bool everyChair = AnyChairValueK1000() && !AnyChairValueK2();
  for (int c = 0; c < chairCount; ++c) {
    CTableUser* u = seat[c];
    if (u == nullptr) continue;
    if (everyChair && !(chairFlags[c] & kChairReady)) {
      u->isAbsent = 1;
      ++absentCount[c];
    } else {
      u->isAbsent = 0;
      // A game the user takes part in sets the count back to 0, so it holds absences in a row.
      absentCount[c] = 0;
    }
  }
}

int CGameTableBase::MarkEmptyChairs() const {
  int mask = 0;
  for (int c = 0; c < chairCount; ++c)
    if (!IsCountedUser(c)) mask |= 1 << c;
  return mask;
}

// ------------------------------------------------------------------ pause

int CGameTableBase::NoOp130() { return 0; }
// A pause ends by itself when its time runs out, though pauseSeconds keeps its value until
// ClearPause.
bool CGameTableBase::IsPaused() const { return pauseSeconds > 0 && GetPauseRemaining() > 0; }

void CGameTableBase::SetPause(bool on, int seconds) {
  // Turning the pause on with no time is the same as turning it off.
  if (!on || seconds <= 0) {
    ClearPause();
    return;
  }
  pauseTick = Now();
  pauseSeconds = seconds;
}

int CGameTableBase::GetPauseSeconds() const { return pauseSeconds; }

int CGameTableBase::GetPauseRemaining() const {
  if (pauseSeconds <= 0) return 0;
  // Elapsed time is cut to whole seconds, so the rest is rounded up: 10900 ms into a 30-second
  // pause, 20 remain.
  const int64_t left = int64_t(pauseSeconds) - Since(pauseTick) / 1000;
  return left > 0 ? int(left) : 0;
}

void CGameTableBase::ClearPause() {
  pauseTick = 0;
  pauseSeconds = 0;
}

// ------------------------------------------------------- names and the ini

const char* CGameTableBase::GetSeatName(int chair) const {
  static const char* const kNames[kMaxChairs] = {
      "游戏玩家【甲】", "游戏玩家【乙】", "游戏玩家【丙】", "游戏玩家【丁】",
      "游戏玩家【戊】", "游戏玩家【己】", "游戏玩家【庚】", "游戏玩家【辛】"};
  // A chair outside the eight names gets the general name without a number, so the result is never
  // null.
  return chair >= 0 && chair < kMaxChairs ? kNames[chair] : "游戏玩家";
}

std::string CGameTableBase::GetTableIniPath() const {
  const plat::Folders& f = plat::folders();
  std::string dir = f.program;
  if (!dir.empty() && dir.back() == '/') dir.pop_back();  // the folder is '/'-ended
  // The ini's name is the first four characters of the program file's name plus svr.ini, so
  // renaming the program changes which ini is read.
  return dir + "\\" + f.program_file.substr(0, 4) + "svr.ini";
}

bool CGameTableBase::LookupName(const NameRecordMap& map, int32_t id, char* out) const {
  return out != nullptr && LookupNameRecord(map, id, out);
}

int CGameTableBase::GetKickTime() const {
  // Looked up on each call, with 120 used when the ini has no such entry.
  return plat::profile_int("ZavoDoziv", "KickTime", 120, GetTableIniPath());
}

// ------------------------------------------------------------ the lock

void CGameTableBase::SetLockedValue(int value) {
  // Takes the same lock as the getter and Reset, so the value can be set and read from different
  // threads.
  std::lock_guard lock(stateLock);
  lockedValue = value;
}

int CGameTableBase::GetLockedValue() const {
  std::lock_guard lock(stateLock);
  return lockedValue;
}

int CGameTableBase::CountActivePlayers() const {
  std::lock_guard lock(stateLock);
  int n = 0;
  for (int c = 0; c < chairCount; ++c)
    if (IsCountedUser(c) && seat[c]->IsActive()) ++n;
  return n;
}
