// The application's records: lookups, the hall's entry data in both forms,
// the server's seat records and snapshots, and the record-form conversions.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/net_log.h"
#include "shell/hall_cipher.h"
#include "tests/support/hall_record_writer.h"
#include "tests/support/records_app.h"
#include "tests/support/temp_folder.h"

namespace game_app_records_test {

using test::Bytes;
using test::MakeUser;

// The client's own user in every test here; the loaders search for this id to find the own seat.
constexpr int32_t kOwn = 501;

// An app whose command line says: user 501 on chair 1 of table 9, playing.
struct RecordsFixture : ::testing::Test {
  test::RecordsApp app;
  void SetUp() override {
    app.GetCommandLine().userId = kOwn;
    app.GetCommandLine().chair = 1;
    app.GetCommandLine().tableNo = 9;
  }
  // Seats three users on chairs 1, 0 and 4 and lets a fourth watch chair 1. The own user is listed
  // first but sits on chair 1, so a loader that took the list position for the chair would be
  // caught.
  test::GameEntry Entry() {
    test::GameEntry e;
    e.room.roomId = 77;
    e.table.tableNo = 9;
    e.seated = {MakeUser(kOwn, 1, "own"), MakeUser(502, 0, "left", "second"),
                MakeUser(503, 4, "far")};
    e.watching = {MakeUser(601, 1, "watcher", "", true)};
    return e;
  }
  // Sends the entry through its byte form, so each test using it exercises the reading of the
  // record as well.
  bool Load(const test::GameEntry& e) {
    const Bytes b = test::WriteGameEnterData(e);
    return app.LoadGameEnterData(b.data(), b.size());
  }
};

// User 502 is put in both lists to show which copy answers: the seat wins for the name, the chair
// and the player check, while flag 0x1000 is read from the onlooker copy.
TEST_F(RecordsFixture, LookupsFindPlayersBeforeOnlookers) {
  auto e = Entry();
  UserRecord twice = MakeUser(502, 0, "twice-watching", "", true);
  twice.flags = 0x1000;  // only the onlooker copy has it
  e.watching.push_back(twice);
  // The array starts at word 38, so index 3 is word 41, the one GetUserField41 returns.
  e.seated[1].words38_42[3] = 4141;
  ASSERT_TRUE(Load(e));

  EXPECT_EQ(app.FindUser(502), app.GetSeatUser(0));
  EXPECT_TRUE(app.IsPlayer(502));
  EXPECT_FALSE(app.IsLooker(502));
  EXPECT_TRUE(app.IsLooker(601));
  EXPECT_FALSE(app.IsPlayer(601));
  EXPECT_EQ(app.GetUserChair(503), 4);
  EXPECT_EQ(app.GetUserChair(601), 1);  // an onlooker's chair is the one watched
  EXPECT_EQ(app.GetUserChair(999), -1);
  EXPECT_EQ(app.FindUser(0), nullptr);  // 0 marks an empty slot, never a user
  EXPECT_FALSE(app.IsPlayer(0));
  EXPECT_TRUE(app.IsChairTaken(4));
  EXPECT_FALSE(app.IsChairTaken(5));
  EXPECT_FALSE(app.IsChairTaken(8));
  EXPECT_EQ(app.GetChairUserId(0), 502);
  EXPECT_EQ(app.GetUserName(502), "left");
  EXPECT_EQ(app.GetUserDisplayName(502), "left[second]");
  EXPECT_EQ(app.GetChairDisplayName(4), "far");  // empty second name: the nickname alone
  EXPECT_EQ(app.GetChairUserName(5), "");
  EXPECT_EQ(app.GetUserDisplayName(999), "");
  EXPECT_TRUE(app.UserHasFlag1000(502));  // the onlooker record decides
  EXPECT_FALSE(app.UserHasFlag1(502));
  EXPECT_EQ(app.GetUserField41(502), 4141);
  EXPECT_EQ(app.GetUserField41(999), 0);
  EXPECT_EQ(app.GetSeatedCount(), 3);
  EXPECT_EQ(app.GetRoomId(), 77);
}

TEST_F(RecordsFixture, EntryFilterLeavesOutOthersWithStatus12) {
  // Another user is left out when three things meet: option 0x40 is set, option 2 is not, and the
  // status is 12. Each later row changes one of these, or gives status 12 to the own user instead.
  struct Case {
    const char* name;
    int32_t options;
    int32_t own_status, other_status;
    int want_seated;
  } cases[] = {
      {"option 0x40 without 2: the other is left out", 0x40, 0, 12, 1},
      {"the own record is never left out", 0x40, 12, 0, 2},
      {"option 2 as well: kept", 0x42, 0, 12, 2},
      {"no option 0x40: kept", 0x00, 0, 12, 2},
      {"another status: kept", 0x40, 0, 11, 2},
  };
  for (const Case& c : cases) {
    // The same app loads every row, so a load has to replace the seats of the one before. The
    // other user is on chair 3, which is therefore taken exactly when two are seated.
    test::GameEntry e;
    e.room.roomOptions = c.options;
    e.seated = {MakeUser(kOwn, 1, "own"), MakeUser(502, 3, "other")};
    e.seated[0].status = c.own_status;
    e.seated[1].status = c.other_status;
    EXPECT_TRUE(Load(e)) << c.name;
    EXPECT_EQ(app.GetSeatedCount(), c.want_seated) << c.name;
    EXPECT_EQ(app.IsChairTaken(3), c.want_seated == 2) << c.name;
  }
}

TEST_F(RecordsFixture, OwnRecordMustAgreeWithTheCommandLine) {
  // The command line says chair 1 and not watching. The own record must be present and agree on
  // both, or the whole load fails.
  struct Case {
    const char* name;
    int32_t own_chair, own_looker;
    bool seated;
    bool want;
  } cases[] = {
      {"agrees", 1, 0, true, true},
      {"another chair", 2, 0, true, false},
      {"says looker", 1, 1, true, false},
      {"missing", 1, 0, false, false},
  };
  for (const Case& c : cases) {
    test::GameEntry e;
    // Another player is there in every row, so the row without the own record fails for that
    // reason and not for an empty table.
    e.seated = {MakeUser(503, 4, "far")};
    if (c.seated) {
      e.seated.push_back(MakeUser(kOwn, c.own_chair, "own"));
      e.seated.back().looker = c.own_looker;
    }
    EXPECT_EQ(Load(e), c.want) << c.name;
  }
  // A watching client finds itself among the onlookers.
  app.GetCommandLine().looker = 1;
  // Now nobody is seated and the own record is among the onlookers, which is where a watching
  // client is looked for.
  test::GameEntry e;
  e.watching = {MakeUser(kOwn, 1, "own", "", true)};
  EXPECT_TRUE(Load(e));
}

TEST_F(RecordsFixture, DamagedEntryDataIsRefusedAndChangesNothing) {
  // Loads sound data first, so a refused record that still changed something would show as a
  // difference from room 77 and its three players.
  ASSERT_TRUE(Load(Entry()));
  const Bytes good = test::WriteGameEnterData(Entry());
  constexpr size_t kTable = sizeof(RoomInfo);
  struct Case {
    const char* name;
    Bytes bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"cut inside the room block", Bytes(good.begin(), good.begin() + 400)});
  cases.push_back({"cut inside the last record", Bytes(good.begin(), good.end() - 1)});
  Bytes seven = good;
  // The table block follows the room block directly; the number seated is at its byte 8 and the
  // number of onlookers at byte 12.
  test::PutWord(seven, kTable + 8, 7);  // more seated than the game's 6 chairs
  cases.push_back({"7 seated", seven});
  Bytes many = good;
  test::PutWord(many, kTable + 12, 65);
  cases.push_back({"65 onlookers", many});
  Bytes negative = good;
  // A negative count must be refused before it is used as a size, where it would turn into a huge
  // unsigned number.
  test::PutWord(negative, kTable + 12, -1);
  cases.push_back({"negative onlookers", negative});
  Bytes chair = good;
  // Byte 144 of a user record is its chair. The first record starts right behind the room and
  // table blocks, and chairs run from 0 to 7.
  test::PutWord(chair, sizeof(RoomInfo) + sizeof(TableInfo) + 144, 8);
  cases.push_back({"chair 8", chair});
  Bytes levels = good;
  test::PutWord(levels, 80 * 4, 1);  // a level list is announced but absent
  cases.push_back({"level text missing", levels});
  cases.push_back({"nothing", Bytes()});

