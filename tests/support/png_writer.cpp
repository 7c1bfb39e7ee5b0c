/*
 * Saves 32-bit pixels as a PNG through the platform's writer, either at a given path or under a
 * file name made from a test's name.
 */
#include "tests/support/png_writer.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/png_writer.h"

namespace test {

bool WritePng(const std::string& os_path, const uint8_t* bgra, int32_t width, int32_t height) {
  return plat::write_png(os_path, bgra, width, height);
}

std::string WriteFailurePng(const std::string& name, const uint8_t* bgra, int32_t width,
                            int32_t height) {
  // The error code keeps a folder that cannot be made from throwing; the failure shows when
  // WritePng returns false.
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec) / "render-failures";
  std::filesystem::create_directories(folder, ec);
  std::string safe = name;
  for (char& c : safe) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // "Suite/Case.1" becomes "Suite_Case_1", so a slash cannot lead into another folder; names
    // that differ only in such characters share one file.
    if (!plain && c != '-' && c != '_') c = '_';
  }
  const std::string path = (folder / (safe + ".png")).string();
  return WritePng(path, bgra, width, height) ? path : std::string();
}

}  // namespace test
