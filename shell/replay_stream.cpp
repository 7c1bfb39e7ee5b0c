/*
 * Builds a recording as one byte vector and turns a saved file back into the same form, so
 * playback and recording share every offset. BeginRecord puts down the header, WriteTableRecord
 * adds the fixed part of the body, and AppendRecord and AppendBlock grow it until Save packs
 * everything behind the header. Load goes the other way and replaces the held stream only after
 * all its tests have passed. The header's counts and offsets are patched in place through
 * HeaderWord and SetHeaderWord, with positions from a per-format Layout. The calls must come in
 * that order, because readers compute where the player and timed records start instead of
 * searching for them.
 */
#include "shell/replay_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <zlib.h>

#include "engine/core/zlib_buffer.h"
#include "net/net_log.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "rules/table_record.h"
#include "shell/game_app_base.h"

// Where the two formats keep the same things.
struct CReplayStream::Layout {
  // Sizes in bytes. The _at values below count from the start of the stream, except
  // table_count_at, which counts from the start of the table record.
  uint32_t header, table, player;
  uint32_t name_at, name_size;
  uint32_t major_at, minor_at;
  uint32_t count_at, last_time_at, block_at, body_at, user_at, chair_at;
  uint32_t start_date_at, start_time_at, save_date_at, save_time_at;
  uint32_t table_count_at;  // the player count inside the table record
};

namespace {

#define H1(f) uint32_t(offsetof(ReplayHeader1, f))
#define H2(f) uint32_t(offsetof(ReplayHeader2, f))
// Filled by position: the values must follow the order of Layout's members. They all share one
// type, so two swapped entries would still compile and misread files. Entry 0 is format 1, entry 1
// format 2.
constexpr CReplayStream::Layout kLayouts[2] = {
    {sizeof(ReplayHeader1), sizeof(ReplayTableRecord1), sizeof(ReplayPlayerRecord1),
     H1(gameName), sizeof ReplayHeader1::gameName, H1(versionMajor), H1(versionMinor),
     H1(recordCount), H1(lastTime), H1(blockOffset), H1(bodyLength), H1(userId), H1(chair),
     H1(startDate), H1(startTime), H1(saveDate), H1(saveTime),
     uint32_t(offsetof(ReplayTableRecord1, chairCount))},
    {sizeof(ReplayHeader2), sizeof(ReplayTableRecord2), sizeof(ReplayPlayerRecord2),
     H2(gameName), sizeof ReplayHeader2::gameName, H2(versionMajor), H2(versionMinor),
     H2(recordCount), H2(lastTime), H2(blockOffset), H2(bodyLength), H2(userId), H2(chair),
     H2(startDate), H2(startTime), H2(saveDate), H2(saveTime),
     uint32_t(offsetof(ReplayTableRecord2, headWords0_3) + 3 * 4)},
};
#undef H1
#undef H2

// Copied rather than cast, because payloads of any length put the record heads after them at
// unaligned offsets.
int32_t LoadWord(const uint8_t* at) {
  int32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

// 7 March 2024 becomes 20240307, and 09:05:30 becomes 90530, so a time before ten o'clock has
// fewer than six digits.
int32_t DateWord(const plat::LocalTime& t) { return t.year * 10000 + t.month * 100 + t.day; }
int32_t TimeWord(const plat::LocalTime& t) { return t.hour * 10000 + t.minute * 100 + t.second; }

// The module name as a header field holds it: cut to leave room for its NUL.
std::string FieldName(const std::string& name, size_t field_size) {
  // Goes through the same CopyTextField call as BeginRecord, so a long name is cut alike on both
  // sides and Load's comparison still matches.
  std::vector<char> field(field_size);
  CopyTextField(field.data(), field_size, name.c_str(), name.size() + 1);
  return std::string(field.data(), strnlen(field.data(), field_size));
}

// Copies the object's raw bytes, so T must be a trivially copyable packed record; padding would
// end up in the file.
template <class T>
void AppendRecordOf(std::vector<uint8_t>& to, const T& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  to.insert(to.end(), p, p + sizeof record);
}

}  // namespace

// Any value other than kMatch is taken as kTable, so format_ holds one of the two formats that
// layout() can index.
CReplayStream::CReplayStream(CGameAppBase& app, ReplayFormat format)
    : app_(app), format_(format == ReplayFormat::kMatch ? ReplayFormat::kMatch : ReplayFormat::kTable) {}

const CReplayStream::Layout& CReplayStream::layout() const {
  return kLayouts[format_ == ReplayFormat::kMatch ? 1 : 0];
}

uint32_t CReplayStream::GetHeaderLength() const { return layout().header; }
uint32_t CReplayStream::GetTableRecordLength() const { return layout().table; }
uint32_t CReplayStream::GetPlayerRecordLength() const { return layout().player; }

// Without a whole header the answer is 0, which a caller cannot tell from a stored zero. The
// offset must come from the current Layout.
int32_t CReplayStream::HeaderWord(uint32_t at) const {
  return stream_.size() >= layout().header ? LoadWord(stream_.data() + at) : 0;
}

void CReplayStream::SetHeaderWord(uint32_t at, int32_t value) {
  if (stream_.size() >= layout().header) std::memcpy(stream_.data() + at, &value, 4);
}

// Growing the vector may move it, so pointers and record views taken from the stream earlier no
// longer hold after this.
void CReplayStream::Append(const void* bytes, size_t n) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  stream_.insert(stream_.end(), p, p + n);
}