  // The loader has to check the whole record before it stores anything: room, seats and onlookers
  // are all compared with the first load after each refusal.
  for (Case& c : cases) {
    test::PutWord(c.bytes, 0, 12345);  // a room id that must not arrive
    EXPECT_FALSE(app.LoadGameEnterData(c.bytes.data(), c.bytes.size())) << c.name;
    EXPECT_EQ(app.GetRoomId(), 77) << c.name;
    EXPECT_EQ(app.GetSeatedCount(), 3) << c.name;
    EXPECT_EQ(app.GetChairUserId(0), 502) << c.name;
    EXPECT_TRUE(app.IsLooker(601)) << c.name;
  }
}

TEST_F(RecordsFixture, LevelListIsReadNulEndedInAtMost60Parts) {
  auto e = Entry();
  e.with_levels = true;
  // The empty part at index 3 ends the list, so the text behind it is not found at index 4. A
  // negative index gives an empty name too.
  e.levels = "新手|Bronze|Silver||after the empty part";
  ASSERT_TRUE(Load(e));
  EXPECT_EQ(app.LookupLevelName(0), "新手");
  EXPECT_EQ(app.LookupLevelName(2), "Silver");
  EXPECT_EQ(app.LookupLevelName(3), "");
  EXPECT_EQ(app.LookupLevelName(4), "");
  EXPECT_EQ(app.LookupLevelName(-1), "");

  // 70 parts fill all 360 bytes without a NUL: the first 60 count.
  std::string text;
  // Each part takes 5 bytes, four letters and a bar, so 70 parts make 350 bytes and the resize
  // adds ten z. Part 59 is HHHH, since 59 % 26 is 7; part 60 is in the text but past the limit.
  for (int i = 0; i < 70; ++i) text += std::string(4, char('A' + i % 26)) + "|";
  text.resize(kLevelTextBytes, 'z');
  e.levels = text;
  ASSERT_TRUE(Load(e));
  EXPECT_EQ(app.LookupLevelName(59), std::string(4, char('A' + 59 % 26)));
  EXPECT_EQ(app.LookupLevelName(60), "");
}

