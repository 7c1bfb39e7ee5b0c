/*
 * Holds the application's table data: seats, onlookers, chair records, room and match details.
 * Lookups by user id or chair read these arrays, and the conversions fill user records from the
 * chair, compact and replay forms. Texts pass through CopyTextField, so the fixed fields stay
 * terminated and are not cut inside a character. Replay code clears the old state, then applies
 * the table head and loads users.
 */
#include "shell/game_app_base.h"

#include <cstring>

#include "net/net_log.h"
#include "platform/gbk.h"

// Copies as many whole characters as fit and zeroes the rest of the field. With a 16-byte field
// and 20 bytes of text, at most 15 are kept, or 14 when byte 15 is the first half of a two-byte
// character.
void CopyTextField(char* to, size_t to_size, const char* from, size_t from_size) {
  if (to_size == 0) return;
  // The source may fill its field with no terminator; reading stops at from_size.
  const size_t length = strnlen(from, from_size);
  const size_t keep = plat::gbk::cut(std::string_view(from, length), to_size - 1);
  // Source and target may be the same field, as in EndUserTexts, which memcpy does not allow.
  std::memmove(to, from, keep);
  std::memset(to + keep, 0, to_size - keep);
}

// A field filled to its last byte without a terminator is returned whole.
std::string TextField(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}

// Copying each field onto itself forces a terminator into it and clears leftover bytes after the
// text.
void EndUserTexts(UserRecord& user) {
  CopyTextField(user.nickname, user.nickname);
  CopyTextField(user.secondName, user.secondName);
  CopyTextField(user.levelName, user.levelName);
}

namespace {

// Nickname "A" with second name "B" gives "A[B]"; an empty second name adds no brackets.
std::string DisplayName(const UserRecord& user) {
  std::string name = TextField(user.nickname);
  if (user.secondName[0] != '\0') name += "[" + TextField(user.secondName) + "]";
  return name;
}

}  // namespace

std::string CGameAppBase::GetMatchTitle() const { return TextField(match_.title); }
std::string CGameAppBase::GetMatchText2() const { return TextField(match_.text2); }

UserRecord* CGameAppBase::GetSeatUser(int chair) {
  return chair >= 0 && chair < kSeatCount ? &seats_[chair] : nullptr;
}
UserRecord* CGameAppBase::GetLookerUser(int index) {
  return index >= 0 && index < kLookerCount ? &lookers_[index] : nullptr;
}
ChairRecord* CGameAppBase::GetChairRecord(int chair) {
  return chair >= 0 && chair < kSeatCount ? &chairs_[chair] : nullptr;
}

int CGameAppBase::SeatLimit() {
  const uint32_t n = GetPlayerCount();
  // Compared while still unsigned, so a huge count is held to kSeatCount instead of turning
  // negative in the cast.
  return n > uint32_t(kSeatCount) ? kSeatCount : int(n);
}

// Zeroed user ids also make the seats count as empty in the lookups.
void CGameAppBase::ClearSeats() { std::memset(seats_, 0, sizeof seats_); }

// ---- lookups ---------------------------------------------------------------

// User id 0 marks an empty slot, so it never names a user.
const UserRecord* CGameAppBase::FindUserConst(int32_t user_id) const {
  if (user_id == 0) return nullptr;
  for (const UserRecord& u : seats_)
    if (u.userId == user_id) return &u;
  // Seats come first, so a user present in both arrays is answered from the seat.
  for (const UserRecord& u : lookers_)
    if (u.userId == user_id) return &u;
  return nullptr;
}

UserRecord* CGameAppBase::FindUser(int32_t user_id) {
  // The cast is sound because this method is not const, so the arrays it points into may be
  // changed.
  return const_cast<UserRecord*>(FindUserConst(user_id));
}

bool CGameAppBase::IsPlayer(int32_t user_id) const {
  if (user_id == 0) return false;
  for (const UserRecord& u : seats_)
    if (u.userId == user_id) return true;
  return false;
}

bool CGameAppBase::IsLooker(int32_t user_id) const {
  // A user who also holds a seat counts as a player, not as an onlooker.
  if (user_id == 0 || IsPlayer(user_id)) return false;
  for (const UserRecord& u : lookers_)
    if (u.userId == user_id) return true;
  return false;
}

bool CGameAppBase::IsChairTaken(int chair) const {
  return chair >= 0 && chair < kSeatCount && seats_[chair].userId != 0;
}

int32_t CGameAppBase::GetChairUserId(int chair) const {
  return chair >= 0 && chair < kSeatCount ? seats_[chair].userId : 0;
}

