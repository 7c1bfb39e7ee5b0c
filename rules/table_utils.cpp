/*
 * Small helpers that keep no state of their own. The level functions reduce a group of values to
 * its lowest one and turn that into a level value or a factor, while the bit tests and loops scan
 * arrays by count. The draws and the elapsed time rest on the platform's generator and clock.
 */
#include "rules/table_utils.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/clock.h"
#include "platform/random.h"

// Must stay ascending: GetLevelOfScore scans from the end and takes the first threshold reached.
const int kLevelScoreThresholds[kLevelCount] = {
    0,    10,   30,   60,    100,   200,   400,   640,   920,   1240,
    2140, 4640, 7390, 10390, 13640, 20640, 35640, 51640, 68640, 86640,
};

// Indexed by the level GetLevelOfScore returns, so the entries must stay in step with the
// thresholds.
const int kLevelValues[kLevelCount] = {
    1, 2, 3, 4, 5, 10, 12, 14, 16, 18, 50, 55, 60, 65, 70, 150, 160, 170, 180, 190,
};

namespace {

int LowestOf(const int* values, int n) {
  // For an empty range min_element returns the end pointer, which must not be read.
  if (n <= 0) return 0;
  return *std::min_element(values, values + n);
}

}  // namespace

int SaturateInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

int RandomInt(int n) {
  if (n <= 0) return 0;
  return int(plat::random_below(uint32_t(n)));
}

int RandomBetween(int a, int b) {
  if (a == b) return a;
  const int64_t low = std::min(a, b);
  const int64_t span = int64_t(std::max(a, b)) - low + 1;  // up to 2^32
  return int(low + int64_t(plat::random15()) % span);
}

bool GetElapsed(uint32_t startTick, int& seconds, int& minutes, int limit) {
  if (startTick == 0) {
    seconds = 0;
    minutes = 0;
    return false;
  }
  const uint32_t elapsed = plat::ticks_since(startTick, plat::Clock::tick_ms()) / 1000;
  // The 64-bit comparison keeps a negative limit from turning into a large unsigned one. Above the
  // limit the result is still true: 75 seconds with limit 60 gives 0 seconds and 0 minutes.
  seconds = int64_t(elapsed) > int64_t(limit) ? 0 : int(elapsed);
  minutes = seconds / 60;
  return true;
}

int GetLevelOfScore(int score, int factor) {
  if (score < 1) return 0;
  for (int level = kLevelCount - 1; level >= 0; --level) {
    // With factor 10 and score 650, level 4 needs 1000 and level 3 needs 600, so the result is 3.
    if (int64_t(kLevelScoreThresholds[level]) * factor <= score) return level;
  }
  return 0;
}

int GetLevelFactor(const int* values, int x, int n) {
  // A lowest value of 750 gives m = 7 and power 4; x = 25 then makes the factor 4 * 3 = 12.
  const int m = std::max(LowestOf(values, n), 100) / 100;
  int64_t power = 1;
  while (power * 2 <= m) power *= 2;
  return SaturateInt(power * (int64_t(x) / 10 + 1));
}

int GetLevelValue(const int* values, int n, int factor) {
  return kLevelValues[GetLevelOfScore(LowestOf(values, n), factor)];
}

// An empty array passes here but fails in AnyHasBits.
bool AllHaveBits(const int* values, int n, int bits) {
  for (int i = 0; i < n; ++i) {
    if ((values[i] & bits) != bits) return false;
  }
  return true;
}

bool AnyHasBits(const int* values, int n, int bits) {
  for (int i = 0; i < n; ++i) {
    if ((values[i] & bits) == bits) return true;
  }
  return false;
}

bool AllHave2(const int* values, int n) { return AllHaveBits(values, n, 2); }
bool AllHave4(const int* values, int n) { return AllHaveBits(values, n, 4); }
bool AllHave4000(const int* values, int n) { return AllHaveBits(values, n, 0x4000); }

void FillIntsMinusOne(int* a, int n) {
  for (int i = 0; i < n; ++i) a[i] = -1;
}

int SumInts(const int* a, int n) {
  int64_t sum = 0;
  for (int i = 0; i < n; ++i) sum += a[i];
  return int(sum);  // wraps like the 32-bit sum it stands for, without overflow
}

bool AllNotLess(const int* a, const int* b, int n) {
  for (int i = 1; i < n; ++i) {
    if (b[i] != 0 && a[i] < b[i]) return false;
  }
  return true;
}

bool FindIntIndex(const int* a, int n, int v) {
  if (v < 0) return false;
  for (int i = 0; i < n; ++i) {
    if (a[i] != -1 && a[i] == v) return true;
  }
  return false;
}

bool LookupNameRecord(const NameRecordMap& map, int32_t id, char* out) {
  const auto it = map.find(id);
  if (it == map.end()) return false;
  // Copies by size and not up to the terminator, so out needs room for all 36 bytes.
  std::memcpy(out, it->second.text, sizeof it->second.text);
  return true;
}
