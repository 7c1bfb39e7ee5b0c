// Temporary program, data, config and bus folders installed through the
// folder overrides (TAVREL_*_DIR) for the life of the object; the previous
// settings come back after.
#pragma once

#include <optional>
#include <string>

#include "tests/support/temp_folder.h"

namespace test {

class TestFolders {
 public:
  TestFolders();
  ~TestFolders();
  TestFolders(const TestFolders&) = delete;
  TestFolders& operator=(const TestFolders&) = delete;

  // OS paths, '/'-ended (ASCII, so also the program's GBK form).
  std::string program() const { return root_ / "program/"; }
  std::string data() const { return root_ / "data/"; }
  std::string config() const { return root_ / "config/"; }
  // The hall bus's folder (TAVREL_BUS_DIR), private to the user.
  std::string bus() const { return root_ / "bus/"; }
  std::string root() const { return root_.path(); }

  // Sends writes under the program folder to the per-user overlay.
  void make_program_folder_read_only(bool read_only = true);

 private:
  TempFolder root_;
  std::optional<std::string> saved_[4];
};

}  // namespace test
