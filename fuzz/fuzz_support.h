// What the fuzz targets share: a program folder of their own and the small
// files they put in it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fuzz {

// A program folder of the fuzz target's own, made empty under /tmp before the
// first input and removed at exit: what the code under test reads or writes
// there (settings files, the run log) stays out of the folder the fuzzer runs
// from, and no earlier run's files change what an input does.  Call
// UseOwnProgramFolder from LLVMFuzzerInitialize, before anything asks for the
// folders.

inline std::filesystem::path& OwnProgramFolder() {
  static std::filesystem::path folder;
  return folder;
}

inline void RemoveOwnProgramFolder() {
  std::error_code ignored;
  if (!OwnProgramFolder().empty()) std::filesystem::remove_all(OwnProgramFolder(), ignored);
}

// The folder (empty when it cannot be made: the program's own folder stays).
inline std::filesystem::path UseOwnProgramFolder(const char* target) {
  std::string pattern = std::string("/tmp/fuzz_") + target + ".XXXXXX";
  if (!mkdtemp(pattern.data())) return {};
  OwnProgramFolder() = pattern;
  std::atexit(RemoveOwnProgramFolder);
  setenv("TAVREL_PROGRAM_DIR", pattern.c_str(), 1);
  return OwnProgramFolder();
}

// An empty file at `path` (in the folder).
inline void TouchFile(const std::filesystem::path& path) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) std::fclose(f);
}

// A 2 x 2 BMP of 24-bit pixels, written here.
inline std::vector<uint8_t> TinyBmp() {
  std::vector<uint8_t> b(54 + 16, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, uint32_t(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  b[26] = 1;
  b[28] = 24;
  put32(34, 16);
  for (size_t i = 54; i < b.size(); ++i) b[i] = 0x80;
  return b;
}

}  // namespace fuzz
