// Writers of the records the hall and the server hand the application: the
// entry data in its game and match forms, user records in their forms, the
// server's table records, table snapshots and results.  Tests build a record
// from named fields, write it, and patch single words to damage it; the hall
// stand-in's session writes its entry data with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "shell/hall_records.h"

namespace hallrec {

using Bytes = std::vector<uint8_t>;

template <class T>
Bytes BytesOf(const T& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  return Bytes(p, p + sizeof record);
}
// Little-endian words, one after the other.
Bytes Words(std::initializer_list<int32_t> words);
void PutWord(Bytes& bytes, size_t offset, int32_t value);
int32_t WordAt(const Bytes& bytes, size_t offset);
// Copies a text into a fixed field, zero-filled; no NUL when it fills it.
void SetField(char* field, size_t size, std::string_view text);
template <size_t N>
void SetField(char (&field)[N], std::string_view text) {
  SetField(field, N, text);
}

UserRecord MakeUser(int32_t id, int32_t chair, std::string_view nickname,
                    std::string_view second_name = {}, bool looker = false);
CompactUserRecord MakeCompact(int32_t id, int32_t chair, std::string_view nickname);
ChairRecord MakeChair(int32_t id, std::string_view nickname, std::string_view second_name = {});

// The game form: the counts come from the lists; the level text follows
// when `levels` is set (room word 80 is set then).
struct GameEntry {
  RoomInfo room{};
  TableInfo table{};
  std::vector<UserRecord> seated;
  std::vector<UserRecord> watching;
  bool with_levels = false;
  std::string levels;  // at most 360 bytes are written
};
Bytes WriteGameEnterData(GameEntry entry);

struct MatchEntry {
  RoomInfo room{};
  int32_t room_tail[kMatchRoomWords - 111]{};
  TableInfo table{};
  UserRecord own{};
  MatchBlock match{};
};
Bytes WriteMatchEnterData(const MatchEntry& entry);
// The enter-match reply 210500: the own chair record (words 0-64), then the
// match record block (words 65-81) by its word map.
Bytes WriteMatchEnteredReply(const ChairRecord& own, const MatchRecordBlock& block);

// The hall's other records: a user record alone (a new onlooker, a user
// clicked in the hall) and the user-left record.
inline Bytes WriteUserRecord(const UserRecord& user) { return BytesOf(user); }
Bytes WriteUserLeft(int32_t hall_wnd, int32_t user_id, int32_t table, int32_t chair);

// The server's table records: 136-byte entries with a compact record at
// their head, behind their own words.
//   by user id: word 1 table, word 2 count, words 3.. user ids, entries at 64
//   other seats: word 2 count, entries at 60
//   from table: word 2 table, word 3 own chair, word 4 count, entries at 68
Bytes WriteSeatsByUserId(int32_t table, const std::vector<CompactUserRecord>& entries);
Bytes WriteOtherSeats(const std::vector<CompactUserRecord>& entries);
Bytes WriteSeatsFromTable(int32_t table, int32_t own_chair,
                          const std::vector<CompactUserRecord>& entries);
// The head's seated count becomes the number of chair records.
Bytes WriteSnapshot(SnapshotHead head, const std::vector<ChairRecord>& chairs);
// A single player's result: chair word 1, base score and silver words 6-7,
// their changes words 8-9, level index word 11, level name bytes 48-63.
Bytes WriteSingleResult(int32_t chair, int32_t score, int32_t silver, int32_t score_change,
                        int32_t silver_change, int32_t level, std::string_view level_name);
// 52-byte entries, a nickname at the head of each.
Bytes WriteUserNames(const std::vector<std::string>& names);

}  // namespace hallrec
