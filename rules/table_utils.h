// Free helpers of the table model and the rules: random draws, elapsed time,
// the level tables and small loops over integer arrays (-1 marks an empty
// place; every array comes with its count).
#pragma once

#include <cstdint>
#include <map>

inline constexpr int kLevelCount = 20;
extern const int kLevelScoreThresholds[kLevelCount];
extern const int kLevelValues[kLevelCount];

// Draws from the process-wide generator (seeded once at start-up).
// 0 .. n-1; 0 when n <= 0.
int RandomInt(int n);
// a .. b inclusive (either order); a when a == b, without a draw.
int RandomBetween(int a, int b);

// Whole seconds since startTick (a Clock tick), 0 when above limit; minutes =
// seconds / 60.  False with both 0 when startTick is 0 (not started).
bool GetElapsed(uint32_t startTick, int& seconds, int& minutes, int limit);

// v held to the int range.
int SaturateInt(int64_t v);

// Highest level whose threshold x factor the score reaches; 0 for a score
// below 1.
int GetLevelOfScore(int score, int factor);
// The largest power of two not above max(lowest, 100) / 100, times
// (x / 10 + 1); saturates at the int range.
int GetLevelFactor(const int* values, int x, int n);
// The level value of the lowest of the n values.
int GetLevelValue(const int* values, int n, int factor);

bool AllHaveBits(const int* values, int n, int bits);
bool AnyHasBits(const int* values, int n, int bits);
bool AllHave2(const int* values, int n);
bool AllHave4(const int* values, int n);
bool AllHave4000(const int* values, int n);

void FillIntsMinusOne(int* a, int n);
int SumInts(const int* a, int n);
// a[i] >= b[i] wherever b[i] != 0, for i in 1 .. n-1 (index 0 is skipped).
bool AllNotLess(const int* a, const int* b, int n);
// Whether v (>= 0) is one of a[0..n-1]; never matches the empty marker.
bool FindIntIndex(const int* a, int n, int v);

// A user's name as the table keeps it: 36 bytes, GBK, NUL-padded.
struct NameRecord {
  char text[36];
};
static_assert(sizeof(NameRecord) == 36);

// Name records by user id.
using NameRecordMap = std::map<int32_t, NameRecord>;

// Copies the record stored under id (all 36 bytes) to out; false, and out
// untouched, when the id is absent.
bool LookupNameRecord(const NameRecordMap& map, int32_t id, char* out);