// ---- writing -------------------------------------------------------------------

void CReplayStream::BeginRecord() {
  // Whatever the stream still held is dropped here, saved or not. The start tick is the zero point
  // for each elapsed time in AppendRecord.
  recording_ = true;
  start_tick_ = plat::Clock::tick_ms();
  stream_.clear();
  const plat::LocalTime now = plat::Clock::local_time();
  const std::string& name = app_.GetName();
  if (format_ == ReplayFormat::kTable) {
    ReplayHeader1 h{};
    std::memcpy(h.magic, kReplayMagic, sizeof h.magic);  // with its NUL
    CopyTextField(h.gameName, sizeof h.gameName, name.c_str(), name.size() + 1);
    h.gameKind = int32_t(app_.GetGameKind());
    h.versionMajor = app_.GetVersionMajor();
    h.versionMinor = app_.GetVersionMinor();
    // Zero would pass for a real offset, as GetBlock turns away only negative ones. Counts, body
    // length and save date stay zero until AppendRecord and Save fill them.
    h.blockOffset = kReplayNoBlock;
    h.userId = app_.GetUserId();
    h.chair = app_.GetMyChair();
    h.startDate = DateWord(now);
    h.startTime = TimeWord(now);
    AppendRecordOf(stream_, h);
  } else {
    ReplayHeader2 h{};
    std::memcpy(h.magic, kReplayMagic, sizeof h.magic);  // without its NUL
    CopyTextField(h.gameName, sizeof h.gameName, name.c_str(), name.size() + 1);
    h.versionMajor = app_.GetVersionMajor();
    h.versionMinor = app_.GetVersionMinor();
    h.blockOffset = kReplayNoBlock;
    h.userId = app_.GetUserId();
    h.chair = app_.GetMyChair();
    const std::string title = app_.GetMatchTitle();
    CopyTextField(h.title, sizeof h.title, title.c_str(), title.size() + 1);
    h.startDate = DateWord(now);
    h.startTime = TimeWord(now);
    h.snapshotValue = app_.GetSnapshotValue();
    AppendRecordOf(stream_, h);
  }
}

