// Replay files of both formats: their bytes at every offset, the record
// positions, round trips, and the damaged files a reader must refuse.
#include "shell/replay_stream.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/zlib_buffer.h"
#include "net/net_log.h"
#include "rules/table_record.h"
#include "tests/support/hall_record_writer.h"
#include "tests/support/headless_platform.h"
#include "tests/support/records_app.h"
#include "tests/support/temp_folder.h"

namespace replay_stream_test {

using test::Bytes;
using test::WordAt;

constexpr int32_t kOwn = 501;

// Takes n bytes, NULs included, so a comparison also covers the padding behind a text. As in
// AllZero, the caller must know that the range lies inside b.
std::string Text(const Bytes& b, size_t at, size_t n) {
  return std::string(reinterpret_cast<const char*>(b.data() + at), n);
}
bool AllZero(const Bytes& b, size_t at, size_t n) {
  for (size_t i = at; i < at + n; ++i)
    if (b[i]) return false;
  return true;
}
Bytes ReadFile(const std::string& path) {
  const std::string s = test::read_text(path);
  return Bytes(s.begin(), s.end());
}
// The header and the body unpacked: the stream as the reader holds it.
Bytes Unpack(const Bytes& file, size_t header) {
  // The header is stored as it is and states the length of the unpacked body: at 64 in format 1,
  // whose header has 108 bytes, and at 60 in format 2, whose header has 172.
  uint32_t body = uint32_t(WordAt(file, header == 108 ? 64 : 60));
  auto plain = ZlibUncompressBuffer(&body, file.data() + header, uint32_t(file.size() - header));
  Bytes out(file.begin(), file.begin() + header);
  // If the body does not unpack, only the header comes back, and the size checks in the tests then
  // fail.
  if (plain) out.insert(out.end(), plain.get(), plain.get() + body);
  return out;
}
// A file from a header and a body, with the body length stated as it is.
Bytes Pack(Bytes header, const Bytes& body, size_t body_length_at) {
  uint32_t packed_size = 0;
  auto packed = ZlibCompressBuffer(&packed_size, body.data(), uint32_t(body.size()));
  // The header is a copy, so the caller's stays as it was. Stating the true length lets a damaged
  // body get past the length check and reach the check that its case is meant for.
  test::PutWord(header, body_length_at, int32_t(body.size()));
  header.insert(header.end(), packed.get(), packed.get() + packed_size);
  return header;
}

// An app filled with a room, a table, users and chairs whose fields mostly hold different values,
// so that a field written to the wrong place shows up. Record turns it into a finished file of
// either format, which the tests take apart, load into a second app or damage.
struct ReplayFixture : ::testing::Test {
  test::HeadlessPlatform platform;  // 2024-03-15 20:30:00
  test::TempFolder folder;
  test::RecordsApp app;
  TableRecord table{};
  std::vector<std::string> log;
  LogCapture previous;

  void SetUp() override {
    previous = SetLogCapture([this](std::string_view line) { log.emplace_back(line); });
    HallCommandLine& cmd = app.GetCommandLine();
    cmd.gameKind = 88;
    cmd.userId = kOwn;
    cmd.chair = 1;
    app.GetRoomInfo().roomId = 77;
    app.GetRoomInfo().roomFlags = 4;  // a silver room
    app.GetRoomInfo().roomOptions = 0x48;
    app.GetTableInfo().tableNo = 9;
    table.start.boutCount = 8;       // word 8
    table.start.baseScore = 9;       // word 9
    table.start.tableLevel = 10;     // word 10
    table.start.leadChair = 13;      // word 13
    // The app keeps a pointer, so the recording takes its table words from this member.
    app.table_record = &table;
    UserRecord own = test::MakeUser(kOwn, 1, "own", "二号名字很长的名");  // 16 bytes, no NUL
    own.flags = 0x1001;
    own.status = 3;
    own.word17 = 17;
    own.word18 = 18;
    own.state = 19;
    own.levelIndex = 21;
    test::SetField(own.levelName, "level");
    own.word28 = 28;
    own.wins = 30;
    own.losses = 31;
    own.draws = 32;
    own.bouts = 93;
    own.onlineSeconds = 3600;
    *app.GetSeatUser(1) = own;
    *app.GetSeatUser(0) = test::MakeUser(502, 0, "left");

    SnapshotHead& head = app.GetSnapshotHead();
    head.roomId = 66;
    head.snapshotValue = 0x5151;
    head.tableNo = 23;
    head.seatedCount = 2;
    for (int i = 0; i < 7; ++i) head.words29_35[i] = 290 + i;
    test::SetField(head.text144, "text144");
    test::SetField(head.text160, "text160");
    // Nineteen characters for a 16-byte field: the file must hold the first 15 and a NUL.
    ChairRecord c = test::MakeChair(kOwn, "own", "0123456789abcdefXYZ");
    c.value = 24;
    c.word25 = 25;
    c.word66 = 66;
    c.word46 = 46;
    c.word28 = 53;
    *app.GetChairRecord(1) = c;
    test::SetField(app.GetMatchBlock().title, "周末赛");
  }
  void TearDown() override { SetLogCapture(previous); }

