// Resources are addressed by three string hashes of their name rather than by
// the name itself: packs store only the hashes, and lookups compare numbers.
#pragma once

#include <cstdint>
#include <string_view>

struct NameKey {
  uint32_t words[3] = {0, 0, 0};  // RSHash, JSHash, Hash31 of the name

  friend bool operator==(const NameKey&, const NameKey&) = default;
};
static_assert(sizeof(NameKey) == 12);

// The first two hashes read bytes as signed (a GBK byte 0x80-0xFF counts as
// byte - 256), the third as unsigned: keys already stored in packs depend on it.
uint32_t RSHash(std::string_view text);
uint32_t JSHash(std::string_view text);
uint32_t Hash31(std::string_view text);
inline uint32_t NameHash(std::string_view text) { return RSHash(text); }

NameKey MakeNameKey(std::string_view name);

// The order of every table keyed by name key: word 0, then 1, then 2, each
// compared as unsigned numbers.
struct NameKeyLess {
  bool operator()(const NameKey& a, const NameKey& b) const {
    if (a.words[0] != b.words[0]) return a.words[0] < b.words[0];
    if (a.words[1] != b.words[1]) return a.words[1] < b.words[1];
    return a.words[2] < b.words[2];
  }
};
