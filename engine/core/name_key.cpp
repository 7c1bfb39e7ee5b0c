/*
 * Folds a name's bytes through three separate hashes in wrapping 32-bit arithmetic and joins the
 * results into one key.
 */
#include "engine/core/name_key.h"

uint32_t RSHash(std::string_view text) {
  uint32_t hash = 0;
  uint32_t a = 63689;
  for (char ch : text) {
    hash = hash * a + uint32_t(int32_t(static_cast<signed char>(ch)));
    a *= 378551;
  }
  // The top bit is dropped only here; the loop carries all 32.
  return hash & 0x7FFFFFFF;
}

uint32_t JSHash(std::string_view text) {
  uint32_t hash = 1315423911;
  for (char ch : text)
    hash ^= (hash << 5) + uint32_t(int32_t(static_cast<signed char>(ch))) + (hash >> 2);
  return hash & 0x7FFFFFFF;
}

uint32_t Hash31(std::string_view text) {
  uint32_t hash = 0;
  // "ab" gives 97 * 31 + 98 = 3105.
  for (char ch : text) hash = hash * 31 + static_cast<unsigned char>(ch);
  return hash;
}

NameKey MakeNameKey(std::string_view name) {
  return NameKey{{RSHash(name), JSHash(name), Hash31(name)}};
}