  // A recording of two records in the same millisecond, 250 ms in, saved
  // 1.5 s after it began.
  Bytes Record(ReplayFormat format, bool with_records = true) {
    // The order matters: BeginRecord opens the stream, WriteTableRecord puts the table and player
    // records behind the header, and the timed records follow them. Save then closes the recording
    // and leaves the stream empty.
    CReplayStream s(app, format);
    s.BeginRecord();
    s.WriteTableRecord();
    platform.clock().advance(250);
    if (with_records) {
      // The three-byte payload puts the next record at an odd offset, since records follow each
      // other without padding.
      s.AppendRecord(211040, "abc", 3);
      s.AppendRecord(229500, "12345", 5);
    }
    // Moves the clock to 1.5 s after the start, so the end time in the file is one whole second
    // later than the start time, while the last record stays at 250 ms.
    platform.clock().advance(1250);
    EXPECT_TRUE(s.IsRecording());
    const std::string path = folder / "game.tvrep";
    EXPECT_TRUE(s.Save(path, true));
    EXPECT_FALSE(s.IsRecording());
    EXPECT_TRUE(s.IsEmpty());
    return ReadFile(path);
  }
};

TEST_F(ReplayFixture, Format1BytesAtEveryOffset) {
  const Bytes file = Record(ReplayFormat::kTable);
  // Header fields are read from the file itself, and everything behind the header from the
  // unpacked stream s, whose offsets include the header.
  const Bytes s = Unpack(file, 108);
  // Header, table record, six player records, then two records, each with a 12-byte head and its
  // payload: 1508 bytes in all.
  ASSERT_EQ(s.size(), 108u + 216 + 6 * 192 + 12 + 3 + 12 + 5);

  // The length is given because a string built from the literal alone would stop at the first NUL.
  EXPECT_EQ(Text(file, 0, 6), std::string("TvRep\0", 6));
  EXPECT_EQ(Text(file, 6, 10), std::string("vrsk\0\0\0\0\0\0", 10));
  EXPECT_EQ(WordAt(file, 16), 88);
  EXPECT_EQ(WordAt(file, 20), 4);
  EXPECT_EQ(WordAt(file, 24), 0);
  EXPECT_TRUE(AllZero(file, 28, 24));
  // The number of records, the time of the last one, and -1 for a recording without a stored
  // block.
  EXPECT_EQ(WordAt(file, 52), 2);
  EXPECT_EQ(WordAt(file, 56), 250);
  EXPECT_EQ(WordAt(file, 60), -1);
  // The length of the body before packing, 1400 here, and not the number of bytes that follow in
  // the file.
  EXPECT_EQ(WordAt(file, 64), int32_t(s.size() - 108));
  EXPECT_EQ(WordAt(file, 68), kOwn);
  EXPECT_EQ(WordAt(file, 72), 1);
  // Dates and times are decimal numbers, year-month-day and hour-minute-second. The end reads
  // 203001 because 1.5 s is cut to a whole second.
  EXPECT_EQ(WordAt(file, 76), 20240315);
  EXPECT_EQ(WordAt(file, 80), 203000);
  EXPECT_EQ(WordAt(file, 84), 20240315);
  EXPECT_EQ(WordAt(file, 88), 203001);
  EXPECT_TRUE(AllZero(file, 92, 16));

  const size_t t = 108;
  const int32_t table_words[] = {77, 9, 6, 0, 4, 1, 0, 8, 13};
  for (size_t i = 0; i < std::size(table_words); ++i)
    EXPECT_EQ(WordAt(s, t + i * 4), table_words[i]) << "table word " << i;
  EXPECT_TRUE(AllZero(s, t + 36, 20));
  EXPECT_EQ(WordAt(s, t + 56), 10);
  EXPECT_EQ(WordAt(s, t + 60), 9);
  EXPECT_EQ(WordAt(s, t + 64), 0x48);
  EXPECT_TRUE(AllZero(s, t + 68, 148));

  // Player records start at 324 = 108 + 216, and each takes 192 bytes.
  const size_t p = 324 + 192;  // chair 1
  const int32_t head_words[] = {kOwn, 0x1001, 3, 1, 17, 18, 19};
  for (size_t i = 0; i < std::size(head_words); ++i)
    EXPECT_EQ(WordAt(s, p + i * 4), head_words[i]) << "player word " << i;
  EXPECT_EQ(Text(s, p + 28, 4), std::string("own\0", 4));
  EXPECT_TRUE(AllZero(s, p + 31, 29));
  // The field leaves 15 bytes in front of its NUL. A cut there would split the eighth double-byte
  // character, so that one is dropped whole and 14 bytes remain.
  EXPECT_EQ(Text(s, p + 60, 16), std::string("二号名字很长的\0\0", 16));  // 14 bytes
  EXPECT_EQ(WordAt(s, p + 76), 1000 + kOwn);
  EXPECT_EQ(WordAt(s, p + 80), 21);
  EXPECT_EQ(Text(s, p + 84, 6), std::string("level\0", 6));
  EXPECT_EQ(WordAt(s, p + 100), 100 + kOwn);
  const int32_t tail_words[] = {28, 30, 31, 32, 93, 3600};
  for (size_t i = 0; i < std::size(tail_words); ++i)
    EXPECT_EQ(WordAt(s, p + 104 + i * 4), tail_words[i]) << "player word " << 26 + i;
  EXPECT_TRUE(AllZero(s, p + 128, 64));
  EXPECT_EQ(WordAt(s, 324), 502);                    // chair 0
  // An empty seat still gets its record, so a record's index is always its chair.
  EXPECT_TRUE(AllZero(s, 324 + 2 * 192, 4 * 192));  // empty seats: zero records

  // A record is three words, the elapsed time, the type and the payload length, and then the
  // payload. The second one therefore starts at r + 12 + 3.
  const size_t r = 324 + 6 * 192;
  EXPECT_EQ(WordAt(s, r), 250);
  EXPECT_EQ(WordAt(s, r + 4), 211040);
  EXPECT_EQ(WordAt(s, r + 8), 3);
  EXPECT_EQ(Text(s, r + 12, 3), "abc");
  EXPECT_EQ(WordAt(s, r + 15), 250);  // the same millisecond
  EXPECT_EQ(WordAt(s, r + 19), 229500);
  EXPECT_EQ(WordAt(s, r + 23), 5);
  EXPECT_EQ(Text(s, r + 27, 5), "12345");
}

TEST_F(ReplayFixture, Format2BytesAtEveryOffset) {
  const Bytes file = Record(ReplayFormat::kMatch);
  const Bytes s = Unpack(file, 172);
  ASSERT_EQ(s.size(), 172u + 252 + 6 * 180 + 12 + 3 + 12 + 5);

  EXPECT_EQ(Text(file, 0, 5), "TvRep");
  // The name starts at 5, straight after the tag, and fills the bytes up to 16. In format 1 it
  // starts at 6, behind a NUL.
  EXPECT_EQ(Text(file, 5, 11), std::string("vrsk\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(WordAt(file, 16), 4);
  EXPECT_EQ(WordAt(file, 20), 0);
  EXPECT_TRUE(AllZero(file, 24, 24));
  EXPECT_EQ(WordAt(file, 48), 2);
  EXPECT_EQ(WordAt(file, 52), 250);
  EXPECT_EQ(WordAt(file, 56), -1);
  EXPECT_EQ(WordAt(file, 60), int32_t(s.size() - 172));
  EXPECT_EQ(WordAt(file, 64), kOwn);
  EXPECT_EQ(WordAt(file, 68), 1);
  // The title is six bytes in GBK, so its NUL is at 78 and the rest of the field, up to 136, is
  // zero.
  EXPECT_EQ(Text(file, 72, 7), std::string("周末赛\0", 7));
  EXPECT_TRUE(AllZero(file, 78, 58));
  EXPECT_EQ(WordAt(file, 136), 20240315);
  EXPECT_EQ(WordAt(file, 140), 203000);
  EXPECT_EQ(WordAt(file, 144), 20240315);
  EXPECT_EQ(WordAt(file, 148), 203001);
  EXPECT_EQ(WordAt(file, 152), 0x5151);
  EXPECT_TRUE(AllZero(file, 156, 16));

  const size_t t = 172;
  EXPECT_EQ(WordAt(s, t), 66);
  EXPECT_EQ(WordAt(s, t + 4), 0x5151);
  EXPECT_EQ(WordAt(s, t + 8), 23);
  // The 2 in the snapshot head's seatedCount does not appear here.
  EXPECT_EQ(WordAt(s, t + 12), 6);  // one player record per chair of the game
  for (int i = 0; i < 7; ++i) EXPECT_EQ(WordAt(s, t + 16 + i * 4), 290 + i);
  EXPECT_EQ(Text(s, t + 44, 8), std::string("text144\0", 8));
  EXPECT_EQ(Text(s, t + 60, 8), std::string("text160\0", 8));
  EXPECT_TRUE(AllZero(s, t + 76, 176));

  const size_t p = 424 + 180;  // chair 1
  EXPECT_EQ(WordAt(s, p), kOwn);
  EXPECT_EQ(Text(s, p + 20, 4), std::string("own\0", 4));
  EXPECT_EQ(Text(s, p + 52, 16), std::string("0123456789abcde\0", 16));
  EXPECT_EQ(WordAt(s, p + 68), 24);
  EXPECT_EQ(WordAt(s, p + 72), 25);
  EXPECT_EQ(WordAt(s, p + 76), 66);
  EXPECT_EQ(WordAt(s, p + 80), 0);
  // Eight words in a row, and the chair's word28, set to 53 in the fixture, is stored in the last
  // of them.
  const int32_t words46_53[] = {46, 50 + kOwn, 5000 + kOwn, 0, 0, 0, 0, 53};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(WordAt(s, p + 84 + i * 4), words46_53[i]) << i;
  EXPECT_TRUE(AllZero(s, p + 116, 64));
  // Seat 0 does have a user, but this format takes its players from the chair records.
  EXPECT_TRUE(AllZero(s, 424, 180));  // chair 0 has no chair record

  const size_t r = 424 + 6 * 180;
  EXPECT_EQ(WordAt(s, r + 4), 211040);
  EXPECT_EQ(WordAt(s, r + 15 + 4), 229500);
}

TEST_F(ReplayFixture, RoundTripPlacesEveryRecord) {
  for (ReplayFormat format : {ReplayFormat::kTable, ReplayFormat::kMatch}) {
    SCOPED_TRACE(int(format));
    const Bytes file = Record(format);
    test::RecordsApp player;
    // Values that differ from the file's, so that 501 and chair 1 below can only have come from
    // Load.
    player.SetOwnUser(7, 5);
    CReplayStream s(player, format);
    ASSERT_TRUE(s.Load(file.data(), file.size()));
    EXPECT_TRUE(player.boxes.empty());
    EXPECT_EQ(player.GetUserId(), kOwn);
    EXPECT_EQ(player.GetMyChair(), 1);
    // The reader keeps the header and the unpacked body in one buffer, and its record offsets
    // count from the start of the header.
    EXPECT_EQ(s.GetStream(), Unpack(file, s.GetHeaderLength()));
    EXPECT_EQ(s.GetRecordCount(), 2);
    EXPECT_EQ(s.GetLastTime(), 250);
    EXPECT_EQ(s.GetPlayerCount(), 6);
    const size_t table_at = s.GetHeaderLength();
    EXPECT_EQ(s.GetTableRecord(), s.GetStream().data() + table_at);
    EXPECT_EQ(s.GetPlayerRecord(5),
              s.GetStream().data() + table_at + s.GetTableRecordLength() +
                  5 * s.GetPlayerRecordLength());
    // Six players have the indexes 0 to 5, and the next index gives null instead of a pointer into
    // the records behind them.
    EXPECT_EQ(s.GetPlayerRecord(6), nullptr);
    EXPECT_EQ(s.GetBlock(), nullptr);
    EXPECT_EQ(s.GetFirstRecordOffset(), format == ReplayFormat::kTable ? 324u + 6 * 192
                                                                       : 424u + 6 * 180);
    auto first = s.ReadRecord(s.GetFirstRecordOffset());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type, 211040);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first->payload), first->length), "abc");
    auto second = s.ReadRecord(first->next);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->elapsed, 250);
    EXPECT_EQ(second->length, 5u);
    EXPECT_EQ(second->next, s.GetStream().size());
    // The last record's next is the size of the stream, and reading there gives nothing. That is
    // how a loop over the records ends.
    EXPECT_FALSE(s.ReadRecord(second->next));
  }
}

