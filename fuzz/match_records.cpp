// The table window's two match records on any bytes: the first byte picks
// the reader (even: the match result, odd: the tables left), the rest is the
// record.  A record is refused exactly when it is shorter than its fields;
// its text is read only from inside its field and the bytes received, and
// ends on a whole character when its field cut it short.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gbk.h"
#include "shell/match_records.h"
#include "shell/match_texts.h"

namespace {

// The text is the field's bytes up to the first NUL, or a whole-character
// prefix of the field when it has none.
void CheckText(const std::string& text, const uint8_t* field, size_t room) {
  if (text.size() > room || text.find('\0') != std::string::npos) std::abort();
  if (std::memcmp(text.data(), field, text.size()) != 0) std::abort();
  const size_t n = strnlen(reinterpret_cast<const char*>(field), room);
  if (n < room) {
    if (text.size() != n) std::abort();
    return;
  }
  // Cut by the field: whole characters, at most one byte short of it.
  size_t i = 0;
  while (i < text.size()) i += plat::gbk::is_lead(uint8_t(text[i])) ? 2 : 1;
  if (i != text.size() || text.size() + 1 < room) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const bool result = data[0] % 2 == 0;
  // A heap copy of exactly the record, so a read past it is caught.
  const std::vector<uint8_t> bytes(data + 1, data + size);
  const auto length = uint32_t(bytes.size());
  if (result) {
    MatchResultRecord r;
    const bool read = ReadMatchResult(bytes.data(), length, r);
    if (read != (length >= kMatchResultMinBytes)) std::abort();
    if (!read) return 0;
    CheckText(r.prizeText, bytes.data() + 44, 180 - 44);
    for (const std::string& line : MatchResultLines(r))
      if (line.empty()) std::abort();
    return 0;
  }
  TablesLeftRecord t;
  const bool read = ReadTablesLeft(bytes.data(), length, t);
  if (read != (length >= kTablesLeftMinBytes)) std::abort();
  if (!read) return 0;
  CheckText(t.text, bytes.data() + 28, length - 28);
  FormatTablesLeft(t.tablesPlaying, t.placesAdvance);
  FormatTablesLeftNotice(t.text);
  return 0;
}