TEST_F(RecordsFixture, MatchEntryKeepsTheLongRoomBlockBesideTheTableBlock) {
  test::MatchEntry m;
  m.room.roomId = 88;
  // Gives every word of the tail its own value, so a shifted or shortened copy would not end in
  // 1031.
  for (int i = 0; i < 32; ++i) m.room_tail[i] = 1000 + i;
  m.table.tableNo = 31;
  m.table.seatedCount = 6;
  m.own = MakeUser(kOwn, 5, "own");
  test::SetField(m.match.title, "周末赛");
  test::SetField(m.match.text2, "second text");
  Bytes bytes = test::WriteMatchEnterData(m);
  ASSERT_EQ(bytes.size(), kMatchEnterDataBytes);

  // One byte short is already too little. Neither this refusal nor the next may set the room id or
  // the window title, which is why both are checked before the good load.
  EXPECT_FALSE(app.LoadMatchEnterData(bytes.data(), bytes.size() - 1));
  Bytes crowded = bytes;
  // The match room block is longer than the ordinary one, so the seated count is found behind
  // kMatchRoomWords words of 4 bytes, again at byte 8 of the table block.
  test::PutWord(crowded, kMatchRoomWords * 4 + 8, 9);  // nine seated
  EXPECT_FALSE(app.LoadMatchEnterData(crowded.data(), crowded.size()));
  EXPECT_EQ(app.GetRoomId(), 0u);
  EXPECT_TRUE(app.calls.empty());

  ASSERT_TRUE(app.LoadMatchEnterData(bytes.data(), bytes.size()));
  EXPECT_EQ(app.GetRoomId(), 88);
  EXPECT_EQ(app.GetMatchRoomTail()[31], 1031);
  EXPECT_EQ(app.GetTableNo(), 31);  // the table block, not the room block's tail
  EXPECT_EQ(app.GetTableInfo().seatedCount, 6);
  // The own record says chair 5 and the command line chair 1, yet the single player of a match
  // entry goes to seat 0 and the own chair follows.
  EXPECT_EQ(app.GetChairUserId(0), kOwn);
  EXPECT_EQ(app.GetMyChair(), 0);
  EXPECT_EQ(app.GetMatchTitle(), "周末赛");
  EXPECT_EQ(app.GetMatchText2(), "second text");
  EXPECT_EQ(app.calls, std::vector<std::string>{"Title:周末赛"});
}