TEST_F(ReplayFixture, PlayerRecordsReadBackIntoUserRecords) {
  const Bytes file = Record(ReplayFormat::kTable);
  test::RecordsApp player;
  CReplayStream s(player, ReplayFormat::kTable);
  ASSERT_TRUE(s.Load(file.data(), file.size()));
  ReplayTableRecord1 head;
  // Copied out instead of cast, as the record lies in a byte buffer.
  std::memcpy(&head, s.GetTableRecord(), sizeof head);
  player.ApplyReplayTableHead(head);
  EXPECT_EQ(player.GetRoomId(), 77);
  EXPECT_EQ(player.GetTableNo(), 9);
  // The player count of the file, which covers empty chairs as well, and not the two users who
  // were seated.
  EXPECT_EQ(player.GetSeatedCount(), 6);
  EXPECT_TRUE(player.IsSilverRoom());
  EXPECT_EQ(player.GetRoomOptions(), 0x48);
  for (int c = 0; c < 6; ++c) {
    ReplayPlayerRecord1 r;
    std::memcpy(&r, s.GetPlayerRecord(c), sizeof r);
    player.LoadReplayUserRecord(*player.GetSeatUser(c), r);
  }
  const UserRecord& own = *player.GetSeatUser(1);
  const UserRecord& was = *app.GetSeatUser(1);
  EXPECT_EQ(own.userId, kOwn);
  EXPECT_EQ(own.flags, was.flags);
  EXPECT_EQ(own.chair, 1);
  EXPECT_EQ(own.state, 19);
  EXPECT_EQ(own.levelIndex, 21);
  EXPECT_STREQ(own.levelName, "level");
  EXPECT_EQ(own.silver, was.silver);
  EXPECT_EQ(own.score, was.score);
  EXPECT_EQ(own.word28, 28);
  EXPECT_EQ(own.bouts, 93);
  EXPECT_EQ(own.onlineSeconds, 3600);
  EXPECT_EQ(player.GetUserDisplayName(kOwn), "own[二号名字很长的]");
  // These chairs were saved as zero records, and loading one must leave its chair free.
  for (int c = 2; c < 6; ++c) EXPECT_FALSE(player.IsChairTaken(c)) << c;

  // Format 2's records go back into the chair forms.
  const Bytes file2 = Record(ReplayFormat::kMatch);
  CReplayStream s2(player, ReplayFormat::kMatch);
  ASSERT_TRUE(s2.Load(file2.data(), file2.size()));
  ReplayTableRecord2 t2;
  std::memcpy(&t2, s2.GetTableRecord(), sizeof t2);
  SnapshotHead snap{};
  CReplayStream::ReadTableRecord2(t2, snap);
  EXPECT_EQ(snap.tableNo, 23);
  EXPECT_EQ(snap.words29_35[6], 296);
  ReplayPlayerRecord2 p2;
  std::memcpy(&p2, s2.GetPlayerRecord(1), sizeof p2);
  ChairRecord c{};
  // Turns the saved layout back into a chair record, so the file's word 53 ends up in word28
  // again.
  CReplayStream::ReadPlayerRecord2(p2, c);
  EXPECT_EQ(c.userId, kOwn);
  EXPECT_EQ(c.value, 24);
  EXPECT_EQ(c.word66, 66);
  EXPECT_EQ(c.silver, 5000 + kOwn);
  EXPECT_EQ(c.word28, 53);
  EXPECT_STREQ(c.secondName, "0123456789abcde");
}

