// The records of a replay file: a plain header, then a zlib-packed body that
// holds a table record, one player record per chair and the timed records,
// each behind a 12-byte record head.  Format 1 serves ordinary tables,
// format 2 match tables.  Layouts are fixed to the byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/hall_records.h"

inline constexpr const char* kReplayMagic = "TvRep";
inline constexpr const char* kReplayExtension = ".tvrep";
inline constexpr int32_t kReplayNoBlock = -1;
// The largest body a file may announce; a bigger one is refused unread.
inline constexpr uint32_t kReplayMaxBodyBytes = 64u << 20;

#pragma pack(push, 1)

struct ReplayHeader1 {
  char magic[6];           // "TvRep" and its NUL
  char gameName[10];       // the module name, NUL-ended
  int32_t gameKind;        // command-line field 0
  int32_t versionMajor;
  int32_t versionMinor;
  uint8_t reserved28[24];
  int32_t recordCount;     // timed records
  int32_t lastTime;        // ms of the last timed record
  int32_t blockOffset;     // stream offset of a stored block, or -1
  int32_t bodyLength;      // uncompressed bytes after the header
  int32_t userId;          // the recording user
  int32_t chair;
  int32_t startDate;       // yyyymmdd, local
  int32_t startTime;       // hhmmss
  int32_t saveDate;
  int32_t saveTime;
  uint8_t reserved92[16];
};
static_assert(sizeof(ReplayHeader1) == 108);
static_assert(offsetof(ReplayHeader1, gameName) == 6);
static_assert(offsetof(ReplayHeader1, gameKind) == 16);
static_assert(offsetof(ReplayHeader1, versionMajor) == 20);
static_assert(offsetof(ReplayHeader1, versionMinor) == 24);
static_assert(offsetof(ReplayHeader1, reserved28) == 28);
static_assert(offsetof(ReplayHeader1, recordCount) == 52);
static_assert(offsetof(ReplayHeader1, lastTime) == 56);
static_assert(offsetof(ReplayHeader1, blockOffset) == 60);
static_assert(offsetof(ReplayHeader1, bodyLength) == 64);
static_assert(offsetof(ReplayHeader1, userId) == 68);
static_assert(offsetof(ReplayHeader1, chair) == 72);
static_assert(offsetof(ReplayHeader1, startDate) == 76);
static_assert(offsetof(ReplayHeader1, startTime) == 80);
static_assert(offsetof(ReplayHeader1, saveDate) == 84);
static_assert(offsetof(ReplayHeader1, saveTime) == 88);
static_assert(offsetof(ReplayHeader1, reserved92) == 92);

struct ReplayHeader2 {
  char magic[5];           // "TvRep" without NUL
  char gameName[11];       // NUL-ended
  int32_t versionMajor;
  int32_t versionMinor;
  uint8_t reserved24[24];
  int32_t recordCount;
  int32_t lastTime;
  int32_t blockOffset;
  int32_t bodyLength;
  int32_t userId;
  int32_t chair;
  char title[64];          // the match title, NUL-ended
  int32_t startDate;
  int32_t startTime;
  int32_t saveDate;
  int32_t saveTime;
  int32_t snapshotValue;   // word 1 of the table snapshot head
  uint8_t reserved156[16];
};
static_assert(sizeof(ReplayHeader2) == 172);
static_assert(offsetof(ReplayHeader2, gameName) == 5);
static_assert(offsetof(ReplayHeader2, versionMajor) == 16);
static_assert(offsetof(ReplayHeader2, versionMinor) == 20);
static_assert(offsetof(ReplayHeader2, reserved24) == 24);
static_assert(offsetof(ReplayHeader2, recordCount) == 48);
static_assert(offsetof(ReplayHeader2, lastTime) == 52);
static_assert(offsetof(ReplayHeader2, blockOffset) == 56);
static_assert(offsetof(ReplayHeader2, bodyLength) == 60);
static_assert(offsetof(ReplayHeader2, userId) == 64);
static_assert(offsetof(ReplayHeader2, chair) == 68);
static_assert(offsetof(ReplayHeader2, title) == 72);
static_assert(offsetof(ReplayHeader2, startDate) == 136);
static_assert(offsetof(ReplayHeader2, startTime) == 140);
static_assert(offsetof(ReplayHeader2, saveDate) == 144);
static_assert(offsetof(ReplayHeader2, saveTime) == 148);
static_assert(offsetof(ReplayHeader2, snapshotValue) == 152);
static_assert(offsetof(ReplayHeader2, reserved156) == 156);