TEST_F(RecordsFixture, PackAndUnpackCarryEveryCompactField) {
  // The name is put in the app's level list, not in the record: packing looks it up by levelIndex,
  // 3 here. Its eight characters take 16 bytes in GBK.
  app.GetLevelNames().Set(3, "黄金段位名字很长");  // longer than the 15-byte field
  UserRecord u = MakeUser(kOwn, 2, "nick", "second");
  u.flags = 0x1001;
  u.status = 4;
  u.tableNo = 9;
  u.word17 = 17;
  u.word18 = 18;
  u.state = 19;
  u.word28 = 28;
  u.word29 = 29;
  u.levelIndex = 3;
  u.wins = 1;
  u.losses = 2;
  u.draws = 3;
  u.bouts = 6;
  u.onlineSeconds = 3599;
  uint8_t compact[kCompactUserRecordBytes];
  app.PackUserRecord(compact, std::span<const uint8_t, kUserRecordBytes>(
                                  reinterpret_cast<const uint8_t*>(&u), sizeof u));
  // Starts zeroed, so a field that packing or unpacking leaves out reads as 0 and fails its check
  // below.
  UserRecord back{};
  app.UnpackUserRecord(std::span<uint8_t, kUserRecordBytes>(reinterpret_cast<uint8_t*>(&back),
                                                            sizeof back),
                       compact);

  EXPECT_EQ(back.userId, kOwn);
  EXPECT_EQ(back.flags, 0x1001u);
  EXPECT_EQ(back.status, 4);
  EXPECT_EQ(back.tableNo, 9);
  EXPECT_EQ(back.chair, 2);
  EXPECT_EQ(back.word17 + back.word18 + back.state + back.word28 + back.word29,
            17 + 18 + 19 + 28 + 29);
  EXPECT_STREQ(back.nickname, "nick");
  EXPECT_STREQ(back.secondName, "second");
  EXPECT_EQ(back.silver, u.silver);
  EXPECT_EQ(back.score, u.score);
  EXPECT_EQ(back.wins + back.losses + back.draws, 6);
  EXPECT_EQ(back.bouts, 6);
  EXPECT_EQ(back.onlineSeconds, 3599);
  // Derived from the seconds when unpacking: 3599 / 60 rounds down to 59.
  EXPECT_EQ(back.onlineMinutes, 59);
  EXPECT_STREQ(back.levelName, "黄金段位名字很");  // 14 bytes: whole characters only
}

TEST_F(RecordsFixture, LongSecondNamesAreCutOnACharacterBoundary) {
  // 14 ASCII bytes and then a two-byte character that would take bytes 14-15.
  ChairRecord cr = test::MakeChair(kOwn, "nick", "abcdefghijklmn中文");
  UserRecord u{};
  // Converts a record of the own user for chair 3 of table 12, which also moves the client's own
  // position there. That is why the command line's chair is set back to 1 before the load below:
  // the loader compares it with the own record.
  app.ConvertChairRecord(u, cr, 3, 12);
  EXPECT_STREQ(u.secondName, "abcdefghijklmn");
  EXPECT_EQ(app.GetMyChair(), 3);  // the own user moved the own chair and table
  EXPECT_EQ(app.GetMyTableNo(), 12);
  EXPECT_EQ(u.looker, 0);

  // A hall record whose 16-byte field has no NUL.
  app.GetCommandLine().chair = 1;
  test::GameEntry e;
  // Both names fill their fields to the last byte. Reading must stop inside the field and keeps
  // one byte less, 31 of 32 and 15 of 16, instead of running on into the next field.
  e.seated = {MakeUser(kOwn, 1, std::string(32, 'n'), "0123456789abcdef")};
  ASSERT_TRUE(Load(e));
  EXPECT_EQ(app.GetUserDisplayName(kOwn), std::string(31, 'n') + "[0123456789abcde]");
}

