// Builds resource packs: the header, a directory of 32-byte records and the
// entries' data, with both counts set to the number of entries.  The skin
// tool writes the program's packs with it; tests build their fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/name_key.h"

class CResourcePackWriter {
 public:
  // `name` is the resource name (back.imge); `extension` the file's lower-case
  // extension (".png"), whose hash goes into the record.
  CResourcePackWriter& add(std::string_view name, std::string_view extension,
                           std::string_view data);
  std::vector<uint8_t> build() const;
  // Writes the built pack (a GBK path; replaced whole or not at all).
  bool write(const std::string& path) const;
  size_t size() const { return items_.size(); }

 private:
  struct Item {
    NameKey key;
    uint32_t extension_hash;
    std::string data;
  };
  std::vector<Item> items_;
};
