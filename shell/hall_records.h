// The records the hall, the server and replay files share with the
// application: the parsed command line, the room and table blocks of the
// hall's entry data, user records in their full, compact and chair forms,
// game results, the match blocks and the score history.  Every record that
// crosses a process or file boundary keeps its layout to the byte: 32-bit
// little-endian words, texts NUL-ended GBK in fixed fields, no padding.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the hall's records are read in place as little-endian words");

inline constexpr int kSeatCount = 8;
inline constexpr int kLookerCount = 64;
inline constexpr int kHistoryRounds = 30;
inline constexpr int kMatchRankingEntries = 100;
inline constexpr int kLevelNameParts = 60;
inline constexpr size_t kLevelTextBytes = 360;
inline constexpr size_t kServerUserEntryBytes = 136;  // a compact record and 16 more bytes
inline constexpr size_t kUserNamesEntryBytes = 52;    // a nickname and what follows it

// User status that the entry filter of rooms with option 0x40 looks at.
inline constexpr int32_t kUserStatusFiltered = 12;

inline constexpr uint32_t kRoomFlagSilver = 0x4;
inline constexpr uint32_t kRoomOption2 = 0x2;
inline constexpr uint32_t kRoomOptionRandomTables = 0x8;
inline constexpr uint32_t kRoomOption40 = 0x40;

#pragma pack(push, 1)

// The hall's '|'-separated command line, parsed.
struct HallCommandLine {
  int32_t gameKind;         // field 0
  char serverAddress[32];   // field 1
  int32_t hallSideId;       // field 2
  int32_t hallWnd;          // field 3
  int32_t field4;           // not used by the client
  int32_t userId;           // field 5
  int32_t tableNo;          // field 6, -1 until set
  int32_t chair;            // field 7, -1 until set
  int32_t looker;           // field 8: this client only watches
  int32_t relaunched;       // field 9
  char title[128];          // field 10
  int32_t port;             // field 11, 0 for the default
  int32_t roomFlags;        // field 12 (replaced by the room block's)
  int32_t roomOptions;      // field 13 (replaced by the room block's)
  int32_t extraFlags;       // field 14 (replaced by the room block's)
};
static_assert(sizeof(HallCommandLine) == 212);
static_assert(offsetof(HallCommandLine, serverAddress) == 4);
static_assert(offsetof(HallCommandLine, userId) == 48);
static_assert(offsetof(HallCommandLine, chair) == 56);
static_assert(offsetof(HallCommandLine, title) == 68);
static_assert(offsetof(HallCommandLine, port) == 196);
static_assert(offsetof(HallCommandLine, extraFlags) == 208);

// The room block of the entry data (111 words).
struct RoomInfo {
  int32_t roomId;           // word 0
  int32_t words1_2[2];
  int32_t roomNumber;       // word 3: the notice file name
  int32_t roomFlags;        // word 4: 4 silver room, 0x4000 leave rule
  char roomName[64];        // words 5-20
  char webHost[64];         // words 21-36
  char noticeHost[64];      // words 37-52
  char locationText[64];    // words 53-68
  int32_t words69_71[3];
  int32_t noticePeriod;     // word 72, seconds (match form)
  int32_t roomOptions;      // word 73
  int32_t word74;
  int32_t word75;
  int32_t word76;
  int32_t extraFlags;       // word 77
  int32_t words78_79[2];
  int32_t levelListFollows;  // word 80
  int32_t words81_110[30];
};
static_assert(sizeof(RoomInfo) == 444);
static_assert(offsetof(RoomInfo, roomFlags) == 4 * 4);
static_assert(offsetof(RoomInfo, roomName) == 5 * 4);
static_assert(offsetof(RoomInfo, webHost) == 21 * 4);
static_assert(offsetof(RoomInfo, noticeHost) == 37 * 4);
static_assert(offsetof(RoomInfo, locationText) == 53 * 4);
static_assert(offsetof(RoomInfo, noticePeriod) == 72 * 4);
static_assert(offsetof(RoomInfo, roomOptions) == 73 * 4);
static_assert(offsetof(RoomInfo, word76) == 76 * 4);
static_assert(offsetof(RoomInfo, extraFlags) == 77 * 4);
static_assert(offsetof(RoomInfo, levelListFollows) == 80 * 4);

