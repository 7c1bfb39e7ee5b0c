// A program folder of the fuzz target's own, made empty under /tmp before the
// first input and removed at exit: what the code under test reads or writes
// there (settings files, the run log) stays out of the folder the fuzzer runs
// from, and no earlier run's files change what an input does.  Call it from
// LLVMFuzzerInitialize, before anything asks for the folders.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz {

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

// An empty file in the folder.
inline void TouchFile(const std::filesystem::path& path) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) std::fclose(f);
}

}  // namespace fuzz
