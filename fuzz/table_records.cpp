// The table window's record readers on any bytes: the first byte picks the
// match player record (0) or another player's exit request (else), the rest
// is the record.  A reader refuses a short record and never reads past it;
// every text it gives ends within its field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "shell/match_player_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // A heap copy of exactly the record, so a read past it is caught.
  const size_t n = size - 1;
  uint8_t* bytes = new uint8_t[n ? n : 1];
  std::memcpy(bytes, data + 1, n);
  if (data[0] == 0) {
    const auto record = ReadMatchPlayerRecord(bytes, n);
    if (record.has_value() != (n >= kMatchPlayerRecordSize)) std::abort();
    if (record && (strnlen(record->nickname, sizeof record->nickname) == sizeof record->nickname ||
                   strnlen(record->secondName, sizeof record->secondName) ==
                       sizeof record->secondName))
      std::abort();
  } else {
    const auto request = ReadExitRequest(bytes, n);
    if (request.has_value() != (n > kExitRequestTextOffset)) std::abort();
    if (request && (request->text.size() > n - kExitRequestTextOffset ||
                    request->text.find('\0') != std::string::npos))
      std::abort();
  }
  delete[] bytes;
  return 0;
}