// The table block of the entry data (44 words).
struct TableInfo {
  int32_t tableNo;       // word 0
  int32_t word1;
  int32_t seatedCount;   // word 2
  int32_t lookerCount;   // word 3
  int32_t words4_43[40];
};
static_assert(sizeof(TableInfo) == 176);
static_assert(offsetof(TableInfo, seatedCount) == 8);
static_assert(offsetof(TableInfo, lookerCount) == 12);

// One user, seated or watching (80 words).
struct UserRecord {
  int32_t userId;          // 0 = empty slot
  uint32_t flags;          // bit 0 by notification, 0x1000 tested
  int32_t status;
  int32_t words3_4[2];
  char nickname[32];       // bytes 20-51
  char secondName[16];     // bytes 52-67
  int32_t word17;          // words 17-18: carried between the forms
  int32_t word18;
  int32_t state;           // word 19: also the character number
  int32_t silver;          // word 20
  int32_t levelIndex;      // word 21
  char levelName[16];      // bytes 88-103
  int32_t score;           // word 26
  int32_t onlineMinutes;   // word 27
  int32_t word28;          // words 28-29: carried between the forms
  int32_t word29;
  int32_t wins;            // word 30
  int32_t losses;
  int32_t draws;
  int32_t bouts;
  int32_t onlineSeconds;   // word 34
  int32_t tableNo;         // word 35
  int32_t chair;           // word 36
  int32_t looker;          // word 37
  int32_t words38_42[5];   // cleared by the chair-record conversion; word 41 is read
  uint8_t reserved[148];
};
static_assert(sizeof(UserRecord) == 320);
static_assert(offsetof(UserRecord, status) == 8);
static_assert(offsetof(UserRecord, nickname) == 20);
static_assert(offsetof(UserRecord, secondName) == 52);
static_assert(offsetof(UserRecord, word17) == 68);
static_assert(offsetof(UserRecord, state) == 76);
static_assert(offsetof(UserRecord, silver) == 80);
static_assert(offsetof(UserRecord, levelIndex) == 84);
static_assert(offsetof(UserRecord, levelName) == 88);
static_assert(offsetof(UserRecord, score) == 104);
static_assert(offsetof(UserRecord, onlineMinutes) == 108);
static_assert(offsetof(UserRecord, word28) == 112);
static_assert(offsetof(UserRecord, wins) == 120);
static_assert(offsetof(UserRecord, bouts) == 132);
static_assert(offsetof(UserRecord, onlineSeconds) == 136);
static_assert(offsetof(UserRecord, tableNo) == 140);
static_assert(offsetof(UserRecord, chair) == 144);
static_assert(offsetof(UserRecord, looker) == 148);
static_assert(offsetof(UserRecord, words38_42) == 152);
static_assert(offsetof(UserRecord, words38_42) + 3 * 4 == 164);  // word 41
static_assert(offsetof(UserRecord, reserved) == 172);

// The compact user record of the server's table records (30 words; each
// entry of those records is 136 bytes with this at its head).
struct CompactUserRecord {
  int32_t userId;
  uint32_t flags;
  int32_t status;
  int32_t tableNo;         // word 3
  int32_t chair;           // word 4
  int32_t word17;          // words 5-6: UserRecord words 17-18
  int32_t word18;
  int32_t word29;          // word 7
  int32_t state;           // word 8
  char nickname[32];       // bytes 36-67
  char secondName[16];     // bytes 68-83
  int32_t silver;          // word 21
  int32_t levelIndex;      // word 22
  int32_t score;           // word 23
  int32_t word28;          // word 24
  int32_t wins;            // word 25
  int32_t losses;
  int32_t draws;
  int32_t bouts;
  int32_t onlineSeconds;   // word 29
};
static_assert(sizeof(CompactUserRecord) == 120);
static_assert(offsetof(CompactUserRecord, chair) == 16);
static_assert(offsetof(CompactUserRecord, word29) == 28);
static_assert(offsetof(CompactUserRecord, state) == 32);
static_assert(offsetof(CompactUserRecord, nickname) == 36);
static_assert(offsetof(CompactUserRecord, secondName) == 68);
static_assert(offsetof(CompactUserRecord, silver) == 84);
static_assert(offsetof(CompactUserRecord, score) == 92);
static_assert(offsetof(CompactUserRecord, word28) == 96);
static_assert(offsetof(CompactUserRecord, wins) == 100);
static_assert(offsetof(CompactUserRecord, onlineSeconds) == 116);

