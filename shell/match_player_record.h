// The records behind the table window's detail board and exit-request box:
// the 160-byte match player record (the server's answer to a detail request,
// or made here from a seated player's chair record) and another player's
// request to leave.  Readers take the bytes as they came and are bounded by
// their length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct ChairRecord;

struct MatchPlayerRecord {
  uint32_t userId;          // 0
  int32_t words1_3[3];      // 4-12: chair record words 1-3
  int32_t character;        // 16
  char nickname[32];        // 20
  char secondName[16];      // 52
  int32_t grade;            // 68: the frame of "bit_Duan"
  int32_t gradePoints;      // 72
  int32_t nextGradePoints;  // 76
  int32_t wins;             // 80
  int32_t losses;
  int32_t draws;
  int32_t words23_28[6];    // 92-112 (word 25 is 0)
  int32_t matchWins;        // 116: in this match
  int32_t matchLosses;
  int32_t matchDraws;
  int32_t words32_33[2];    // 128, 132
  uint8_t reserved[24];
};
static_assert(sizeof(MatchPlayerRecord) == 160);
static_assert(offsetof(MatchPlayerRecord, character) == 16);
static_assert(offsetof(MatchPlayerRecord, nickname) == 20);
static_assert(offsetof(MatchPlayerRecord, secondName) == 52);
static_assert(offsetof(MatchPlayerRecord, grade) == 68);
static_assert(offsetof(MatchPlayerRecord, nextGradePoints) == 76);
static_assert(offsetof(MatchPlayerRecord, wins) == 80);
static_assert(offsetof(MatchPlayerRecord, draws) == 88);
static_assert(offsetof(MatchPlayerRecord, words23_28) == 92);
static_assert(offsetof(MatchPlayerRecord, matchWins) == 116);
static_assert(offsetof(MatchPlayerRecord, matchDraws) == 124);
static_assert(offsetof(MatchPlayerRecord, words32_33) == 128);

inline constexpr uint32_t kMatchPlayerRecordSize = sizeof(MatchPlayerRecord);

// The record at the head of `bytes`, its texts ended within their fields;
// none when fewer than 160 bytes came.
std::optional<MatchPlayerRecord> ReadMatchPlayerRecord(const uint8_t* bytes, size_t length);

// The record of a seated player: identity, character, names, grade (words
// 24, 25 and 66 of the chair record) and results; the chair record keeps no
// tally of the match, so those are 0.
MatchPlayerRecord MakeMatchPlayerRecord(const ChairRecord& chair);

// Another player's request to leave: the user id at 0, the request's text
// from 20 to its NUL or the record's end.
struct ExitRequestRecord {
  int32_t userId = 0;
  std::string text;
};
inline constexpr uint32_t kExitRequestTextOffset = 20;

// None when the record ends before its text's first byte.
std::optional<ExitRequestRecord> ReadExitRequest(const uint8_t* bytes, size_t length);