TEST_F(ReplayFixture, RecordingWithoutRecords) {
  const Bytes file = Record(ReplayFormat::kTable, false);
  EXPECT_EQ(WordAt(file, 52), 0);
  // The last time comes from the records and not from the save, so it stays 0 although the
  // recording ran for 1.5 s.
  EXPECT_EQ(WordAt(file, 56), 0);
  EXPECT_EQ(WordAt(file, 64), 216 + 6 * 192);
  CReplayStream s(app, ReplayFormat::kTable);
  ASSERT_TRUE(s.Load(file.data(), file.size()));
  // Without records the first offset is already the end of the stream: 108 + 216 + 6 * 192 = 1476.
  EXPECT_EQ(s.GetFirstRecordOffset(), s.GetStream().size());
}

TEST_F(ReplayFixture, StoredBlockIsFoundAtItsOffset) {
  CReplayStream s(app, ReplayFormat::kTable);
  s.BeginRecord();
  s.WriteTableRecord();
  s.AppendRecord(211040, "x", 1);
  // A block comes with a record head of its own: time 0, type 211050, length 4 and one word of
  // payload. AppendBlock takes these bytes as they are, which is why ReadRecord can read it at
  // block_at.
  const Bytes block = test::Words({0, 211050, 4, 0x0A0B0C0D});
  // Taken before the append, so it is the place where the block will start. The header stores this
  // offset into the unpacked stream.
  const size_t block_at = s.GetStream().size();
  s.AppendBlock(block.data(), uint32_t(block.size()));
  // A record behind the block, so the stored offset cannot simply be that of the last record. It
  // also shows a null payload of length 0.
  s.AppendRecord(211080, nullptr, 0);
  const std::string path = folder / "block.tvrep";
  ASSERT_TRUE(s.Save(path, true));
  const Bytes file = ReadFile(path);
  EXPECT_EQ(WordAt(file, 60), int32_t(block_at));
  ASSERT_TRUE(s.Load(file.data(), file.size()));
  ASSERT_NE(s.GetBlock(), nullptr);
  EXPECT_EQ(s.GetBlock(), s.GetStream().data() + block_at);
  EXPECT_EQ(s.ReadRecord(block_at)->type, 211050);
}

