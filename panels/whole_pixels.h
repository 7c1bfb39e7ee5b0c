// The whole pixels of a panel's position or size, which the engine keeps as
// doubles: the value truncated toward zero and held to what 32 bits carry.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Not a number gives 0.
inline int32_t Truncated(double value) {
  if (!(value == value)) return 0;
  return int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX)));
}