TEST_F(RecordsFixture, ServerTableRecordsRebuildTheSeats) {
  ASSERT_TRUE(Load(Entry()));
  // The order in the list differs from the chairs on purpose: entries 0, 1 and 2 name chairs 5, 0
  // and 2. Seating by position and seating by chair therefore give different tables.
  const std::vector<CompactUserRecord> three = {test::MakeCompact(700, 5, "a"),
                                                test::MakeCompact(kOwn, 0, "own"),
                                                test::MakeCompact(702, 2, "c")};
  // By user id: entry i goes to seat i; the own chair is the own entry's index.
  Bytes by_id = test::WriteSeatsByUserId(44, three);
  // The entries' chair fields are not used here. The own user is entry 1, so the own chair becomes
  // 1, although the entry itself says 0.
  app.RebuildSeatsByUserId(by_id.data(), uint32_t(by_id.size()));
  EXPECT_EQ(app.GetMyChair(), 1);
  EXPECT_EQ(app.GetMyTableNo(), 44);
  EXPECT_EQ(app.GetTableNo(), 44);
  EXPECT_EQ(app.GetSeatedCount(), 3);
  EXPECT_EQ(app.GetChairUserId(0), 700);
  EXPECT_EQ(app.GetChairUserId(2), 702);
  EXPECT_FALSE(app.IsChairTaken(4));  // cleared

  // From the table: each entry goes to the seat of its own chair.
  Bytes from = test::WriteSeatsFromTable(45, 0, three);
  // Now the chair field decides: user 700 moves to seat 5 and the own user to seat 0. Seat 1,
  // filled by the load before, has to be empty again.
  app.RebuildSeatsFromTable(from.data(), uint32_t(from.size()));
  EXPECT_EQ(app.GetMyChair(), 0);
  EXPECT_EQ(app.GetTableNo(), 45);
  EXPECT_EQ(app.GetChairUserId(5), 700);
  EXPECT_EQ(app.GetChairUserId(0), kOwn);
  EXPECT_FALSE(app.IsChairTaken(1));

  // Other seats: every entry but the one on the own chair (0) is unpacked.
  auto others = three;
  others[0].userId = 800;
  others[1].userId = 801;
  Bytes other = test::WriteOtherSeats(others);
  // The entry's chair decides whether it is skipped, but its position decides where it goes. Entry
  // 0 thus lands in seat 0 and replaces the own user's record there, though it names chair 5.
  // Without the new ids 800 and 801 the test could not tell a fresh record from an old one.
  app.UpdateOtherSeats(other.data(), uint32_t(other.size()));
  EXPECT_EQ(app.GetChairUserId(0), 800);  // entry 0, chair 5 != own chair 0
  EXPECT_EQ(app.GetChairUserId(1), 0);    // entry 1 sits on the own chair: left
}

TEST_F(RecordsFixture, DamagedServerTableRecordsAreRefused) {
  const std::vector<CompactUserRecord> one = {test::MakeCompact(700, 5, "a")};
  struct Case {
    const char* name;
    Bytes bytes;
    // A plain function pointer is enough, as the lambdas below capture nothing.
    void (*apply)(test::RecordsApp&, const Bytes&);
  };
  auto by_id = [](test::RecordsApp& a, const Bytes& b) {
    a.RebuildSeatsByUserId(b.data(), uint32_t(b.size()));
  };
  auto from = [](test::RecordsApp& a, const Bytes& b) {
    a.RebuildSeatsFromTable(b.data(), uint32_t(b.size()));
  };
  // This loader reports a refusal by its result, so it is checked here. The two seat loaders
  // return nothing, and for them the log line and the unchanged seats are the evidence.
  auto snapshot = [](test::RecordsApp& a, const Bytes& b) {
    EXPECT_FALSE(a.LoadTableSnapshot(b.data(), uint32_t(b.size())));
  };
  Bytes cut = test::WriteSeatsByUserId(1, one);
  cut.pop_back();
  Bytes seven = test::WriteSeatsByUserId(1, one);
  // The entry count is at byte 8 of this record. Seven is more than the game's six chairs, though
  // one entry follows.
  test::PutWord(seven, 8, 7);
  Bytes bad_chair = test::WriteSeatsFromTable(1, 0, {test::MakeCompact(700, 8, "a")});
  Bytes bad_own = test::WriteSeatsFromTable(1, 9, one);
  Bytes snap_cut = test::WriteSnapshot({}, {test::MakeChair(700, "a")});
  snap_cut.pop_back();
  Bytes snap_many = test::WriteSnapshot({}, {});
  // In a snapshot the number of chair records is at byte 12.
  test::PutWord(snap_many, 12, 9);
  Case cases[] = {
      {"by user id, cut", cut, by_id},
      {"by user id, 7 entries", seven, by_id},
      {"from table, chair 8", bad_chair, from},
      {"from table, own chair 9", bad_own, from},
      {"from table, head only", Bytes(60, 0), from},
      {"snapshot, cut", snap_cut, snapshot},
      {"snapshot, 9 chairs", snap_many, snapshot},
  };
  std::vector<std::string> log;
  // The capture writes into the local `log`, so the previous one is kept and put back at the end
  // of the test.
  const LogCapture previous =
      SetLogCapture([&log](std::string_view line) { log.emplace_back(line); });
  for (const Case& c : cases) {
    // Each case starts from the same loaded table. The log is cleared after this load, so the
    // single line expected below belongs to the refusal.
    ASSERT_TRUE(Load(Entry()));
    log.clear();
    c.apply(app, c.bytes);
    EXPECT_EQ(log.size(), 1u) << c.name;
    EXPECT_EQ(app.GetChairUserId(0), 502) << c.name;
    EXPECT_EQ(app.GetMyChair(), 1u) << c.name;
    EXPECT_EQ(app.GetTableNo(), 9u) << c.name;
  }
  SetLogCapture(previous);
}