TEST_F(ReplayFixture, SaveWithoutWritingEmptiesTheStream) {
  CReplayStream s(app, ReplayFormat::kTable);
  s.BeginRecord();
  s.WriteTableRecord();
  const std::string path = folder / "unwritten.tvrep";
  // Save returns whether a file was written, but it ends the recording and empties the stream in
  // either case.
  EXPECT_FALSE(s.Save(path, false));
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_FALSE(test::file_exists(path));
  // A folder that does not exist: not written, logged, emptied all the same.
  s.BeginRecord();
  EXPECT_FALSE(s.Save(folder / "missing/x.tvrep", true));
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_FALSE(log.empty());
  // Records outside a recording go nowhere.
  s.AppendRecord(229500, "x", 1);
  EXPECT_TRUE(s.IsEmpty());
}

TEST_F(ReplayFixture, GameTypeAndVersionTexts) {
  const Bytes file = Record(ReplayFormat::kTable);
  {
    test::RecordsApp other_version;
    Bytes old = file;
    test::PutWord(old, 20, 3);
    test::PutWord(old, 24, 2);
    CReplayStream s(other_version, ReplayFormat::kTable);
    // Another version only brings a warning box, and the file loads all the same. The words at 20
    // and 24 are the two parts of the version, here 3,2 against the reader's 4,0.
    EXPECT_TRUE(s.Load(old.data(), old.size()));
    ASSERT_EQ(other_version.boxes.size(), 1u);
    EXPECT_EQ(other_version.boxes[0],
              "当前游戏版本:4,0，录像版本:3,2,可能出现无法预料的观看错误!");
    EXPECT_EQ(other_version.calls[0], "ShowMsgBox:10,0");
  }
  const char* kWrongGame = "游戏类型不符，请选择本游戏的Replay";
  {
    // Another game's file, although its version matches.
    Bytes other = file;
    // Changes only the name field, so it is the name alone that makes the reader refuse.
    std::memcpy(other.data() + 6, "vrsx", 4);
    CReplayStream s(app, ReplayFormat::kTable);
    EXPECT_FALSE(s.Load(other.data(), other.size()));
    EXPECT_EQ(app.boxes, std::vector<std::string>{kWrongGame});
  }
  for (ReplayFormat reader : {ReplayFormat::kTable, ReplayFormat::kMatch}) {
    // A file of the other format is never misread.
    const Bytes wrong = Record(reader == ReplayFormat::kTable ? ReplayFormat::kMatch
                                                              : ReplayFormat::kTable);
    test::RecordsApp player;
    // Own values that must survive, as a refused file may not change the user.
    player.SetOwnUser(7, 5);
    CReplayStream s(player, reader);
    EXPECT_FALSE(s.Load(wrong.data(), wrong.size()));
    EXPECT_EQ(player.boxes, std::vector<std::string>{kWrongGame});
    EXPECT_EQ(player.GetUserId(), 7);
  }
}

