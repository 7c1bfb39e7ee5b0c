// Builds resource packs for tests: the header, a directory of 32-byte records
// and the entries' data, with both counts set to the number of entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/name_key.h"

namespace test {

class PackWriter {
 public:
  // `name` is the resource name (back.imge); `extension` the file's lower-case
  // extension (".png"), whose hash goes into the record.
  PackWriter& add(std::string_view name, std::string_view extension, std::string_view data);
  std::vector<uint8_t> build() const;
  // Writes the built pack to an OS path.
  void write(const std::string& os_path) const;

 private:
  struct Item {
    NameKey key;
    uint32_t extension_hash;
    std::string data;
  };
  std::vector<Item> items_;
};

// Little-endian patching of built packs, for malformed ones.
void put_u32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
uint32_t get_u32(const std::vector<uint8_t>& bytes, size_t offset);

}  // namespace test