TEST_F(RecordsFixture, SnapshotConvertsChairRecordsIntoSeats) {
  // Seats users on chairs 0, 1 and 4 first. The snapshot has two chair records, so seat 4 must be
  // cleared and not keep its old player.
  ASSERT_TRUE(Load(Entry()));
  SnapshotHead head{};
  head.roomId = 66;
  head.snapshotValue = 0x5151;
  head.tableNo = 23;
  ChairRecord other = test::MakeChair(900, "other");
  other.matchEntryFlag = 1;
  other.value = 4242;
  // A chair record goes to the seat of its position: 900 to seat 0 and the own user to seat 1,
  // which becomes the own chair at the snapshot's table 23.
  Bytes b = test::WriteSnapshot(head, {other, test::MakeChair(kOwn, "own", "mine")});
  ASSERT_TRUE(app.LoadTableSnapshot(b.data(), b.size()));
  EXPECT_EQ(app.GetRoomId(), 66);
  EXPECT_EQ(app.GetTableNo(), 23);
  EXPECT_EQ(app.GetSnapshotValue(), 0x5151);
  EXPECT_EQ(app.GetSeatedCount(), 2);
  EXPECT_EQ(app.GetSeatUser(0)->userId, 900);
  EXPECT_EQ(app.GetSeatUser(0)->silver, 5900);
  EXPECT_EQ(app.GetSeatUser(0)->tableNo, 23);
  EXPECT_EQ(app.GetUserDisplayName(kOwn), "own[mine]");
  EXPECT_FALSE(app.IsChairTaken(4));
  EXPECT_EQ(app.GetMyChair(), 1);
  EXPECT_EQ(app.GetMyTableNo(), 23);
  // The original chair records are kept beside the converted seats and are found by user id; 503
  // came with the earlier load and has none.
  ASSERT_NE(app.FindChairInfo(900), nullptr);
  EXPECT_EQ(app.FindChairInfo(900)->value, 4242);
  EXPECT_EQ(app.FindChairInfo(503), nullptr);
  // The value needs both match mode and the chair's own entry flag. Chair 0 has flag and value but
  // answers -1 until the mode is on; chair 1 has no flag and stays at -1.
  EXPECT_EQ(app.GetChairValue(0), -1);  // only in match mode
  app.SetMatchMode(true);
  EXPECT_EQ(app.GetChairValue(0), 4242);
  EXPECT_EQ(app.GetChairValue(1), -1);  // entry flag clear
}

// The hall records fuzz target's seeds: a kind byte (its loader) and a record
// from the writers.  Written when TAVREL_WRITE_CORPUS names the corpus
// folder; otherwise the stored seeds are checked to still be accepted.
struct Seed {
  const char* name;
  uint8_t kind;
  Bytes record;
};

// A copy-data record of the hall: its kind, then the enciphered bytes.
Bytes Deciphered(uint8_t kind, const Bytes& plain) {
  // Only the record is enciphered. The kind byte is put in front afterwards and stays readable.
  Bytes out = EncipherHallRecord(plain);
  out.insert(out.begin(), kind);
  return out;
}

