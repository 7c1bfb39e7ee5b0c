/*
 * Zeroes a table record, then sets the fields whose starting value is not zero.
 */
#include "rules/table_record.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the table record is read and written as little-endian words");

void InitTableRecord(TableRecord* record) {
  if (record == nullptr) return;
  // This has to come first, because it would wipe the values set below.
  std::memset(record, 0, sizeof *record);
  record->state.lastPlayChair = -1;
  record->state.mainRank = 1;
  for (int32_t& code : record->start.cards) code = -1;
  for (TableChairEntry& chair : record->chairs) chair.operateTime = 20;
}