struct ReplayTableRecord1 {
  int32_t roomId;
  int32_t tableNo;
  int32_t chairCount;      // player records that follow
  int32_t zero12;
  int32_t roomFlags;       // word 4
  int32_t silverRoom;      // 1 when results count in silver
  int32_t zero24;
  int32_t startWord8;      // words of the table record's start block
  int32_t startWord13;
  uint8_t zero36[20];
  int32_t startWord10;
  int32_t startWord9;
  int32_t roomOptions;     // word 16
  uint8_t zero68[148];
};
static_assert(sizeof(ReplayTableRecord1) == 216);
static_assert(offsetof(ReplayTableRecord1, roomFlags) == 16);
static_assert(offsetof(ReplayTableRecord1, silverRoom) == 20);
static_assert(offsetof(ReplayTableRecord1, startWord8) == 28);
static_assert(offsetof(ReplayTableRecord1, startWord13) == 32);
static_assert(offsetof(ReplayTableRecord1, startWord10) == 56);
static_assert(offsetof(ReplayTableRecord1, startWord9) == 60);
static_assert(offsetof(ReplayTableRecord1, roomOptions) == 64);

struct ReplayPlayerRecord1 {
  int32_t userId;
  uint32_t flags;
  int32_t status;
  int32_t chair;
  int32_t word17;          // UserRecord bytes 68 and 72
  int32_t word18;
  int32_t state;
  char nickname[32];       // byte 28
  char secondName[16];     // byte 60: at most 15 bytes and a NUL
  int32_t silver;          // byte 76
  int32_t levelIndex;      // byte 80
  char levelName[16];      // byte 84
  int32_t score;           // byte 100
  int32_t word28;          // UserRecord byte 112
  int32_t wins;            // byte 108
  int32_t losses;
  int32_t draws;
  int32_t bouts;
  int32_t onlineSeconds;   // UserRecord byte 136
  uint8_t zero128[64];
};
static_assert(sizeof(ReplayPlayerRecord1) == 192);
static_assert(offsetof(ReplayPlayerRecord1, chair) == 12);
static_assert(offsetof(ReplayPlayerRecord1, word17) == 16);
static_assert(offsetof(ReplayPlayerRecord1, state) == 24);
static_assert(offsetof(ReplayPlayerRecord1, nickname) == 28);
static_assert(offsetof(ReplayPlayerRecord1, secondName) == 60);
static_assert(offsetof(ReplayPlayerRecord1, silver) == 76);
static_assert(offsetof(ReplayPlayerRecord1, levelIndex) == 80);
static_assert(offsetof(ReplayPlayerRecord1, levelName) == 84);
static_assert(offsetof(ReplayPlayerRecord1, score) == 100);
static_assert(offsetof(ReplayPlayerRecord1, word28) == 104);
static_assert(offsetof(ReplayPlayerRecord1, wins) == 108);
static_assert(offsetof(ReplayPlayerRecord1, bouts) == 120);
static_assert(offsetof(ReplayPlayerRecord1, onlineSeconds) == 124);
static_assert(offsetof(ReplayPlayerRecord1, zero128) == 128);

struct ReplayTableRecord2 {
  int32_t headWords0_3[4];    // word 3: player records that follow
  int32_t headWords29_35[7];  // byte 16
  char headText144[16];       // byte 44
  char headText160[16];       // byte 60
  uint8_t zero76[176];
};
static_assert(sizeof(ReplayTableRecord2) == 252);
static_assert(offsetof(ReplayTableRecord2, headWords29_35) == 16);
static_assert(offsetof(ReplayTableRecord2, headText144) == 44);
static_assert(offsetof(ReplayTableRecord2, headText160) == 60);

struct ReplayPlayerRecord2 {
  int32_t chairWords0_4[5];   // user id, flags, ChairRecord words 2-4
  char nickname[32];          // byte 20
  char secondName[16];        // byte 52: at most 15 bytes and a NUL
  int32_t chairWord24;        // byte 68
  int32_t chairWord25;        // byte 72
  int32_t chairWord66;        // byte 76
  int32_t zero80;
  int32_t chairWords46_53[8];  // byte 84: total score, silver, wins ...
  uint8_t zero116[64];
};
static_assert(sizeof(ReplayPlayerRecord2) == 180);
static_assert(offsetof(ReplayPlayerRecord2, nickname) == 20);
static_assert(offsetof(ReplayPlayerRecord2, secondName) == 52);
static_assert(offsetof(ReplayPlayerRecord2, chairWord24) == 68);
static_assert(offsetof(ReplayPlayerRecord2, chairWord66) == 76);
static_assert(offsetof(ReplayPlayerRecord2, chairWords46_53) == 84);
static_assert(offsetof(ReplayPlayerRecord2, zero116) == 116);

struct ReplayRecordHead {
  int32_t elapsed;   // ms since recording began
  int32_t type;      // the server notification id
  int32_t length;    // payload bytes that follow
};
static_assert(sizeof(ReplayRecordHead) == 12);

#pragma pack(pop)
