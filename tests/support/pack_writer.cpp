#include "tests/support/pack_writer.h"

#include <fstream>

#include "engine/core/resource_pack.h"

namespace test {

PackWriter& PackWriter::add(std::string_view name, std::string_view extension,
                            std::string_view data) {
  items_.push_back({MakeNameKey(name), NameHash(extension), std::string(data)});
  return *this;
}

std::vector<uint8_t> PackWriter::build() const {
  const size_t n = items_.size();
  std::vector<uint8_t> bytes(kPackHeaderSize + n * kPackRecordSize, 0);
  put_u32(bytes, kPackEntryCountOffset, uint32_t(n));
  put_u32(bytes, kPackRecordCountOffset, uint32_t(n));
  for (size_t i = 0; i < n; ++i) {
    const Item& item = items_[i];
    const size_t r = kPackHeaderSize + i * kPackRecordSize;
    for (int w = 0; w < 3; ++w) put_u32(bytes, r + 4 * w, item.key.words[w]);
    put_u32(bytes, r + 12, uint32_t(bytes.size()));
    put_u32(bytes, r + 16, uint32_t(item.data.size()));
    put_u32(bytes, r + 20, item.extension_hash);
    bytes.insert(bytes.end(), item.data.begin(), item.data.end());
  }
  return bytes;
}

void PackWriter::write(const std::string& os_path) const {
  const std::vector<uint8_t> bytes = build();
  std::ofstream out(os_path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void put_u32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}

uint32_t get_u32(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[offset + i]) << (8 * i);
  return v;
}

}  // namespace test
