// Writes animated cursor files (RIFF "ACON") around icon or cursor files
// that the image writers make, so the tests and the fuzz seeds make their
// fixtures.
#pragma once

#include <cstdint>
#include <vector>

namespace test {

struct AniOptions {
  uint32_t display_rate = 6;  // jiffies a step
  std::vector<uint32_t> sequence;  // written as "seq " when not empty
  std::vector<uint32_t> rates;  // written as "rate" when not empty
  uint32_t steps = 0;  // 0: the sequence's length, else the frame count
  uint32_t frames = 0;  // the header's frame count; 0: as many as given
  uint32_t flags = 1;  // 1: icon frames; 2 is added with a sequence
};

std::vector<uint8_t> write_ani(const std::vector<std::vector<uint8_t>>& frames,
                               const AniOptions& options = {});

}  // namespace test
