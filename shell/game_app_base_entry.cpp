// The hall's entry data and the server's table records and snapshot.
#include <cstring>
#include <string>
#include <vector>

#include "net/net_log.h"
#include "shell/game_app_base.h"
#include "shell/game_app_base_words.h"
#include "shell/platform_helpers.h"

namespace {

// The user records begin at this offset, and entry data shorter than it is refused before either
// block is read.
constexpr size_t kGameHeadBytes = sizeof(RoomInfo) + sizeof(TableInfo);

// The level list: at most 60 '|'-separated names in a NUL-ended 360-byte
// text, stopping at the first empty one.
std::vector<std::string> ParseLevelNames(const uint8_t* bytes) {
  // One byte longer than the block, so a text that fills the whole block still ends in a NUL
  // before it is split.
  char text[kLevelTextBytes + 1];
  std::memcpy(text, bytes, kLevelTextBytes);
  text[kLevelTextBytes] = '\0';
  char* parts[kLevelNameParts];
  const int n = SplitAtBar(text, parts, kLevelNameParts, nullptr);
  std::vector<std::string> names;
  // The names leave as string copies, because the array they are split from ends with this call.
  for (int i = 0; i < n && parts[i][0] != '\0'; ++i) names.emplace_back(parts[i]);
  return names;
}

}  // namespace

// Reads the blocks in the order room, table, seated users, watching users and, when the room block
// says so, the level text. Sizes, counts and chairs are checked on local copies. The two checks of
// the own user come after the members are stored, so a false from them leaves the new records in
// place.
bool CGameAppBase::LoadGameEnterData(const uint8_t* data, uint32_t length) {
  if (!data || length < kGameHeadBytes) {
    LogPrintf("LoadGameEnterData: refused, %u bytes, the room and table blocks take %zu",
              data ? length : 0u, kGameHeadBytes);
    return false;
  }
  const RoomInfo room = ReadAt<RoomInfo>(data, 0);
  TableInfo table = ReadAt<TableInfo>(data, sizeof(RoomInfo));
  const int32_t seated = table.seatedCount;
  const int32_t watching = table.lookerCount;
  // Both counts must be in range before the size is worked out below: a negative one would turn
  // into a huge size_t, and the watching count also bounds the writes into lookers.
  if (seated < 0 || seated > SeatLimit() || watching < 0 || watching > kLookerCount) {
    LogPrintf("LoadGameEnterData: refused, %d seated and %d watching", seated, watching);
    return false;
  }
  // With 3 seated and 2 watching, five user records follow the head, and the level text, if there
  // is one, starts right after the fifth.
  const size_t users_end = kGameHeadBytes + size_t(seated + watching) * sizeof(UserRecord);
  const size_t need = users_end + (room.levelListFollows ? kLevelTextBytes : 0);
  if (length < need) {
    LogPrintf("LoadGameEnterData: refused, %u bytes where the counts take %zu", length, need);
    return false;
  }

  // Everything is read into copies first, so a refusal changes nothing.
  UserRecord seats[kSeatCount]{};
  UserRecord lookers[kLookerCount]{};
  const uint32_t options = uint32_t(room.roomOptions);
  // The filter works only with the one option set and the other clear. It drops seated users of
  // the filtered status, but not the one on the own chair, whose record is needed by the checks at
  // the end.
  const bool filter = (options & kRoomOption40) && !(options & kRoomOption2);
  int copied = 0;
  for (int i = 0; i < seated; ++i) {
    UserRecord u = ReadAt<UserRecord>(data, kGameHeadBytes + size_t(i) * sizeof(UserRecord));
    if (u.chair < 0 || u.chair >= kSeatCount) {
      LogPrintf("LoadGameEnterData: refused, seated record %d names chair %d", i, u.chair);
      return false;
    }
    if (filter && u.chair != cmd_.chair && u.status == kUserStatusFiltered) continue;
    EndUserTexts(u);
    // Seats are indexed by the chair the record names, not by its place in the data; a chair
    // without a record stays zeroed.
    seats[u.chair] = u;
    ++copied;
  }
  for (int i = 0; i < watching; ++i) {
    // The offset counts every seated record in the data, the filtered ones too, so it uses seated
    // and not copied.
    lookers[i] = ReadAt<UserRecord>(
        data, kGameHeadBytes + size_t(seated + i) * sizeof(UserRecord));
    EndUserTexts(lookers[i]);
  }
  std::vector<std::string> levels;
  if (room.levelListFollows) levels = ParseLevelNames(data + users_end);

  room_ = room;
  // The stored count is that of the records kept: 4 seated with 1 filtered out gives 3.
  table.seatedCount = copied;
  table_ = table;
  std::memcpy(seats_, seats, sizeof seats_);
  std::memcpy(lookers_, lookers, sizeof lookers_);
  // Only the indices the list covers are set here; with 5 names, index 5 and above are not
  // touched.
  for (size_t i = 0; i < levels.size(); ++i) level_names_.Set(int32_t(i), std::move(levels[i]));

  const UserRecord* own = FindUser(cmd_.userId);
  if (!own) {
    LogPrintf("LoadGameEnterData: the own user %d is not in the entry data", cmd_.userId);
    return false;
  }
  // The server's record and the command line must agree on both the chair and the looker value, or
  // the entry fails.
  if (own->looker != cmd_.looker || own->chair != cmd_.chair) {
    LogPrintf("LoadGameEnterData: the own record says chair %d, looker %d; the command line %d, %d",
              own->chair, own->looker, cmd_.chair, cmd_.looker);
    return false;
  }
  return true;
}

