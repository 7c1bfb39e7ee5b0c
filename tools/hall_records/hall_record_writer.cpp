/*
 * Builds binary records as byte vectors by copying plain structs and 32-bit words one behind the
 * other. The Make functions fill sample records, and the Write functions join a head, its counts
 * and its entries into one block. Where a record carries a count of its list, the writer takes it
 * from the list itself, so the two agree. Records written without a struct start as a zeroed
 * buffer, and PutWord and SetField fill in the known places.
 */
#include "tools/hall_records/hall_record_writer.h"

#include <algorithm>

namespace hallrec {

// Words are copied in the machine's own byte order, which gives the little-endian layout on a
// little-endian machine.
Bytes Words(std::initializer_list<int32_t> words) {
  Bytes out(words.size() * 4);
  size_t at = 0;
  for (int32_t w : words) {
    std::memcpy(out.data() + at, &w, 4);
    at += 4;
  }
  return out;
}

// `offset` counts bytes, not words. A write past the end grows the buffer with zeros: offset 8 in
// a 4-byte buffer makes it 12 bytes long, with bytes 4-7 zero.
void PutWord(Bytes& bytes, size_t offset, int32_t value) {
  if (bytes.size() < offset + 4) bytes.resize(offset + 4);
  std::memcpy(bytes.data() + offset, &value, 4);
}

// There is no size check here; the caller must make sure that `offset` + 4 lies within the buffer.
int32_t WordAt(const Bytes& bytes, size_t offset) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

void SetField(char* field, size_t size, std::string_view text) {
  std::memset(field, 0, size);
  // An empty view may have a null data pointer, which memcpy must not be given even for zero
  // bytes. A longer text is cut by bytes, not by characters.
  if (!text.empty()) std::memcpy(field, text.data(), std::min(size, text.size()));
}

// The money values are derived from the id: user 7 gets 1007 silver and a score of 107. Fields not
// set here, the table number among them, keep their initial values for the caller to fill.
UserRecord MakeUser(int32_t id, int32_t chair, std::string_view nickname,
                    std::string_view second_name, bool looker) {
  UserRecord u{};
  u.userId = id;
  u.chair = chair;
  u.looker = looker ? 1 : 0;
  SetField(u.nickname, nickname);
  SetField(u.secondName, second_name);
  u.silver = 1000 + id;
  u.score = 100 + id;
  return u;
}

CompactUserRecord MakeCompact(int32_t id, int32_t chair, std::string_view nickname) {
  CompactUserRecord c{};
  c.userId = id;
  c.chair = chair;
  SetField(c.nickname, nickname);
  c.silver = 1000 + id;
  c.score = 100 + id;
  return c;
}

// Chair records use other offsets than user records: id 7 gives 5007 silver and a total score of
// 57.
ChairRecord MakeChair(int32_t id, std::string_view nickname, std::string_view second_name) {
  ChairRecord c{};
  c.userId = id;
  SetField(c.nickname, nickname);
  SetField(c.secondName, second_name);
  c.silver = 5000 + id;
  c.totalScore = 50 + id;
  return c;
}

// Taken by value, because the counts and the level flag are overwritten before the room and table
// are copied out.
Bytes WriteGameEnterData(GameEntry e) {
  e.table.seatedCount = int32_t(e.seated.size());
  e.table.lookerCount = int32_t(e.watching.size());
  e.room.levelListFollows = e.with_levels ? 1 : 0;
  Bytes out = BytesOf(e.room);
  const Bytes table = BytesOf(e.table);
  out.insert(out.end(), table.begin(), table.end());
  for (const auto* list : {&e.seated, &e.watching}) {
    for (const UserRecord& u : *list) {
      const Bytes b = BytesOf(u);
      out.insert(out.end(), b.begin(), b.end());
    }
  }
  if (e.with_levels) {
    // The level text has a fixed size: a shorter one is padded with zeros, a longer one cut.
    Bytes text(kLevelTextBytes, 0);
    std::memcpy(text.data(), e.levels.data(), std::min(e.levels.size(), kLevelTextBytes));
    out.insert(out.end(), text.begin(), text.end());
  }
  return out;
}

Bytes WriteMatchEnteredReply(const ChairRecord& own, const MatchRecordBlock& block) {
  Bytes out = BytesOf(own);
  // Fixes the chair part at 260 bytes, so that the match block starts at word 65 whatever the size
  // of ChairRecord.
  out.resize(65 * 4);
  const Bytes tail = BytesOf(block);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// The order is room, room tail, table, own user, match block. Unlike the game form, the table is
// written as given, without setting its counts.
Bytes WriteMatchEnterData(const MatchEntry& e) {
  Bytes out = BytesOf(e.room);
  const auto* tail = reinterpret_cast<const uint8_t*>(e.room_tail);
  out.insert(out.end(), tail, tail + sizeof e.room_tail);
  for (const Bytes& b : {BytesOf(e.table), BytesOf(e.own), BytesOf(e.match)})
    out.insert(out.end(), b.begin(), b.end());
  return out;
}

Bytes WriteUserLeft(int32_t hall_wnd, int32_t user_id, int32_t table, int32_t chair) {
  return Words({hall_wnd, user_id, table, chair});
}

namespace {
// The size of `head` decides where the entries start, so it must be complete before this call.
// Each record is resized to the fixed entry size; two 136-byte entries behind a 64-byte head make
// 336 bytes.
Bytes WithEntries(Bytes head, const std::vector<CompactUserRecord>& entries) {
  for (const CompactUserRecord& c : entries) {
    Bytes b = BytesOf(c);
    b.resize(kServerUserEntryBytes, 0);
    head.insert(head.end(), b.begin(), b.end());
  }
  return head;
}
}  // namespace

Bytes WriteSeatsByUserId(int32_t table, const std::vector<CompactUserRecord>& entries) {
  Bytes head(64, 0);
  PutWord(head, 4, table);
  PutWord(head, 8, int32_t(entries.size()));
  // The head has room for 13 ids: the last goes to byte 60 and ends at 64, where the entries
  // begin. The count and the entries still cover the whole list.
  for (size_t i = 0; i < entries.size() && i < 13; ++i)
    PutWord(head, 12 + i * 4, entries[i].userId);
  return WithEntries(head, entries);
}

Bytes WriteOtherSeats(const std::vector<CompactUserRecord>& entries) {
  Bytes head(60, 0);
  PutWord(head, 8, int32_t(entries.size()));
  return WithEntries(head, entries);
}

Bytes WriteSeatsFromTable(int32_t table, int32_t own_chair,
                          const std::vector<CompactUserRecord>& entries) {
  Bytes head(68, 0);
  PutWord(head, 8, table);
  PutWord(head, 12, own_chair);
  PutWord(head, 16, int32_t(entries.size()));
  return WithEntries(head, entries);
}

Bytes WriteSnapshot(SnapshotHead head, const std::vector<ChairRecord>& chairs) {
  head.seatedCount = int32_t(chairs.size());
  Bytes out = BytesOf(head);
  for (const ChairRecord& c : chairs) {
    const Bytes b = BytesOf(c);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

Bytes WriteSingleResult(int32_t chair, int32_t score, int32_t silver, int32_t score_change,
                        int32_t silver_change, int32_t level, std::string_view level_name) {
  // Words that are not set below stay zero.
  Bytes out(64, 0);
  PutWord(out, 4, chair);
  PutWord(out, 24, score);
  PutWord(out, 28, silver);
  PutWord(out, 32, score_change);
  PutWord(out, 36, silver_change);
  PutWord(out, 44, level);
  SetField(reinterpret_cast<char*>(out.data() + 48), 16, level_name);
  return out;
}

Bytes WriteUserNames(const std::vector<std::string>& names) {
  Bytes out(names.size() * kUserNamesEntryBytes, 0);
  // Entry i starts at i times the entry size, so with 52-byte entries the third name is at byte
  // 104. A name takes up to 32 bytes and the rest of its entry stays zero.
  for (size_t i = 0; i < names.size(); ++i)
    SetField(reinterpret_cast<char*>(out.data() + i * kUserNamesEntryBytes), 32, names[i]);
  return out;
}

}  // namespace hallrec
