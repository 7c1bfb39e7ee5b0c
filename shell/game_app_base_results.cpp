// Game results, the user notifications, the score history and the match
// ranking.
#include <algorithm>
#include <cstring>
#include <utility>

#include "net/net_log.h"
#include "shell/game_app_base.h"
#include "shell/game_app_base_words.h"

namespace {

// The records' counts wrap at 32 bits as the server's do; never undefined.
int32_t Sum(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// Exactly one counter moves for each call: a change of 50 adds a win, -50 a loss and 0 a draw.
void CountOutcome(UserRecord& user, int32_t d) {
  if (d > 0)
    user.wins = Sum(user.wins, 1);
  else if (d < 0)
    user.losses = Sum(user.losses, 1);
  else
    user.draws = Sum(user.draws, 1);
}

}  // namespace

// Outside match mode the result goes into the user records in seats_, in match mode into chairs_.
// Both ways then add a round to the score history, and the bars and the user card are refreshed
// last, when the new values are in place.
bool CGameAppBase::ApplyGameResult(const uint8_t* data, uint32_t length) {
  if (!data || length < sizeof(GameResultRecord)) {
    LogPrintf("ApplyGameResult: refused, %u bytes", data ? length : 0u);
    return false;
  }
  const GameResultRecord r = ReadAt<GameResultRecord>(data, 0);
  const bool match = IsMatchMode();
  // Only the match branch loops up to the record's own count, so only there must it be checked;
  // the other branch is bounded by SeatLimit().
  if (match && (r.chairCount < 0 || r.chairCount > kSeatCount)) {
    LogPrintf("ApplyGameResult: refused, %d chairs with results", r.chairCount);
    return false;
  }
  last_result_ = r;
  const bool silver_room = IsSilverRoom();
  if (!match) {
    for (int c = 0; c < SeatLimit(); ++c) {
      // Bit c of the mask leaves chair c out: a mask of 5 skips chairs 0 and 2.
      if (!IsChairTaken(c) || (r.skipMask >> c & 1)) continue;
      UserRecord& u = seats_[c];
      u.levelIndex = r.levelIndex[c];
      CopyTextField(u.levelName, r.levelName[c]);
      // Score and silver are set from the record's base, not added to the stored value: base 1000
      // and change -50 give 950 whatever was there. The bouts and outcomes below are counted on
      // from the stored value, so the same record applied twice would count twice.
      u.score = Sum(r.baseScore[c], r.scoreChange[c]);
      u.silver = Sum(r.baseSilver[c], r.silverChange[c]);
      u.bouts = Sum(u.bouts, 1);
      // In a silver room the silver change decides win, loss or draw, elsewhere the score change
      // does.
      CountOutcome(u, silver_room ? r.silverChange[c] : r.scoreChange[c]);
    }
  } else {
    for (int c = 0; c < r.chairCount; ++c) {
      chairs_[c].totalScore = Sum(r.baseScore[c], r.scoreChange[c]);
      // The chair's silver is its base silver and the change (a sum with the
      // base score would mix the two counts).
      chairs_[c].silver = Sum(r.baseSilver[c], r.silverChange[c]);
    }
  }
  int32_t round[kSeatCount];
  for (int c = 0; c < kSeatCount; ++c)
    round[c] = silver_room ? r.silverChange[c] : r.scoreChange[c];
  AddRoundScores(round);
  RefreshAdvertBar();
  RefreshUserListBar();
  NotifyUserListBar();
  ShowUserCardAtCursor();
  return true;
}

// The rounds form a ring: counter modulo kHistoryRounds picks the slot, so once it is full the
// oldest round is overwritten. The totals still contain the overwritten rounds and so need not
// equal the sum of the slots. Values past SeatLimit() are ignored.
void CGameAppBase::AddRoundScores(std::span<const int32_t> values) {
  const uint32_t slot = history_.counter % kHistoryRounds;
  const size_t n = std::min<size_t>(values.size(), size_t(SeatLimit()));
  for (size_t c = 0; c < n; ++c) {
    history_.rounds[c][slot] = values[c];
    history_.totals[c] = Sum(history_.totals[c], values[c]);
  }
  ++history_.counter;
}

void CGameAppBase::ClearScoreHistory() { std::memset(&history_, 0, sizeof history_); }

// Takes the chair from word 1, base score and silver from words 6 and 7, and their changes from
// words 8 and 9. The bout is counted as a loss without a look at the changes, and no round is
// added to the history.
void CGameAppBase::ApplySingleUserResult(const uint8_t* data, uint32_t length) {
  constexpr size_t kBytes = 64;  // through the level name at bytes 48-63
  if (!data || length < kBytes) {
    LogPrintf("ApplySingleUserResult: refused, %u bytes", data ? length : 0u);
    return;
  }
  const int32_t chair = WordAt(data, 1);
  if (chair < 0 || chair >= kSeatCount) {
    LogPrintf("ApplySingleUserResult: refused, chair %d", chair);
    return;
  }
  if (!IsChairTaken(chair)) return;
  UserRecord& u = seats_[chair];
  u.levelIndex = WordAt(data, 11);
  // The length of 16 keeps the read inside the name field even when the name fills it and has no
  // NUL.
  CopyTextField(u.levelName, sizeof u.levelName, reinterpret_cast<const char*>(data + 48), 16);
  u.score = Sum(WordAt(data, 6), WordAt(data, 8));
  u.silver = Sum(WordAt(data, 7), WordAt(data, 9));
  u.bouts = Sum(u.bouts, 1);
  u.losses = Sum(u.losses, 1);
  RefreshUserListBar();
  ShowUserCardAtCursor();
}

void CGameAppBase::OnUserSilverChanged(const uint8_t* data, uint32_t length) {
  constexpr size_t kBytes = 20;
  if (!data || length < kBytes) {
    LogPrintf("OnUserSilverChanged: refused, %u bytes", data ? length : 0u);
    return;
  }
  const int32_t chair = WordAt(data, 1);
  // A zero here means nothing to do; it is tested before the chair, so such a record is dropped
  // without a log line.
  if (WordAt(data, 2) == 0) return;
  if (chair < 0 || chair >= kSeatCount) {
    LogPrintf("OnUserSilverChanged: refused, chair %d", chair);
    return;
  }
  if (!IsChairTaken(chair)) return;
  const int32_t silver = WordAt(data, 4);
  // In match mode the silver is kept in the chair record, otherwise in the user record, as in
  // ApplyGameResult. The word is the new amount, not a change.
  if (IsMatchMode())
    chairs_[chair].silver = silver;
  else
    seats_[chair].silver = silver;
  RefreshUserListBar();
  ShowUserCardAtCursor();
  TableOnSilverChanged(data, length);
}

// The data holds one entry of fixed size for each chair in chair order, empty chairs included, so
// the length must cover them all.
void CGameAppBase::OnUserNamesChanged(const uint8_t* names, uint32_t length) {
  if (!names) return;
  const int n = SeatLimit();
  if (length < size_t(n) * kUserNamesEntryBytes) {
    LogPrintf("OnUserNamesChanged: refused, %u bytes for %d chairs", length, n);
    return;
  }
  for (int c = 0; c < n; ++c) {
    if (!IsChairTaken(c)) continue;
    CopyTextField(seats_[c].nickname, sizeof seats_[c].nickname,
                  reinterpret_cast<const char*>(names + c * kUserNamesEntryBytes),
                  sizeof seats_[c].nickname);
  }
  TableOnEvent62(names, length);
}

// User id and chair must both fit the same record. A chair out of range is logged under the
// caller's name; an unknown user or one on another chair gives null without a log line.
UserRecord* CGameAppBase::FindUserOnChair(const char* what, int32_t user_id, int32_t chair) {
  if (chair < 0 || chair >= kSeatCount) {
    LogPrintf("%s: refused, chair %d", what, chair);
    return nullptr;
  }
  UserRecord* u = FindUser(user_id);
  if (!u || u->chair != chair) return nullptr;
  return u;
}

// Word 0 is the user, word 1 the chair, word 2 the state. True means the stored state has changed;
// a negative or equal state gives false and refreshes nothing.
bool CGameAppBase::OnUserStateChanged(const uint8_t* data, uint32_t length) {
  if (!data || length < 12) {
    LogPrintf("OnUserStateChanged: refused, %u bytes", data ? length : 0u);
    return false;
  }
  const int32_t user_id = WordAt(data, 0);
  const int32_t state = WordAt(data, 2);
  UserRecord* u = FindUserOnChair("OnUserStateChanged", user_id, WordAt(data, 1));
  if (!u || state < 0 || u->state == state) return false;
  // In a random-table room a player sees only his own state change.
  if (IsRandomTableRoom() && IsPlayer(cmd_.userId) && user_id != cmd_.userId) return false;
  u->state = state;
  RefreshUserListBar();
  if (!IsLooker(user_id) && user_id == GetUserCardShownId()) ShowUserCardAtCursor();
  return true;
}

// A nonzero word 2 sets bit 0, zero clears it, and the other bits stay: flags 6 become 7, and 7 go
// back to 6. True only when the value changes.
bool CGameAppBase::SetUserFlagBit0(const uint8_t* data, uint32_t length) {
  if (!data || length < 12) {
    LogPrintf("SetUserFlagBit0: refused, %u bytes", data ? length : 0u);
    return false;
  }
  UserRecord* u = FindUserOnChair("SetUserFlagBit0", WordAt(data, 0), WordAt(data, 1));
  if (!u) return false;
  const uint32_t flags = WordAt(data, 2) ? (u->flags | 1u) : (u->flags & ~1u);
  if (flags == u->flags) return false;
  u->flags = flags;
  return true;
}

// Sorts the rows in place by a key, lowest first. The own row has 10,000,000 taken off its key, a
// leading row 1,000,000. Own rank 5, leading rank 3 and plain rank 1 give -9,999,995, -999,997 and
// 1, so they are shown in that order.
void CGameAppBase::UpdateMatchRanking() {
  const int32_t n = ranking_.entryCount;
  if (n < 0 || n > kMatchRankingEntries) {
    LogPrintf("UpdateMatchRanking: refused, %d rows", n);
    return;
  }
  // 64 bits wide, so the subtractions below cannot wrap a low rank value.
  int64_t keys[kMatchRankingEntries];
  for (int32_t i = 0; i < n; ++i) {
    const MatchRankingRecord& e = ranking_.entries[i];
    keys[i] = e.rankValue;
    // The own row is tested first and so never gets both amounts. A leading row is known by its
    // position before the sort, so a second run over rows already sorted may choose others.
    if (e.userId == cmd_.userId)
      keys[i] -= 10'000'000;
    else if (ranking_.leadingFlag && i < ranking_.leadingCount)
      keys[i] -= 1'000'000;
  }
  // An exchange sort over every pair: rows with equal keys end in the order
  // this sort gives them, which the match bar shows.
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      // Key and row are exchanged together, so keys[i] stays the key of row i.
      if (keys[j] < keys[i]) {
        std::swap(keys[i], keys[j]);
        std::swap(ranking_.entries[i], ranking_.entries[j]);
      }
    }
  }
  SendBarsAndViewEvent(kEventMatchRankingChanged);
}
