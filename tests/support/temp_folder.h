// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
#pragma once

#include <string>
#include <string_view>

namespace test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // '/'-ended.
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view relative) const { return path_ + std::string(relative); }

 private:
  std::string path_;
};

// Small helpers over the OS directly, so tests check the layer's results
// without going through it.
std::string read_text(const std::string& os_path);  // "" when missing or unreadable
void write_text(const std::string& os_path, std::string_view bytes);  // makes the folders
bool file_exists(const std::string& os_path);

}  // namespace test
