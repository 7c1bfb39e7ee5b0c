/*
 * Copies fixed-layout records out of raw bytes, or builds one from a chair record, with each text
 * ending inside its field. Both readers check the length before touching a byte and use memcpy, so
 * the source needs no alignment.
 */
#include "shell/match_player_record.h"

#include <cstring>
#include <string_view>

#include "platform/gbk.h"
#include "shell/hall_records.h"

namespace {

// The field's text cut at its last byte, so that it always ends in a NUL.
template <size_t N>
void EndText(char (&field)[N]) {
  field[N - 1] = '\0';
}

template <size_t N, size_t M>
void CopyText(char (&to)[N], const char (&from)[M]) {
  // A smaller source field may be text to its last byte; otherwise one byte is held back for the
  // NUL. The memset below therefore has at least one byte to clear.
  const size_t n = strnlen(from, M < N ? M : N - 1);
  std::memcpy(to, from, n);
  std::memset(to + n, 0, N - n);
}

}  // namespace

std::optional<MatchPlayerRecord> ReadMatchPlayerRecord(const uint8_t* bytes, size_t length) {
  if (!bytes || length < kMatchPlayerRecordSize) return std::nullopt;
  MatchPlayerRecord r;
  std::memcpy(&r, bytes, sizeof r);
  EndText(r.nickname);
  EndText(r.secondName);
  return r;
}

MatchPlayerRecord MakeMatchPlayerRecord(const ChairRecord& c) {
  // Zeroed first: the match tallies, words23_28[2] and the reserved bytes are not assigned below,
  // and the second name gets its NUL from this.
  MatchPlayerRecord r{};
  r.userId = uint32_t(c.userId);
  r.words1_3[0] = int32_t(c.flags);
  r.words1_3[1] = c.word17;
  r.words1_3[2] = c.word18;
  r.character = c.state;
  CopyText(r.nickname, c.nickname);
  // A second name longer than the record's field is cut on a character
  // boundary.
  const std::string_view second(c.secondName, strnlen(c.secondName, sizeof c.secondName));
  std::memcpy(r.secondName, second.data(), plat::gbk::cut(second, sizeof r.secondName - 1));
  r.grade = c.value;
  r.gradePoints = c.word25;
  r.nextGradePoints = c.word66;
  r.wins = c.wins;
  r.losses = c.losses;
  r.draws = c.draws;
  r.words23_28[0] = c.bouts;
  r.words23_28[1] = c.silver;
  r.words23_28[3] = c.word28;
  r.words23_28[4] = c.onlineSeconds;
  r.words23_28[5] = c.totalScore;
  r.words32_33[0] = c.matchEntryFlag;
  r.words32_33[1] = c.word23;
  return r;
}

std::optional<ExitRequestRecord> ReadExitRequest(const uint8_t* bytes, size_t length) {
  // Exactly 20 bytes are refused as well, so the room left for the text below is at least 1.
  if (!bytes || length <= kExitRequestTextOffset) return std::nullopt;
  ExitRequestRecord r;
  std::memcpy(&r.userId, bytes, sizeof r.userId);
  const auto* text = reinterpret_cast<const char*>(bytes + kExitRequestTextOffset);
  r.text.assign(text, strnlen(text, length - kExitRequestTextOffset));
  return r;
}
