#include "tests/support/temp_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test {

TempFolder::TempFolder() {
  std::string base = std::filesystem::temp_directory_path().string() + "/tavrel-test-XXXXXX";
  if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
  path_ = base + "/";
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

// Plain reads: a stream's buffer throws when a read fails, as one of a
// /proc file does once its process has ended (ESRCH).
std::string read_text(const std::string& os_path) {
  const int fd = ::open(os_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, size_t(n));
    } else if (n == 0 || errno != EINTR) {
      if (n < 0) text.clear();
      break;
    }
  }
  ::close(fd);
  return text;
}

void write_text(const std::string& os_path, std::string_view bytes) {
  std::filesystem::create_directories(std::filesystem::path(os_path).parent_path());
  std::ofstream out(os_path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

bool file_exists(const std::string& os_path) { return std::filesystem::exists(os_path); }

}  // namespace test
