// Files and folders by the program's GBK paths.  '\' reads as '/', names are
// found whatever the case of their ASCII letters, files are always binary, and
// writes under a program folder we cannot write go to the per-user overlay
// (the same relative path under the data folder), where reads look first.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The existing entry named by `path`, as an OS path (overlay first).
std::optional<std::string> resolve(std::string_view path);

namespace fs {

// The C library's binary modes: rb, wb, ab, r+b, w+b, a+b.
enum class OpenMode { read, write, append, read_write, read_write_truncate, read_append };
enum class Whence { begin, current, end };

class File {
 public:
  explicit File(int fd, bool no_space = false) : fd_(fd), no_space_(no_space) {}
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  size_t read(void* out, size_t size);          // bytes read; 0 at the end or on error
  size_t write(const void* bytes, size_t size);  // bytes written
  bool seek(int64_t offset, Whence whence = Whence::begin);
  int64_t tell() const;  // -1 on error
  int64_t size() const;  // -1 on error
  bool sync();           // to stable storage
  // Closes now and tells whether the system took every byte (a late write
  // error shows here); the file cannot be used after.
  bool close();

 private:
  int fd_;
  bool no_space_;  // on a simulated full disk every write fails
};

struct DirEntry {
  std::string name;  // GBK
  bool is_directory = false;
  uint64_t size = 0;
  int64_t modified_unix = 0;
};

// Every file this module opens is one that should be a regular file: a
// named pipe, a device, a socket or a folder at its path is refused as a file
// that cannot be opened, and never waited on (see detail::open_regular).

// The whole file; nullopt when missing, unreadable, not a regular file or
// larger than `cap`.
std::optional<std::vector<uint8_t>> read_file(std::string_view path, size_t cap = 64u << 20);
// Temporary file beside the target, fsync, rename: readers see the old file or
// the new one, never a part; the old file's permission bits are kept.
bool write_file_atomic(std::string_view path, std::span<const uint8_t> bytes);
bool write_file_atomic(std::string_view path, std::string_view bytes);
// One O_APPEND write, so lines from several writers never interleave.
bool append_file(std::string_view path, std::span<const uint8_t> bytes);
bool append_file(std::string_view path, std::string_view bytes);
std::unique_ptr<File> open(std::string_view path, OpenMode mode);

bool create_directories(std::string_view path);
// Entries in byte order of their names, without "." and ".."; a name with no
// GBK form is left out (and logged).  Empty when the folder is missing.
std::vector<DirEntry> list_dir(std::string_view folder);

bool exists(std::string_view path);
bool is_directory(std::string_view path);
bool remove_file(std::string_view path);
bool rename_file(std::string_view from, std::string_view to);

// For tests: every write to a file under `folder` (a program path) fails as
// on a full disk (ENOSPC): atomic writes and appends answer false, and files
// opened for writing take no byte.  Reads, renames and removals go on.  An
// empty folder ends it; plat::shutdown ends it too.
void simulate_full_disk(std::string_view folder);

}  // namespace fs

namespace detail {
void reset_full_disk();

// Opens the file at OS path `os` (open(2)'s `flags` and `mode`: O_RDONLY,
// O_RDWR, O_WRONLY with O_CREAT, O_APPEND, O_TRUNC, O_NOFOLLOW ...) only when
// it is a regular file or, with O_CREAT, not there yet.  Anything else (a
// named pipe, a device, a socket, a folder) is refused with errno EISDIR or
// EINVAL: looked at first, so a pipe or device is not opened at all, and, in
// case one was swapped in meanwhile, opened without blocking and checked
// again.  The descriptor is close-on-exec and blocking; -1 on failure.
int open_regular(const std::string& os, int flags, unsigned mode = 0666);
}  // namespace detail
}  // namespace plat
