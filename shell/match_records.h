// The two match records the server sends to the table window: the result of
// the player's match (rank, prizes, grade) and the tables still playing in an
// elimination round.  Each reader takes the bytes as received with their
// length and fills a plain record, or refuses a record too short for its
// fields; texts are read only within the bytes received.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Integers are 32-bit little-endian at the offsets named.
struct MatchResultRecord {
  uint32_t userId = 0;        // 12: the record's owner
  int32_t resultValue = 0;    // 16: kept by the application beside the rank
  int32_t rank = 0;           // 20
  int32_t gradePoints = 0;    // 24: grade points gained
  int32_t tickets = 0;        // 28: prize tickets gained
  int32_t silver = 0;         // 32: silver gained
  int32_t prizeCount = 0;     // 36
  std::string prizeText;      // 44 up to 180, NUL-ended or cut there
  int32_t newGrade = 0;       // 180
  int32_t newGradePoints = 0; // 184
  int32_t nextGradePoints = 0;  // 188
};

struct TablesLeftRecord {
  int32_t pictureFlag = 0;    // 16: 0 the text is a system line, else a picture name
  int32_t tablesPlaying = 0;  // 20
  int32_t placesAdvance = 0;  // 24
  std::string text;           // 28 up to the record's end, NUL-ended or cut there
};

// The size the server sends, the bytes the table window keeps of the last
// one, and the least that holds every field read.
inline constexpr uint32_t kMatchResultBytes = 224;
inline constexpr uint32_t kMatchResultKeptBytes = 172;
inline constexpr uint32_t kMatchResultMinBytes = 192;
inline constexpr uint32_t kTablesLeftMinBytes = 28;
// The match-end notification's payload.
inline constexpr uint32_t kMatchEndBytes = 40;

using MatchResultCopy = std::array<uint8_t, kMatchResultKeptBytes>;

// False, with a log line, for no bytes or a record shorter than its fields.
bool ReadMatchResult(const uint8_t* bytes, uint32_t length, MatchResultRecord& out);
bool ReadTablesLeft(const uint8_t* bytes, uint32_t length, TablesLeftRecord& out);