void CReplayStream::WriteTableRecord() {
  // The table record is found at a fixed place, directly behind the header, so a second call or
  // one after a timed record is refused and leaves the stream as it was.
  if (stream_.size() != layout().header) {
    LogPrintf("Replay: the table record belongs right after a new header (%zu bytes held)",
              stream_.size());
    return;
  }
  // Check applies the same upper bound when the file is read back. The number stored must equal
  // the player records appended below, since GetFirstRecordOffset is computed from it.
  const int count = int(std::min<uint32_t>(app_.GetPlayerCount(), kSeatCount));
  if (format_ == ReplayFormat::kTable) {
    ReplayTableRecord1 t{};
    t.roomId = app_.GetRoomId();
    t.tableNo = app_.GetTableNo();
    t.chairCount = count;
    t.roomFlags = app_.GetRoomFlags();
    t.silverRoom = app_.IsSilverRoom() ? 1 : 0;
    // Without a table record the four start words stay zero. They are picked by index from the
    // start block, word 8 being at byte 32.
    if (const TableRecord* table = app_.GetTableRecord()) {
      const auto* words = reinterpret_cast<const uint8_t*>(&table->start);
      t.startWord8 = LoadWord(words + 8 * 4);
      t.startWord13 = LoadWord(words + 13 * 4);
      t.startWord10 = LoadWord(words + 10 * 4);
      t.startWord9 = LoadWord(words + 9 * 4);
    }
    t.roomOptions = app_.GetRoomOptions();
    AppendRecordOf(stream_, t);
  } else {
    const SnapshotHead& head = app_.GetSnapshotHead();
    ReplayTableRecord2 t{};
    t.headWords0_3[0] = head.roomId;
    t.headWords0_3[1] = head.snapshotValue;
    t.headWords0_3[2] = head.tableNo;
    // The number of player records that follow, not the snapshot's own seated count;
    // ReadTableRecord2 later puts it into seatedCount.
    t.headWords0_3[3] = count;
    for (int i = 0; i < 7; ++i) t.headWords29_35[i] = head.words29_35[i];
    std::memcpy(t.headText144, head.text144, sizeof t.headText144);
    std::memcpy(t.headText160, head.text160, sizeof t.headText160);
    AppendRecordOf(stream_, t);
  }
  for (int c = 0; c < count; ++c) WritePlayerRecord(c);
}

// Appends at the end of the stream, so the calls must run in chair order right behind the table
// record, as WriteTableRecord makes them.
void CReplayStream::WritePlayerRecord(int chair) {
  if (stream_.empty()) return;
  if (format_ == ReplayFormat::kTable) {
    ReplayPlayerRecord1 p{};
    const UserRecord* u = app_.GetSeatUser(chair);
    // An empty seat still gets its zeroed record, which keeps the index equal to the chair. In
    // format 1, chair 2 lies at 108 + 216 + 2 * 192 = 708.
    if (u && u->userId != 0) {
      p.userId = u->userId;
      p.flags = u->flags;
      p.status = u->status;
      p.chair = u->chair;
      p.word17 = u->word17;
      p.word18 = u->word18;
      p.state = u->state;
      CopyTextField(p.nickname, u->nickname);
      CopyTextField(p.secondName, u->secondName);
      p.silver = u->silver;
      p.levelIndex = u->levelIndex;
      CopyTextField(p.levelName, u->levelName);
      p.score = u->score;
      p.word28 = u->word28;
      p.wins = u->wins;
      p.losses = u->losses;
      p.draws = u->draws;
      p.bouts = u->bouts;
      p.onlineSeconds = u->onlineSeconds;
    }
    AppendRecordOf(stream_, p);
  } else {
    ReplayPlayerRecord2 p{};
    const ChairRecord* c = app_.GetChairRecord(chair);
    if (c && c->userId != 0) {
      const auto* words = reinterpret_cast<const uint8_t*>(c);
      // Takes the first five words of ChairRecord as one 20-byte run, and further down eight words
      // from word46 on. Moving members of ChairRecord inside those runs would change what the file
      // holds.
      std::memcpy(p.chairWords0_4, words, sizeof p.chairWords0_4);
      CopyTextField(p.nickname, c->nickname);
      CopyTextField(p.secondName, c->secondName);
      p.chairWord24 = c->value;
      p.chairWord25 = c->word25;
      p.chairWord66 = c->word66;
      std::memcpy(p.chairWords46_53, words + offsetof(ChairRecord, word46),
                  sizeof p.chairWords46_53);
    }
    AppendRecordOf(stream_, p);
  }
}

void CReplayStream::AppendRecord(int32_t type, const void* payload, uint32_t length) {
  if (stream_.empty()) return;
  // The limit is the one Load applies, so a recording cannot outgrow what can be read back. The
  // 12-byte head counts too: a 100-byte payload fits only while the body is at most 67108752
  // bytes. A null payload with a length is left out as well.
  if (stream_.size() - layout().header + sizeof(ReplayRecordHead) + length >
          kReplayMaxBodyBytes ||
      (length && !payload)) {
    LogPrintf("Replay: record %d of %u bytes left out, the body would pass its limit", type,
              length);
    return;
  }
  // Count and last time are brought up to date with each record, so the header matches the stream
  // at any moment and Save need not walk it.
  const int32_t elapsed = int32_t(plat::ticks_since(start_tick_, plat::Clock::tick_ms()));
  SetHeaderWord(layout().count_at, HeaderWord(layout().count_at) + 1);
  SetHeaderWord(layout().last_time_at, elapsed);
  const ReplayRecordHead head{elapsed, type, int32_t(length)};
  AppendRecordOf(stream_, head);
  Append(payload, length);
}