// Reads a record of fixed size by moving one offset through room block, tail, table block, one
// user and match block. The order of the steps is the layout, so a new field has to be added at
// its place in the walk.
bool CGameAppBase::LoadMatchEnterData(const uint8_t* data, uint32_t length) {
  if (!data || length < kMatchEnterDataBytes) {
    LogPrintf("LoadMatchEnterData: refused, %u bytes of %zu", data ? length : 0u,
              kMatchEnterDataBytes);
    return false;
  }
  // Read ahead of the walk so the counts can be refused before a member changes. The offset must
  // be the one the walk reaches after the tail.
  const TableInfo table = ReadAt<TableInfo>(data, kMatchRoomWords * 4);
  if (table.seatedCount < 0 || table.seatedCount > SeatLimit() || table.lookerCount < 0 ||
      table.lookerCount > kLookerCount) {
    LogPrintf("LoadMatchEnterData: refused, %d seated and %d watching", table.seatedCount,
              table.lookerCount);
    return false;
  }
  size_t at = 0;
  room_ = ReadAt<RoomInfo>(data, at);
  at += sizeof(RoomInfo);
  // The block's last 32 words are kept beside the room block, never over
  // the table block.
  std::memcpy(match_room_tail_, data + at, sizeof match_room_tail_);
  at += sizeof match_room_tail_;
  table_ = table;
  at += sizeof(TableInfo);
  // The record's one user goes to seat 0 whatever chair he names, and the own chair is set to 0
  // below to match.
  seats_[0] = ReadAt<UserRecord>(data, at);
  EndUserTexts(seats_[0]);
  at += sizeof(UserRecord);
  match_ = ReadAt<MatchBlock>(data, at);
  cmd_.chair = 0;
  SetMainWindowTitle(GetMatchTitle());
  return true;
}

namespace {
// The three records carry the same kind of user entry behind heads of different length: 64, 60 and
// 68 bytes. Each length is tested first, so the count word can be read inside the data.
constexpr size_t kByUserIdEntries = 64;
constexpr size_t kOtherSeatsEntries = 60;
constexpr size_t kFromTableEntries = 68;
}  // namespace

// Word 1 is the table number, word 2 the count, and the user ids follow from word 3. The own chair
// is the index of the own id in that list; when the id is not there, the chair stays as it was.
void CGameAppBase::RebuildSeatsByUserId(const uint8_t* data, uint32_t length) {
  if (!data || length < kByUserIdEntries) {
    LogPrintf("RebuildSeatsByUserId: refused, %u bytes", data ? length : 0u);
    return;
  }
  const int32_t count = WordAt(data, 2);
  if (count < 0 || count > SeatLimit() ||
      length < kByUserIdEntries + size_t(count) * kServerUserEntryBytes) {
    LogPrintf("RebuildSeatsByUserId: refused, %d entries in %u bytes", count, length);
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (WordAt(data, 3 + i) == cmd_.userId) {
      cmd_.chair = i;
      break;
    }
  }
  cmd_.tableNo = table_.tableNo = WordAt(data, 1);
  table_.seatedCount = count;
  ClearSeats();
  for (int32_t i = 0; i < count; ++i)
    UnpackUserRecord(seats_[i], ReadAt<CompactUserRecord>(
                                    data, kByUserIdEntries + i * kServerUserEntryBytes));
}