// One record for every loader, small but with content in the lists, so that a run starting from
// them gets past the count checks. The values must stay fixed, because the stored files are
// compared byte by byte.
std::vector<Seed> HallSeeds() {
  test::GameEntry e;
  e.seated = {MakeUser(kOwn, 1, "own"), MakeUser(502, 0, "left", "second")};
  e.watching = {MakeUser(601, 1, "watcher", "", true)};
  e.with_levels = true;
  e.levels = "a|b|c";
  test::MatchEntry m;
  m.own = MakeUser(kOwn, 0, "own");
  const std::vector<CompactUserRecord> entries = {test::MakeCompact(kOwn, 1, "own"),
                                                  test::MakeCompact(502, 0, "left")};
  // The braces zero the whole record, padding-free fields and unused entries alike, before a few
  // values are set; this keeps the bytes the same from run to run.
  GameResultRecord result{};
  result.chairCount = 2;
  result.scoreChange[1] = 5;
  MatchRankingBlock ranking{};
  ranking.entryCount = 3;
  ranking.leadingCount = 1;
  ranking.leadingFlag = 1;
  for (int i = 0; i < 3; ++i) {
    // The users are 500, 501 and 502, so the own user, 501, stands in the middle with rank value
    // 29.
    ranking.entries[i].userId = 500 + i;
    ranking.entries[i].rankValue = 30 - i;
  }
  // The number is the kind byte that selects the loader and is part of the stored file, so
  // renumbering a row changes its seed. Kind 15 appears three times: its records begin with a
  // second kind byte, here 1, 4 or 6, followed by enciphered data.
  return {
      {"game_enter", 0, test::WriteGameEnterData(e)},
      {"match_enter", 1, test::WriteMatchEnterData(m)},
      {"seats_by_user_id", 2, test::WriteSeatsByUserId(4, entries)},
      {"other_seats", 3, test::WriteOtherSeats(entries)},
      {"seats_from_table", 4, test::WriteSeatsFromTable(4, 1, entries)},
      {"snapshot", 5, test::WriteSnapshot({}, {test::MakeChair(kOwn, "own")})},
      {"game_result", 6, test::BytesOf(result)},
      {"match_result", 7, test::BytesOf(result)},
      {"single_result", 8, test::WriteSingleResult(1, 10, 20, 1, 2, 3, "lvl")},
      {"silver", 9, test::Words({kOwn, 1, 1, 0, 999})},
      {"names", 10, test::WriteUserNames({"a", "b", "c", "d", "e", "f"})},
      {"state", 11, test::Words({kOwn, 1, 3})},
      {"flag", 12, test::Words({kOwn, 1, 1})},
      {"compact", 13, test::BytesOf(test::MakeCompact(kOwn, 1, "own"))},
      {"ranking", 14, test::BytesOf(ranking)},
      {"deciphered_entry", 15, Deciphered(1, test::WriteGameEnterData(e))},
      {"deciphered_looker", 15, Deciphered(4, test::BytesOf(test::MakeUser(kOwn, -1, "w")))},
      {"deciphered_left", 15, Deciphered(6, test::WriteUserLeft(7, kOwn, 4, 1))},
  };
}

TEST(HallRecordsCorpusTest, SeedsAreWrittenAndStillLoad) {
  // Needed in both modes, since the comparison below reads the source tree's corpus even when new
  // seeds are written.
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string folder = std::string(source) + "/fuzz/corpus/hall_records/";
  for (const Seed& seed : HallSeeds()) {
    Bytes bytes = seed.record;
    // The stored file is the kind byte and then the record; a deciphered seed therefore starts
    // with 15 and its inner kind.
    bytes.insert(bytes.begin(), seed.kind);
    if (const char* to = std::getenv("TAVREL_WRITE_CORPUS"))
      test::write_text(std::string(to) + "/" + seed.name, std::string(bytes.begin(), bytes.end()));
    const std::string stored = test::read_text(folder + seed.name);
    // The check is equality of bytes, so a change to a record's layout, a writer or the hall
    // cipher fails here until the seeds are written anew.
    EXPECT_EQ(stored, std::string(bytes.begin(), bytes.end())) << seed.name;
  }
}

}  // namespace game_app_records_test