TEST_F(ReplayFixture, DamagedFilesAreRefusedWithNothingChanged) {
  const Bytes good = Record(ReplayFormat::kTable);
  const Bytes header(good.begin(), good.begin() + 108);
  const Bytes stream = Unpack(good, 108);
  const Bytes body(stream.begin() + 108, stream.end());
  // 1368, counted without the header. Offsets stored in the header include it, hence the 108 added
  // in the block cases below.
  const size_t first = 216 + 6 * 192;  // body offset of the first record

  struct Case {
    const char* name;
    Bytes file;
  };
  std::vector<Case> cases;
  cases.push_back({"cut header", Bytes(good.begin(), good.begin() + 107)});
  cases.push_back({"cut zlib", Bytes(good.begin(), good.end() - 3)});
  Bytes huge = good;
  // Only the stated length changes; the packed bytes are still those of the good file.
  test::PutWord(huge, 64, int32_t(kReplayMaxBodyBytes + 1));
  cases.push_back({"huge body length", huge});
  Bytes longer = good;
  test::PutWord(longer, 64, WordAt(good, 64) + 1);
  cases.push_back({"body shorter than stated", longer});
  Bytes past = body;
  // One byte too many shifts the next head, whose length word then reads 00 00 00 31, the '1' of
  // "12345" being its top byte. That is 0x31000000, far past the end.
  test::PutWord(past, first + 8, 4);  // "abc" claims 4 bytes
  cases.push_back({"record past the end", Pack(header, past, 64)});
  Bytes head_cut = body;
  // One byte behind the last record, where a record head would need twelve.
  head_cut.push_back(0);
  cases.push_back({"a record head cut", Pack(header, head_cut, 64)});
  Bytes count = header;
  // The stream holds two records, so the stated count does not match what a walk finds.
  test::PutWord(count, 52, 3);
  cases.push_back({"count too large", Pack(count, body, 64)});
  Bytes negative = header;
  test::PutWord(negative, 52, -1);
  cases.push_back({"negative count", Pack(negative, body, 64)});
  Bytes nine = body;
  // Word 2 of the table record is the number of player records.
  test::PutWord(nine, 8, 9);
  cases.push_back({"9 players", Pack(header, nine, 64)});
  Bytes seven = body;
  test::PutWord(seven, 8, 7);  // more than the game's chairs
  cases.push_back({"7 players", Pack(header, seven, 64)});
  Bytes block = header;
  test::PutWord(block, 60, int32_t(108 + body.size()));
  cases.push_back({"block past the end", Pack(block, body, 64)});
  Bytes inside = header;
  // Inside the stream but four bytes into the first record, so the size of the stream alone is not
  // enough to check the offset.
  test::PutWord(inside, 60, int32_t(108 + first + 4));
  cases.push_back({"block inside a record", Pack(inside, body, 64)});
  // The table record needs 216 bytes, and this body ends after 200.
  cases.push_back({"no table record", Pack(header, Bytes(body.begin(), body.begin() + 200), 64)});
  Bytes chair = header;
  test::PutWord(chair, 72, 8);
  cases.push_back({"recording chair 8", Pack(chair, body, 64)});
  Bytes name = good;
  std::memcpy(name.data() + 6, "vrskvrskvr", 10);  // fills the field, no NUL
  cases.push_back({"name without NUL", name});

  for (const Case& c : cases) {
    test::RecordsApp player;
    player.SetOwnUser(7, 5);
    CReplayStream s(player, ReplayFormat::kTable);
    ASSERT_TRUE(s.Load(good.data(), good.size())) << c.name;
    // Loading the good file has just set the own user to 501, so the old values go back in before
    // the damaged file is tried.
    player.SetOwnUser(7, 5);
    const Bytes held = s.GetStream();
    // Drops earlier lines, so that the size below counts just this refusal, which must log exactly
    // one.
    log.clear();
    EXPECT_FALSE(s.Load(c.file.data(), c.file.size())) << c.name;
    EXPECT_EQ(player.GetUserId(), 7) << c.name;
    EXPECT_EQ(player.GetMyChair(), 5) << c.name;
    EXPECT_EQ(s.GetStream(), held) << c.name;
    EXPECT_EQ(log.size(), 1u) << c.name;
  }
}