// Refreshes seats in place: there is no ClearSeats, and the table number and the seated count keep
// their values. The entry naming the own chair is skipped, so the own record stays as it is.
void CGameAppBase::UpdateOtherSeats(const uint8_t* data, uint32_t length) {
  if (!data || length < kOtherSeatsEntries) {
    LogPrintf("UpdateOtherSeats: refused, %u bytes", data ? length : 0u);
    return;
  }
  const int32_t count = WordAt(data, 2);
  if (count < 0 || count > SeatLimit() ||
      length < kOtherSeatsEntries + size_t(count) * kServerUserEntryBytes) {
    LogPrintf("UpdateOtherSeats: refused, %d entries in %u bytes", count, length);
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const auto entry =
        ReadAt<CompactUserRecord>(data, kOtherSeatsEntries + i * kServerUserEntryBytes);
    if (entry.chair != cmd_.chair) UnpackUserRecord(seats_[i], entry);
  }
}

void CGameAppBase::RebuildSeatsFromTable(const uint8_t* data, uint32_t length) {
  if (!data || length < kFromTableEntries) {
    LogPrintf("RebuildSeatsFromTable: refused, %u bytes", data ? length : 0u);
    return;
  }
  const int32_t own_chair = WordAt(data, 3);
  const int32_t count = WordAt(data, 4);
  // An own chair of -1 is accepted and stored; the enter replies later turn it into 0.
  if (own_chair < -1 || own_chair >= kSeatCount || count < 0 || count > SeatLimit() ||
      length < kFromTableEntries + size_t(count) * kServerUserEntryBytes) {
    LogPrintf("RebuildSeatsFromTable: refused, own chair %d, %d entries in %u bytes",
              own_chair, count, length);
    return;
  }
  // All entries are copied and checked before a member changes, so a bad chair in the last one
  // still leaves the old seats whole. SeatLimit() must not exceed kSeatCount, or this array
  // overflows.
  CompactUserRecord entries[kSeatCount];
  for (int32_t i = 0; i < count; ++i) {
    entries[i] = ReadAt<CompactUserRecord>(data, kFromTableEntries + i * kServerUserEntryBytes);
    if (entries[i].chair < 0 || entries[i].chair >= kSeatCount) {
      LogPrintf("RebuildSeatsFromTable: refused, entry %d names chair %d", i, entries[i].chair);
      return;
    }
  }
  cmd_.chair = own_chair;
  cmd_.tableNo = table_.tableNo = WordAt(data, 2);
  table_.seatedCount = count;
  ClearSeats();
  for (int32_t i = 0; i < count; ++i) UnpackUserRecord(seats_[entries[i].chair], entries[i]);
}

// Chair records lie packed behind the head, and record i belongs to chair i. They are stored in
// chairs_ first, and the user records in seats_ are then derived from them.
bool CGameAppBase::LoadTableSnapshot(const uint8_t* data, uint32_t length) {
  if (!data || length < sizeof(SnapshotHead)) {
    LogPrintf("LoadTableSnapshot: refused, %u bytes", data ? length : 0u);
    return false;
  }
  const SnapshotHead head = ReadAt<SnapshotHead>(data, 0);
  const int32_t count = head.seatedCount;
  if (count < 0 || count > SeatLimit() ||
      length < sizeof head + size_t(count) * sizeof(ChairRecord)) {
    LogPrintf("LoadTableSnapshot: refused, %d chair records in %u bytes", count, length);
    return false;
  }
  snapshot_ = head;
  // Chairs the snapshot leaves out are emptied, so no lookup finds a user of
  // an earlier table there.
  std::memset(chairs_, 0, sizeof chairs_);
  std::memcpy(chairs_, data + sizeof head, size_t(count) * sizeof(ChairRecord));
  room_.roomId = head.roomId;
  table_.tableNo = head.tableNo;
  table_.seatedCount = count;
  ClearSeats();
  for (int32_t i = 0; i < count; ++i) ConvertChairRecord(seats_[i], chairs_[i], i, head.tableNo);
  return true;
}