// The length must cover the record's own 12-byte head plus the payload length stated in it, or
// Check's walk falls out of step. The record count is left alone.
void CReplayStream::AppendBlock(const void* record, uint32_t length) {
  if (stream_.empty() || !record ||
      stream_.size() - layout().header + length > kReplayMaxBodyBytes)
    return;
  // Noted before appending, so it points at the block's head. A second block would replace the
  // offset of the first.
  SetHeaderWord(layout().block_at, int32_t(stream_.size()));
  Append(record, length);
}

bool CReplayStream::Save(std::string_view path, bool write) {
  // Recording ends before anything can fail, so a failed save also leaves the object stopped.
  recording_ = false;
  if (stream_.size() < layout().header) {
    stream_.clear();
    return false;
  }
  const plat::LocalTime now = plat::Clock::local_time();
  SetHeaderWord(layout().save_date_at, DateWord(now));
  SetHeaderWord(layout().save_time_at, TimeWord(now));
  // The unpacked size, taken before compression; Load sizes its buffer by it and demands exactly
  // that many bytes.
  const uint32_t body = uint32_t(stream_.size() - layout().header);
  SetHeaderWord(layout().body_at, int32_t(body));
  bool wrote = false;
  if (write) {
    uint32_t packed_size = 0;
    auto packed = ZlibCompressBuffer(&packed_size, stream_.data() + layout().header, body);
    if (packed) {
      // The header goes out unpacked, so Load can compare name and body length before it unpacks
      // anything.
      std::vector<uint8_t> file(stream_.begin(), stream_.begin() + layout().header);
      file.insert(file.end(), packed.get(), packed.get() + packed_size);
      wrote = plat::fs::write_file_atomic(path, file);
    }
    if (!wrote) LogPrintf("Replay: could not write %.*s", int(path.size()), path.data());
  }
  // Also emptied after a failed write, so the save cannot be tried again. False covers both a
  // failure and a call with `write` off.
  stream_.clear();
  return wrote;
}

// ---- reading ---------------------------------------------------------------------

const uint8_t* CReplayStream::GetHeader() const {
  return stream_.size() >= layout().header ? stream_.data() : nullptr;
}

const uint8_t* CReplayStream::GetTableRecord() const {
  const Layout& l = layout();
  return stream_.size() >= l.header + l.table ? stream_.data() + l.header : nullptr;
}

// Read from the stream on each call. After Load it lies between 0 and the game's chairs; with no
// table record it is 0.
int32_t CReplayStream::GetPlayerCount() const {
  const uint8_t* table = GetTableRecord();
  return table ? LoadWord(table + layout().table_count_at) : 0;
}

const uint8_t* CReplayStream::GetPlayerRecord(int index) const {
  const Layout& l = layout();
  if (index < 0 || index >= GetPlayerCount()) return nullptr;
  const size_t at = size_t(l.header) + l.table + size_t(index) * l.player;
  // The count is in the stream before the player records are, so while WriteTableRecord is still
  // adding them this size test decides.
  return at + l.player <= stream_.size() ? stream_.data() + at : nullptr;
}

// With four players this is 108 + 216 + 4 * 192 = 1092 in format 1 and 172 + 252 + 4 * 180 = 1144
// in format 2. For an empty stream the offset lies past the end, and ReadRecord then returns
// nothing.
size_t CReplayStream::GetFirstRecordOffset() const {
  const Layout& l = layout();
  const int32_t count = std::max(GetPlayerCount(), 0);
  return size_t(l.header) + l.table + size_t(count) * l.player;
}

const uint8_t* CReplayStream::GetBlock() const {
  const int32_t at = GetBlockOffset();
  // ReadRecord serves as the bounds test only; the pointer returned is to the block's head, not
  // its payload.
  if (at < 0 || !ReadRecord(size_t(at))) return nullptr;
  return stream_.data() + at;
}

