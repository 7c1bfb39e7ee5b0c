#include "tests/support/png_writer.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace test {

bool WritePng(const std::string& os_path, const uint8_t* bgra, int32_t width, int32_t height) {
  if (!bgra || width <= 0 || height <= 0) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = uint32_t(width);
  image.height = uint32_t(height);
  image.format = PNG_FORMAT_BGRA;
  return png_image_write_to_file(&image, os_path.c_str(), 0, bgra, width * 4, nullptr) != 0;
}

std::string WriteFailurePng(const std::string& name, const uint8_t* bgra, int32_t width,
                            int32_t height) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec) / "render-failures";
  std::filesystem::create_directories(folder, ec);
  std::string safe = name;
  for (char& c : safe) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!plain && c != '-' && c != '_') c = '_';
  }
  const std::string path = (folder / (safe + ".png")).string();
  return WritePng(path, bgra, width, height) ? path : std::string();
}

}  // namespace test
