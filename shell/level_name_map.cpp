/*
 * Spreads the names over buckets by index modulo 17 and searches just that one bucket in order. A
 * pointer from Find can be left dangling by a later Set or Clear.
 */
#include "shell/level_name_map.h"

void CLevelNameMap::Set(int32_t index, std::string name) {
  auto& bucket = buckets_[BucketOf(index)];
  for (auto& [key, value] : bucket) {
    if (key == index) {
      value = std::move(name);
      return;
    }
  }
  bucket.emplace_back(index, std::move(name));
}

const std::string* CLevelNameMap::Find(int32_t index) const {
  for (const auto& [key, value] : buckets_[BucketOf(index)])
    if (key == index) return &value;
  return nullptr;
}

void CLevelNameMap::Clear() {
  for (auto& bucket : buckets_) bucket.clear();
}

size_t CLevelNameMap::Size() const {
  size_t n = 0;
  for (const auto& bucket : buckets_) n += bucket.size();
  return n;
}