// Writes the replay fuzz target's seeds when TAVREL_WRITE_CORPUS names the
// corpus folder; otherwise checks that each stored seed still loads.
TEST_F(ReplayFixture, SeedCorpusLoads) {
  if (const char* to = std::getenv("TAVREL_WRITE_CORPUS")) {
    const std::pair<const char*, Bytes> seeds[] = {
        {"/table", Record(ReplayFormat::kTable)},
        {"/match", Record(ReplayFormat::kMatch)},
        {"/no_records", Record(ReplayFormat::kTable, false)},
    };
    // Writes the seeds and then goes on to the check below, so fresh seeds are loaded in the same
    // run.
    for (const auto& [name, bytes] : seeds)
      test::write_text(std::string(to) + name, std::string(bytes.begin(), bytes.end()));
  }
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  int seeds = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(source) + "/fuzz/corpus/replay_file")) {
    const Bytes bytes = ReadFile(entry.path());
    test::RecordsApp player;
    CReplayStream table(player, ReplayFormat::kTable);
    CReplayStream match(player, ReplayFormat::kMatch);
    // The reader is not told a seed's format, so both are tried, and the match reader runs only if
    // the table reader refuses.
    EXPECT_TRUE(table.Load(bytes.data(), bytes.size()) ||
                match.Load(bytes.data(), bytes.size()))
        << entry.path();
    ++seeds;
  }
  // An exact count, so that a lost seed is noticed. Whoever adds one to the folder has to raise
  // it.
  EXPECT_EQ(seeds, 5);  // the three above and two files of tavrel_sample_replay
}

}  // namespace replay_stream_test