// A seated user in the match and snapshot forms (72 words).
struct ChairRecord {
  int32_t userId;          // word 0
  uint32_t flags;          // word 1
  int32_t word17;          // words 2-4: UserRecord words 17-19
  int32_t word18;
  int32_t state;
  char nickname[32];       // bytes 20-51
  char secondName[32];     // bytes 52-83
  int32_t word21;
  int32_t matchEntryFlag;  // word 22
  int32_t word23;
  int32_t value;           // word 24: GetChairValue
  int32_t word25;
  int32_t words26_45[20];
  int32_t word46;
  int32_t totalScore;      // word 47 (match mode)
  int32_t silver;          // word 48
  int32_t wins;            // word 49
  int32_t losses;
  int32_t draws;
  int32_t bouts;           // word 52
  int32_t word28;          // word 53: UserRecord word 28
  int32_t onlineSeconds;   // word 54
  int32_t words55_65[11];
  int32_t word66;
  int32_t words67_71[5];
};
static_assert(sizeof(ChairRecord) == 288);
static_assert(offsetof(ChairRecord, nickname) == 20);
static_assert(offsetof(ChairRecord, secondName) == 52);
static_assert(offsetof(ChairRecord, matchEntryFlag) == 22 * 4);
static_assert(offsetof(ChairRecord, value) == 24 * 4);
static_assert(offsetof(ChairRecord, word25) == 25 * 4);
static_assert(offsetof(ChairRecord, word46) == 46 * 4);
static_assert(offsetof(ChairRecord, totalScore) == 47 * 4);
static_assert(offsetof(ChairRecord, silver) == 48 * 4);
static_assert(offsetof(ChairRecord, wins) == 49 * 4);
static_assert(offsetof(ChairRecord, word28) == 53 * 4);
static_assert(offsetof(ChairRecord, onlineSeconds) == 54 * 4);
static_assert(offsetof(ChairRecord, word66) == 66 * 4);

// The game-over record (108 words).
struct GameResultRecord {
  int32_t words0_1[2];
  int32_t chairCount;          // word 2: chairs with results (match mode)
  int32_t words3_23[21];
  int32_t baseScore[8];        // words 24-31
  int32_t baseSilver[8];       // words 32-39
  int32_t scoreChange[8];      // words 40-47
  int32_t silverChange[8];     // words 48-55
  int32_t words56_63[8];
  int32_t levelIndex[8];       // words 64-71
  char levelName[8][16];       // bytes 288-415
  int32_t word104;
  uint32_t skipMask;           // word 105: bit c set, chair c is not updated
  int32_t words106_107[2];
};
static_assert(sizeof(GameResultRecord) == 432);
static_assert(offsetof(GameResultRecord, chairCount) == 8);
static_assert(offsetof(GameResultRecord, baseScore) == 24 * 4);
static_assert(offsetof(GameResultRecord, baseSilver) == 32 * 4);
static_assert(offsetof(GameResultRecord, scoreChange) == 40 * 4);
static_assert(offsetof(GameResultRecord, silverChange) == 48 * 4);
static_assert(offsetof(GameResultRecord, levelIndex) == 64 * 4);
static_assert(offsetof(GameResultRecord, levelName) == 288);
static_assert(offsetof(GameResultRecord, skipMask) == 105 * 4);

// The match form's block after the own user record (370 words).
struct MatchBlock {
  int32_t words0_17[18];
  char title[128];       // words 18-49
  char text2[128];       // words 50-81
  int32_t words82_369[288];
};
static_assert(sizeof(MatchBlock) == 370 * 4);
static_assert(offsetof(MatchBlock, title) == 18 * 4);
static_assert(offsetof(MatchBlock, text2) == 50 * 4);

// The head of the table snapshot (61 words), followed by its chair records.
struct SnapshotHead {
  int32_t roomId;          // word 0
  int32_t snapshotValue;   // word 1
  int32_t tableNo;         // word 2
  int32_t seatedCount;     // word 3: chair records that follow
  int32_t words4_28[25];
  int32_t words29_35[7];   // word 35 asks for the replay upload
  char text144[16];        // bytes 144-159
  char text160[16];        // bytes 160-175
  int32_t words44_60[17];
};
static_assert(sizeof(SnapshotHead) == 61 * 4);
static_assert(offsetof(SnapshotHead, words29_35) == 29 * 4);
static_assert(offsetof(SnapshotHead, text144) == 144);
static_assert(offsetof(SnapshotHead, text160) == 160);

