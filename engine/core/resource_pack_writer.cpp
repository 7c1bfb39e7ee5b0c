/*
 * Collects named items and lays them out as a pack that CResourcePack can read: header, directory,
 * then the data in the order added.
 */
#include "engine/core/resource_pack_writer.h"

#include "engine/core/resource_pack.h"
#include "platform/file_system.h"

namespace {

void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}

}  // namespace

CResourcePackWriter& CResourcePackWriter::add(std::string_view name, std::string_view extension,
                                              std::string_view data) {
  // The name is not classified here: to match what back.png registers as, pass back.imge.
  items_.push_back({MakeNameKey(name), NameHash(extension), std::string(data)});
  return *this;
}

std::vector<uint8_t> CResourcePackWriter::build() const {
  const size_t n = items_.size();
  std::vector<uint8_t> bytes(kPackHeaderSize + n * kPackRecordSize, 0);
  PutU32(bytes, kPackEntryCountOffset, uint32_t(n));
  PutU32(bytes, kPackRecordCountOffset, uint32_t(n));
  for (size_t i = 0; i < n; ++i) {
    const Item& item = items_[i];
    const size_t r = kPackHeaderSize + i * kPackRecordSize;
    for (int w = 0; w < 3; ++w) PutU32(bytes, r + 4 * w, item.key.words[w]);
    // The current end of the image is this item's offset, so it must be stored before the data are
    // appended. Items of 5 and 3 bytes get offsets 240 and 245.
    PutU32(bytes, r + 12, uint32_t(bytes.size()));
    PutU32(bytes, r + 16, uint32_t(item.data.size()));
    PutU32(bytes, r + 20, item.extension_hash);
    bytes.insert(bytes.end(), item.data.begin(), item.data.end());
  }
  return bytes;
}

bool CResourcePackWriter::write(const std::string& path) const {
  return plat::fs::write_file_atomic(path, build());
}