int32_t CReplayStream::GetRecordCount() const { return HeaderWord(layout().count_at); }
int32_t CReplayStream::GetLastTime() const { return HeaderWord(layout().last_time_at); }
int32_t CReplayStream::GetBlockOffset() const {
  // HeaderWord would give 0 for an empty stream, which reads as an offset, so that case is
  // answered here.
  return stream_.size() >= layout().header ? HeaderWord(layout().block_at) : kReplayNoBlock;
}

std::optional<ReplayRecordView> CReplayStream::ReadRecord(size_t offset) const {
  // The offset is compared first because the subtraction would wrap for one past the end.
  if (offset > stream_.size() || stream_.size() - offset < sizeof(ReplayRecordHead))
    return std::nullopt;
  ReplayRecordHead head;
  std::memcpy(&head, stream_.data() + offset, sizeof head);
  const size_t payload = offset + sizeof head;
  // A negative length has to go before the cast makes it huge. A head at 1092 with length 20 has
  // its payload at 1104 and `next` at 1124; after the last record `next` equals the stream size,
  // and reading there ends a loop.
  if (head.length < 0 || stream_.size() - payload < size_t(head.length)) return std::nullopt;
  return ReplayRecordView{head.elapsed, head.type, stream_.data() + payload,
                          uint32_t(head.length), payload + size_t(head.length)};
}

// Works on the candidate bytes passed in, not on stream_, so the accessors above cannot be used
// here.
const char* CReplayStream::Check(const std::vector<uint8_t>& stream) const {
  const Layout& l = layout();
  const uint8_t* s = stream.data();
  const size_t size = stream.size();
  if (size < size_t(l.header) + l.table) return "the table record is missing";
  const int32_t players = LoadWord(s + l.header + l.table_count_at);
  // Bounding the count first keeps the product below small, so the offset cannot overflow.
  if (players < 0 || uint32_t(players) > std::min<uint32_t>(app_.GetPlayerCount(), kSeatCount))
    return "the player count is outside the game's chairs";
  size_t at = size_t(l.header) + l.table + size_t(players) * l.player;
  if (at > size) return "the player records are cut";
  const int32_t block = LoadWord(s + l.block_at);
  bool block_found = block == kReplayNoBlock;
  uint64_t records = 0;
  // Visits each record to the end of the body. Every step moves on by at least 12 bytes, so the
  // loop ends even when all lengths are zero.
  while (at < size) {
    if (size - at < sizeof(ReplayRecordHead)) return "a record head is cut";
    const int32_t length = LoadWord(s + at + 8);
    if (length < 0 || size - at - sizeof(ReplayRecordHead) < size_t(length))
      return "a record runs past the end of the body";
    // Only the start of a record counts as a match, so an offset into the middle of a payload, or
    // a negative one other than -1, is refused.
    if (int64_t(at) == block) block_found = true;
    at += sizeof(ReplayRecordHead) + size_t(length);
    ++records;
  }
  const int32_t count = LoadWord(s + l.count_at);
  // Fewer counted than held is accepted, because a stored block is walked here like any record but
  // AppendBlock does not count it.
  if (count < 0 || uint64_t(count) > records) return "the record count passes the records held";
  if (!block_found) return "the block offset is not at a record";
  const int32_t chair = LoadWord(s + l.chair_at);
  if (chair < -1 || chair >= kSeatCount) return "the recording chair is outside the table";
  return nullptr;
}