// The match record block (17 words), words 65-81 of the enter-match reply
// 210500.  Word 2 is the state code everywhere; the other words are this
// client's map, which the test servers (tests/net/game_server.py's
// MATCH_WORDS, tools/hall_records/hall_record_writer.h) build by the same names:
//   0-1 reserved          2 state code          3 sign-up seconds left
//   4 fee kind (1 silver in 两, 2 the platform's coin in 通宝)
//   5 fee amount          6 elimination round   7 the match value of event 80000028
//   8 reserved            9 the grade points of the next grade (the reply's
//   word 74, which the own ChairRecord's word 66 takes)      10-16 reserved
enum MatchWord : uint32_t {
  kMatchWordState = 2,
  kMatchWordSecondsLeft = 3,
  kMatchWordFeeKind = 4,
  kMatchWordFeeAmount = 5,
  kMatchWordRound = 6,
  kMatchWordValue = 7,
  kMatchWordNextGradePoints = 9,
  kMatchRecordWords = 17,
};
inline constexpr int32_t kMatchFeeSilver = 1;
inline constexpr int32_t kMatchFeeCoin = 2;

struct MatchRecordBlock {
  int32_t words0_1[2];
  int32_t stateCode;       // below 500 before the match, 500 from its start, 600 after
  int32_t secondsLeft;
  int32_t feeKind;
  int32_t feeAmount;
  int32_t round;
  int32_t matchValue;
  int32_t word8;
  int32_t nextGradePoints;
  int32_t words10_16[7];
};
static_assert(sizeof(MatchRecordBlock) == kMatchRecordWords * 4);
static_assert(offsetof(MatchRecordBlock, stateCode) == kMatchWordState * 4);
static_assert(offsetof(MatchRecordBlock, secondsLeft) == kMatchWordSecondsLeft * 4);
static_assert(offsetof(MatchRecordBlock, feeKind) == kMatchWordFeeKind * 4);
static_assert(offsetof(MatchRecordBlock, feeAmount) == kMatchWordFeeAmount * 4);
static_assert(offsetof(MatchRecordBlock, round) == kMatchWordRound * 4);
static_assert(offsetof(MatchRecordBlock, matchValue) == kMatchWordValue * 4);
static_assert(offsetof(MatchRecordBlock, nextGradePoints) == kMatchWordNextGradePoints * 4);

// One row of the match ranking (16 words).
struct MatchRankingRecord {
  int32_t userId;          // byte 0
  int32_t score;           // byte 4
  int32_t word2;
  int32_t rankValue;       // byte 12: the sort key
  int32_t status;          // byte 16
  int32_t outFlag;         // byte 20
  int32_t words6_7[2];
  char nickname[32];       // bytes 32-63
};
static_assert(sizeof(MatchRankingRecord) == 64);
static_assert(offsetof(MatchRankingRecord, rankValue) == 12);
static_assert(offsetof(MatchRankingRecord, nickname) == 32);

// The match ranking: a 6-word head and room for 100 rows.
struct MatchRankingBlock {
  int32_t word0;
  int32_t entryCount;      // word 1
  int32_t leadingCount;    // word 2
  int32_t remainingCount;  // word 3: players still in the match
  int32_t word4;
  int32_t leadingFlag;     // word 5
  MatchRankingRecord entries[kMatchRankingEntries];
};
static_assert(offsetof(MatchRankingBlock, leadingFlag) == 20);
static_assert(offsetof(MatchRankingBlock, entries) == 24);
static_assert(sizeof(MatchRankingBlock) == 24 + 64 * kMatchRankingEntries);

// Round scores of the last 30 rounds per chair, with totals.
struct ScoreHistory {
  int32_t rounds[kSeatCount][kHistoryRounds];
  int32_t totals[kSeatCount];
  uint32_t counter;        // rounds added since the last clear
};

#pragma pack(pop)

// Sizes of the hall's entry data.
inline constexpr size_t kMatchRoomWords = 143;  // the match form's room block
inline constexpr size_t kMatchEnterDataBytes =
    kMatchRoomWords * 4 + sizeof(TableInfo) + sizeof(UserRecord) + sizeof(MatchBlock);
static_assert(kMatchEnterDataBytes == 2548);
