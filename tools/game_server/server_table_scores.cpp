// Each seated user's score and silver kept for the session: they start from
// the table description and take every game's changes, and the rules object's
// users carry them, so each game-over record's bases are the totals before
// the game and base plus change is the total after it.  The client's user
// list (base plus change), its score tab (the changes added up) and the
// result board (the changes) then agree.
#include "tools/game_server/server_table.h"

namespace game_server {
namespace {

int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

}  // namespace

void CServerTable::LoadSessionTotals() {
  for (int c = 0; c < kTableChairs; ++c) {
    CTableUser* u = rules_->seat[c];
    if (u == nullptr) continue;
    u->valueA = description_.seats[size_t(c)].score;
    u->silver = description_.seats[size_t(c)].silver;
  }
}

void CServerTable::KeepSessionTotals(const int32_t* result) {
  constexpr size_t kScoreChange = 40, kSilverChange = 48;
  for (int c = 0; c < kTableChairs; ++c) {
    CTableUser* u = rules_->seat[c];
    if (u == nullptr) continue;
    u->valueA = Add(u->valueA, result[kScoreChange + size_t(c)]);
    u->silver = Add(u->silver, result[kSilverChange + size_t(c)]);
    // A record made from now on (an entering client's) shows the totals.
    description_.seats[size_t(c)].score = u->valueA;
    description_.seats[size_t(c)].silver = u->silver;
  }
}

void CServerTable::MoveSilver(int chair, int32_t delta) {
  CTableUser* u = chair >= 0 && chair < kTableChairs ? rules_->seat[chair] : nullptr;
  if (u == nullptr) return;
  u->silver = Add(u->silver, delta);
  description_.seats[size_t(chair)].silver = u->silver;
}

int32_t CServerTable::TotalScore(int chair) const {
  const CTableUser* u = chair >= 0 && chair < kTableChairs ? rules_->seat[chair] : nullptr;
  return u ? u->valueA : 0;
}

int32_t CServerTable::TotalSilver(int chair) const {
  const CTableUser* u = chair >= 0 && chair < kTableChairs ? rules_->seat[chair] : nullptr;
  return u ? u->silver : 0;
}

}  // namespace game_server