bool CReplayStream::Load(const uint8_t* bytes, size_t length) {
  const Layout& l = layout();
  if (!bytes || length < l.header) {
    LogPrintf("Replay: refused, %zu bytes, shorter than the %u-byte header", bytes ? length : 0,
              l.header);
    return false;
  }
  // The name sits at byte 6 in format 1 and byte 5 in format 2, so this comparison also parts the
  // formats. A format 1 file read as format 2 starts on the magic's NUL and gives an empty name;
  // the other way round "abc" reads as "bc".
  const char* name = reinterpret_cast<const char*>(bytes + l.name_at);
  const std::string expected = FieldName(app_.GetName(), l.name_size);
  if (std::string_view(name, strnlen(name, l.name_size)) != expected) {
    LogPrintf("Replay: refused, the file is of another game or format");
    app_.ShowMsgBox("游戏类型不符，请选择本游戏的Replay", nullptr, nullptr, 10, 0, nullptr);
    return false;
  }
  // Read as unsigned, so a negative length becomes at least 2147483648 and fails the limit below.
  const uint32_t body = uint32_t(LoadWord(bytes + l.body_at));
  if (body > kReplayMaxBodyBytes) {
    LogPrintf("Replay: refused, a body of %u bytes passes the %u-byte limit", body,
              kReplayMaxBodyBytes);
    return false;
  }
  // zlib packs at best about 1032 to 1: a body announced beyond that cannot
  // come out of these bytes, so no room is made for it.
  if (uint64_t(body) > uint64_t(length - l.header) * 1032 + 64) {
    // For 100 packed bytes the bound is 100 * 1032 + 64 = 103264.
    LogPrintf("Replay: refused, %zu packed bytes cannot hold a %u-byte body", length - l.header,
              body);
    return false;
  }
  // Unpacked straight behind the header copy: the one buffer the stream
  // keeps, with no second copy of a body that may be tens of megabytes.
  std::vector<uint8_t> stream(size_t(l.header) + body);
  std::memcpy(stream.data(), bytes, l.header);
  // Goes in as the room available and comes back as the bytes written. A shorter result is refused
  // too, since the zeroed rest of the buffer would otherwise be read as records.
  uLongf produced = body;
  const int z = uncompress(stream.data() + l.header, &produced, bytes + l.header,
                           uLong(std::min<size_t>(length - l.header, UINT32_MAX)));
  if (z != Z_OK || produced != body) {
    LogPrintf("Replay: refused, the body does not unpack to its %u bytes", body);
    return false;
  }
  if (const char* reason = Check(stream)) {
    LogPrintf("Replay: refused, %s", reason);
    return false;
  }

  const int32_t major = LoadWord(bytes + l.major_at);
  const int32_t minor = LoadWord(bytes + l.minor_at);
  // A difference in either number only warns; loading goes on.
  if (major != app_.GetVersionMajor() || minor != app_.GetVersionMinor()) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "当前游戏版本:%d,%d，录像版本:%d,%d,可能出现无法预料的观看错误!",
                  app_.GetVersionMajor(), app_.GetVersionMinor(), major, minor);
    app_.ShowMsgBox(text, nullptr, nullptr, 10, 0, nullptr);
  }
  // Nothing held has changed up to here. The stream must be in place before SetOwnUser, because
  // HeaderWord reads user and chair from stream_.
  stream_ = std::move(stream);
  recording_ = false;
  app_.SetOwnUser(HeaderWord(l.user_at), HeaderWord(l.chair_at));
  return true;
}

// ---- format 2 back into the application's forms --------------------------------

void CReplayStream::ReadTableRecord2(const ReplayTableRecord2& t, SnapshotHead& head) {
  // Mirrors the order used in WriteTableRecord. Members of the head that the file does not hold
  // keep the values they came in with.
  head.roomId = t.headWords0_3[0];
  head.snapshotValue = t.headWords0_3[1];
  head.tableNo = t.headWords0_3[2];
  head.seatedCount = t.headWords0_3[3];
  for (int i = 0; i < 7; ++i) head.words29_35[i] = t.headWords29_35[i];
  std::memcpy(head.text144, t.headText144, sizeof head.text144);
  std::memcpy(head.text160, t.headText160, sizeof head.text160);
}

void CReplayStream::ReadPlayerRecord2(const ReplayPlayerRecord2& p, ChairRecord& c) {
  auto* words = reinterpret_cast<uint8_t*>(&c);
  // The same two runs of words as in WritePlayerRecord; both sides have to change together. The
  // rest of the chair record is left untouched, so a reused one keeps its old values there.
  std::memcpy(words, p.chairWords0_4, sizeof p.chairWords0_4);
  CopyTextField(c.nickname, p.nickname);
  CopyTextField(c.secondName, p.secondName);
  c.value = p.chairWord24;
  c.word25 = p.chairWord25;
  c.word66 = p.chairWord66;
  std::memcpy(words + offsetof(ChairRecord, word46), p.chairWords46_53,
              sizeof p.chairWords46_53);
}
