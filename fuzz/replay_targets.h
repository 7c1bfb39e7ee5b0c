// The fuzz targets linked into the corpus replay program (fuzz_replay), by
// name; the table is written by the build (fuzz/CMakeLists.txt).
#pragma once

#include <cstddef>
#include <cstdint>

struct ReplayTarget {
  const char* name;
  int (*one_input)(const uint8_t* data, size_t size);
  int (*initialize)(int* argc, char*** argv);  // null when the target has none
};

extern const ReplayTarget kReplayTargets[];
extern const size_t kReplayTargetCount;
