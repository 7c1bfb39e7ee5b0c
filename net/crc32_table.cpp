#include "net/crc32_table.h"

#include <zlib.h>

CCrc32Table::CCrc32Table() {
  constexpr uint32_t kReflectedPolynomial = 0xEDB88320u;  // 0x04C11DB7 bit-reversed
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kReflectedPolynomial : c >> 1;
    table_[i] = c;
  }
}

uint32_t CCrc32Table::Update(const void* data, size_t length, uint32_t running) const {
  if (!data) return running;
  // The same step as the table's, through zlib's faster one; zlib inverts the
  // value on the way in and out.
  return ~uint32_t(crc32_z(~running & 0xFFFFFFFFu, static_cast<const Bytef*>(data), length));
}

uint32_t CCrc32Table::Compute(const void* data, size_t length) const {
  if (!data || length == 0) return 0;
  return ~Update(data, length, 0xFFFFFFFFu);
}

const CCrc32Table& CCrc32Table::Shared() {
  static const CCrc32Table table;
  return table;
}
