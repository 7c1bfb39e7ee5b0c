/*
 * Points the four folder variables at fresh folders while an object lives and then restores the
 * process's earlier values, reloading the platform layer's folders after each change.
 */
#include "tests/support/test_folders.h"

#include <cstdlib>
#include <filesystem>

#include "platform/folders.h"

namespace test {
namespace {

// Same order as `paths` and `saved_`, which share the index.
const char* const kVariables[4] = {"TAVREL_PROGRAM_DIR", "TAVREL_DATA_DIR", "TAVREL_CONFIG_DIR",
                                   "TAVREL_BUS_DIR"};

}  // namespace

TestFolders::TestFolders() {
  const std::string paths[4] = {program(), data(), config(), bus()};
  for (int i = 0; i < 4; ++i) {
    if (const char* v = std::getenv(kVariables[i])) saved_[i] = v;
    std::filesystem::create_directories(paths[i]);
    setenv(kVariables[i], paths[i].c_str(), 1);
  }
  // Replaces the mode outright, so the bus folder is 0700 whatever the umask left.
  std::filesystem::permissions(bus(), std::filesystem::perms::owner_all);
  plat::force_program_folder_writable(std::nullopt);
  plat::reload_folders();
}

TestFolders::~TestFolders() {
  for (int i = 0; i < 4; ++i) {
    // A variable that was unset before is removed again, not set to an empty text.
    if (saved_[i])
      setenv(kVariables[i], saved_[i]->c_str(), 1);
    else
      unsetenv(kVariables[i]);
  }
  plat::force_program_folder_writable(std::nullopt);
  plat::reload_folders();
}

void TestFolders::make_program_folder_read_only(bool read_only) {
  // Permission bits alone do not stop root, so the layer is told as well.
  std::filesystem::permissions(program(), std::filesystem::perms::owner_write,
                               read_only ? std::filesystem::perm_options::remove
                                         : std::filesystem::perm_options::add);
  plat::force_program_folder_writable(!read_only);
}

}  // namespace test
