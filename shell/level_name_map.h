// Level index to level name, filled from the hall's level list: a small hash
// table of 17 buckets, as the application keeps it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CLevelNameMap {
 public:
  static constexpr int kBuckets = 17;

  // Adds or replaces the name of an index.
  void Set(int32_t index, std::string name);
  // The name, or null when absent.
  const std::string* Find(int32_t index) const;
  void Clear();
  size_t Size() const;

 private:
  static size_t BucketOf(int32_t index) { return uint32_t(index) % kBuckets; }

  std::array<std::vector<std::pair<int32_t, std::string>>, kBuckets> buckets_;
};
