/*
 * Turns received bytes into plain records, field by field at fixed offsets. Both readers first
 * refuse a null pointer or a length below their minimum, and that test alone keeps the word reads
 * after it inside the buffer. The caller's record is replaced only on success.
 */
#include "shell/match_records.h"

#include <cstring>
#include <utility>

#include "net/net_log.h"
#include "platform/gbk.h"

namespace {

constexpr uint32_t kPrizeTextAt = 44;
constexpr uint32_t kPrizeTextEnd = 180;
constexpr uint32_t kTablesTextAt = 28;

int32_t Word(const uint8_t* bytes, uint32_t offset) {
  // Each byte is widened to unsigned before its shift, so the top one cannot run into a sign bit;
  // FF FF FF FF gives -1.
  uint32_t v = uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
               uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
  return int32_t(v);
}

// The text from `begin` up to its NUL or `end`.  One that the field cuts
// short loses a lead byte left without its trail byte, which would
// otherwise take the next byte of whatever text it is put in.
std::string TextBetween(const uint8_t* bytes, uint32_t begin, uint32_t end) {
  if (end <= begin) return {};
  const auto* text = reinterpret_cast<const char*>(bytes + begin);
  const size_t room = end - begin;
  size_t n = strnlen(text, room);
  // No NUL was found, so the end may split a two-byte character. The walk starts at the front
  // because a trail byte can look like a lead byte: for lead, trail, lead it stops at 2 and drops
  // the last.
  if (n == room) {
    size_t i = 0;
    while (i < n) {
      const size_t width = plat::gbk::is_lead(uint8_t(text[i])) ? 2 : 1;
      if (i + width > n) break;
      i += width;
    }
    n = i;
  }
  return std::string(text, n);
}

}  // namespace

bool ReadMatchResult(const uint8_t* bytes, uint32_t length, MatchResultRecord& out) {
  if (!bytes || length < kMatchResultMinBytes) {
    LogPrintf("match result: a record of %u bytes is too short", bytes ? length : 0);
    return false;
  }
  MatchResultRecord r;
  r.userId = uint32_t(Word(bytes, 12));
  r.resultValue = Word(bytes, 16);
  r.rank = Word(bytes, 20);
  r.gradePoints = Word(bytes, 24);
  r.tickets = Word(bytes, 28);
  r.silver = Word(bytes, 32);
  r.prizeCount = Word(bytes, 36);
  r.prizeText = TextBetween(bytes, kPrizeTextAt, kPrizeTextEnd);
  r.newGrade = Word(bytes, 180);
  r.newGradePoints = Word(bytes, 184);
  r.nextGradePoints = Word(bytes, 188);
  out = std::move(r);
  return true;
}

bool ReadTablesLeft(const uint8_t* bytes, uint32_t length, TablesLeftRecord& out) {
  if (!bytes || length < kTablesLeftMinBytes) {
    LogPrintf("tables left: a record of %u bytes is too short", bytes ? length : 0);
    return false;
  }
  TablesLeftRecord r;
  r.pictureFlag = Word(bytes, 16);
  r.tablesPlaying = Word(bytes, 20);
  r.placesAdvance = Word(bytes, 24);
  // A record of exactly 28 bytes makes begin equal to end and gives an empty text.
  r.text = TextBetween(bytes, kTablesTextAt, length);
  out = std::move(r);
  return true;
}