int32_t CGameAppBase::GetUserChair(int32_t user_id) {
  const UserRecord* u = FindUser(user_id);
  // This is the chair stored in the record, not the array position, and an onlooker's record
  // answers too. An unknown user gives -1, as 0 is a valid chair.
  return u ? u->chair : -1;
}

std::string CGameAppBase::GetChairUserName(int chair) const {
  return chair >= 0 && chair < kSeatCount ? TextField(seats_[chair].nickname) : std::string();
}

std::string CGameAppBase::GetUserName(uint32_t user_id) {
  const UserRecord* u = FindUser(int32_t(user_id));
  return u ? TextField(u->nickname) : std::string();
}

std::string CGameAppBase::GetChairDisplayName(int32_t chair) {
  return chair >= 0 && chair < kSeatCount ? DisplayName(seats_[chair]) : std::string();
}

std::string CGameAppBase::GetUserDisplayName(uint32_t user_id) {
  const UserRecord* u = FindUser(int32_t(user_id));
  return u ? DisplayName(*u) : std::string();
}

bool CGameAppBase::UserHasFlag1000(int32_t user_id) const {
  // The onlookers are searched first here, unlike every other lookup.
  if (user_id == 0) return false;
  for (const UserRecord& u : lookers_)
    if (u.userId == user_id) return (u.flags & 0x1000) != 0;
  for (const UserRecord& u : seats_)
    if (u.userId == user_id) return (u.flags & 0x1000) != 0;
  return false;
}

bool CGameAppBase::UserHasFlag1(int32_t user_id) {
  const UserRecord* u = FindUser(user_id);
  return u && (u->flags & 1) != 0;
}

uint32_t CGameAppBase::GetUserField41(uint32_t user_id) {
  const UserRecord* u = FindUser(int32_t(user_id));
  // The array starts at word 38, so index 3 is word 41.
  return u ? uint32_t(u->words38_42[3]) : 0;
}

ChairRecord* CGameAppBase::FindChairInfo(int32_t user_id) {
  // An empty chair record would otherwise match id 0.
  if (user_id == 0) return nullptr;
  for (ChairRecord& c : chairs_)
    if (c.userId == user_id) return &c;
  return nullptr;
}

int32_t CGameAppBase::GetNextGradePoints() {
  const ChairRecord* own = FindChairInfo(cmd_.userId);
  // 0 also stands for having no chair record, so callers cannot tell the two apart.
  return own ? own->word66 : 0;
}

// -1 means no value: outside match mode, for a chair out of range, or when the chair's entry flag
// is 0.
int32_t CGameAppBase::GetChairValue(int chair) {
  if (!IsMatchMode() || chair < 0 || chair >= kSeatCount) return -1;
  return chairs_[chair].matchEntryFlag != 0 ? chairs_[chair].value : -1;
}

std::string CGameAppBase::LookupLevelName(int32_t index) const {
  const std::string* name = level_names_.Find(index);
  return name ? *name : std::string();
}

// ---- conversions -------------------------------------------------------------

void CGameAppBase::ConvertChairRecord(UserRecord& user, const ChairRecord& cr, int32_t chair,
                                      int32_t table) {
  // The record is not cleared first: status, word29, levelIndex, levelName, score and
  // onlineMinutes keep what they held. A caller reusing a record for another user must reset those
  // itself.
  user.userId = cr.userId;
  user.flags = cr.flags;
  CopyTextField(user.nickname, cr.nickname);
  // The chair form's second name has room for 31 bytes, the seat's for 15.
  CopyTextField(user.secondName, cr.secondName);
  user.word17 = cr.word17;
  user.word18 = cr.word18;
  user.state = cr.state;
  user.silver = cr.silver;
  user.word28 = cr.word28;
  user.wins = cr.wins;
  user.losses = cr.losses;
  user.draws = cr.draws;
  user.bouts = cr.bouts;
  user.onlineSeconds = cr.onlineSeconds;
  user.tableNo = table;
  user.chair = chair;
  user.looker = 0;
  std::memset(user.words38_42, 0, sizeof user.words38_42);
  // When the record is the player's own, the command-line record follows to the new chair and
  // table, so the two places agree.
  if (user.userId == cmd_.userId) {
    cmd_.chair = chair;
    cmd_.tableNo = table;
  }
}

