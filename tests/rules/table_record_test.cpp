#include "rules/table_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace table_record_test {

// The cleared record written word by word from the layout's offsets, not
// from the structs, so a field that moves shows here.
std::vector<uint8_t> ExpectedClearedRecord() {
  std::vector<uint8_t> bytes(9832, 0);
  auto put = [&](size_t offset, int32_t v) { std::memcpy(&bytes[offset], &v, 4); };
  for (int w = 20; w <= 68; ++w) put(4 * w, -1);  // the hand places
  put(356 + 4 * 0, -1);                           // no last play
  put(356 + 4 * 70, 1);                           // main rank: the two
  for (int c = 0; c < 6; ++c) put(9528 + 48 * c + 4, 20);  // operate time
  return bytes;
}

TEST(TableRecord, ClearedRecordIsByteExact) {
  TableRecord record;
  std::memset(&record, 0xA5, sizeof record);
  InitTableRecord(&record);
  const std::vector<uint8_t> expect = ExpectedClearedRecord();
  ASSERT_EQ(sizeof record, expect.size());
  EXPECT_EQ(std::memcmp(&record, expect.data(), expect.size()), 0);
  EXPECT_EQ(record.chairs[5].turnSeconds, 0);
  InitTableRecord(nullptr);  // ignored
}

}  // namespace table_record_test