// The level name and online minutes are not packed; UnpackUserRecord rebuilds them from the level
// index and the seconds.
void CGameAppBase::PackUserRecord(std::span<uint8_t, kCompactUserRecordBytes> compact,
                                  std::span<const uint8_t, kUserRecordBytes> user_bytes) {
  UserRecord user;
  // Byte spans promise no alignment for a struct, so the data is copied into a local record
  // instead of being cast.
  std::memcpy(&user, user_bytes.data(), sizeof user);
  CompactUserRecord c{};
  c.userId = user.userId;
  c.flags = user.flags;
  c.status = user.status;
  c.tableNo = user.tableNo;
  c.chair = user.chair;
  c.word17 = user.word17;
  c.word18 = user.word18;
  c.word29 = user.word29;
  c.state = user.state;
  CopyTextField(c.nickname, user.nickname);
  CopyTextField(c.secondName, user.secondName);
  c.silver = user.silver;
  c.levelIndex = user.levelIndex;
  c.score = user.score;
  c.word28 = user.word28;
  c.wins = user.wins;
  c.losses = user.losses;
  c.draws = user.draws;
  c.bouts = user.bouts;
  c.onlineSeconds = user.onlineSeconds;
  std::memcpy(compact.data(), &c, sizeof c);
}

void CGameAppBase::UnpackUserRecord(std::span<uint8_t, kUserRecordBytes> user_bytes,
                                    std::span<const uint8_t, kCompactUserRecordBytes> compact) {
  CompactUserRecord c;
  std::memcpy(&c, compact.data(), sizeof c);
  UserRecord user;
  // The present record is read first, so fields that the compact form does not set, such as looker
  // and words38_42, survive the write back.
  std::memcpy(&user, user_bytes.data(), sizeof user);
  UnpackUserRecord(user, c);
  std::memcpy(user_bytes.data(), &user, sizeof user);
}

void CGameAppBase::UnpackUserRecord(UserRecord& user, const CompactUserRecord& c) const {
  user.userId = c.userId;
  user.flags = c.flags;
  user.status = c.status;
  user.tableNo = c.tableNo;
  user.chair = c.chair;
  user.word17 = c.word17;
  user.word18 = c.word18;
  user.word29 = c.word29;
  user.state = c.state;
  CopyTextField(user.nickname, c.nickname);
  CopyTextField(user.secondName, c.secondName);
  user.silver = c.silver;
  user.levelIndex = c.levelIndex;
  user.score = c.score;
  user.word28 = c.word28;
  user.wins = c.wins;
  user.losses = c.losses;
  user.draws = c.draws;
  user.bouts = c.bouts;
  user.onlineSeconds = c.onlineSeconds;
  // The name depends on the level table at this moment; an index not found there leaves levelName
  // empty.
  const std::string level = LookupLevelName(c.levelIndex);
  CopyTextField(user.levelName, sizeof user.levelName, level.c_str(), level.size() + 1);
  // Whole minutes, rounded down: 3599 seconds give 59.
  user.onlineMinutes = c.onlineSeconds / 60;
}

// ---- replay records ------------------------------------------------------------

void CGameAppBase::ApplyReplayTableHead(const ReplayTableRecord1& head) {
  room_.roomId = head.roomId;
  table_.tableNo = head.tableNo;
  table_.seatedCount = head.chairCount;
  room_.roomFlags = head.roomFlags;
  room_.roomOptions = head.roomOptions;
  // Told last, so whoever reacts sees the new room and table values together.
  TellRoomChanged();
}

// Empties the room, both user arrays, the score history and the last result. The chair records,
// match details, command-line record and table number are not reset here.
void CGameAppBase::ClearForReplay() {
  room_ = RoomInfo{};
  table_.seatedCount = 0;
  table_.lookerCount = 0;
  for (UserRecord& user : seats_) user = UserRecord{};
  for (UserRecord& user : lookers_) user = UserRecord{};
  history_ = ScoreHistory{};
  last_result_ = GameResultRecord{};
  TellRoomChanged();
}

// Unlike the compact form, the level name comes from the record itself and needs no level table.
// tableNo, looker, word29, words38_42 and onlineMinutes are not written, so they keep the values
// already in user.
void CGameAppBase::LoadReplayUserRecord(UserRecord& user, const ReplayPlayerRecord1& r) {
  user.userId = r.userId;
  user.flags = r.flags;
  user.status = r.status;
  user.chair = r.chair;
  user.word17 = r.word17;
  user.word18 = r.word18;
  user.state = r.state;
  CopyTextField(user.nickname, r.nickname);
  // The record's field ends at byte 76; what follows it is no part of the name.
  CopyTextField(user.secondName, r.secondName);
  user.silver = r.silver;
  user.levelIndex = r.levelIndex;
  CopyTextField(user.levelName, r.levelName);
  user.score = r.score;
  user.word28 = r.word28;
  user.wins = r.wins;
  user.losses = r.losses;
  user.draws = r.draws;
  user.bouts = r.bouts;
  user.onlineSeconds = r.onlineSeconds;
}

