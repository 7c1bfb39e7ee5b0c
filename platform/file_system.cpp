/*
 * Turns GBK program paths into OS paths and does the file work on them with POSIX calls. os_path
 * converts the path, overlay_of decides whether the data folder stands in for the program folder,
 * and find_existing or resolve_for_create settles the real name. Opening, reading and writing go
 * through read_location or write_location, while listing, removing and renaming also consult
 * overlay_of themselves, since there the two folders are treated differently. The state shared
 * between calls is the temporary-name counter, which is atomic, and the simulated full-disk
 * folder, which is kept under its own lock.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>

#include "platform/folders.h"
#include "platform/log.h"
#include "platform/os_name.h"
#include "platform/path_resolver.h"

namespace plat {
namespace {

using detail::find_existing;
using detail::os_path;
using detail::resolve_for_create;

// "/a/b" gives "/a"; "/a", and a name with no slash at all, give "/".
std::string parent_of(const std::string& os_abs) {
  size_t slash = os_abs.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : os_abs.substr(0, slash);
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string comes back.
std::string base_of(const std::string& os_abs) { return os_abs.substr(os_abs.rfind('/') + 1); }

// Why a file of this type is refused by open_regular (0: it is taken).
int refusal_of(mode_t type) {
  if (S_ISREG(type)) return 0;
  return S_ISDIR(type) ? EISDIR : EINVAL;
}

// stat follows symbolic links, so a link to a folder counts as one.
bool is_dir(const std::string& os) {
  struct stat st;
  return stat(os.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_dirs(const std::string& os_abs) {
  std::string prefix;
  // Starting after the leading slash avoids an empty first prefix: "/a/b" makes "/a", then "/a/b".
  size_t start = 1;
  while (start <= os_abs.size()) {
    size_t end = os_abs.find('/', start);
    if (end == std::string::npos) end = os_abs.size();
    prefix = os_abs.substr(0, end);
    // EEXIST is no failure: the folder may have been there before, or another process may have
    // made it just now.
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    start = end + 1;
  }
  // EEXIST is also what mkdir reports when a plain file has the name, so the last step has to be
  // checked.
  return is_dir(os_abs);
}

// write may take fewer bytes than asked, so the rest is offered again until nothing is left. With
// n == 0 nothing is written and the answer is true.
bool write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// When writes under the program folder cannot go there, the same relative
// path under the data folder; nullopt when no overlay applies to `os`.
std::optional<std::string> overlay_of(const std::string& os) {
  if (program_folder_writable()) return std::nullopt;
  const Folders& f = folders();
  auto program = os_path(f.program);
  auto data = os_path(f.data);
  // Paths already under the data folder are ruled out before the program folder is tried;
  // otherwise a data folder lying inside the program folder would be mapped onto itself a second
  // time.
  if (!program || !data || detail::is_under(os, *data, nullptr)) return std::nullopt;
  std::string rest;
  if (!detail::is_under(os, *program, &rest)) return std::nullopt;
  // With program "/opt/p" and data "/home/u/d", "/opt/p/rep/x" becomes "/home/u/d/rep/x"; the
  // program folder itself becomes the data folder.
  return rest.empty() ? *data : *data + "/" + rest;
}

// Where a read of `path` finds its entry: the overlay first, then the path.
std::optional<std::string> read_location(std::string_view path) {
  auto os = os_path(path);
  if (!os) return std::nullopt;
  if (auto ov = overlay_of(*os))
    if (auto found = find_existing(*ov)) return found;
  return find_existing(*os);
}

// Copies a program-folder file into the overlay before it is changed in place,
// so the overlay copy never hides the original's content.
bool copy_file(const std::string& from, const std::string& to) {
  int in = detail::open_regular(from, O_RDONLY);
  if (in < 0) return false;
  struct stat st;
  fstat(in, &st);
  // O_EXCL makes the copy fail rather than overwrite a file already at `to`, so a caller that
  // wants to replace one must remove it first, as rename_file does.
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  bool ok = out >= 0;
  uint8_t buffer[65536];
  while (ok) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = write_all(out, buffer, size_t(n));
  }
  ::close(in);
  if (out >= 0) ::close(out);
  // Reads look in the overlay first, so a partial copy left here would hide the whole original.
  // When the open itself failed, whatever is at `to` was not made here and is left alone.
  if (!ok && out >= 0) unlink(to.c_str());
  return ok;
}

// Where a write of `path` goes.  Under the overlay the target's folder is
// created when the program folder has it, and with `keep_content` an existing
// program-folder file is copied over first.
std::optional<std::string> write_location(std::string_view path, bool keep_content) {
  auto os = os_path(path);
  if (!os) return std::nullopt;
  auto ov = overlay_of(*os);
  if (!ov) return resolve_for_create(*os);
  std::string target = resolve_for_create(*ov);
  std::string parent = parent_of(target);
  if (!is_dir(parent)) {
    auto original_parent = find_existing(parent_of(*os));
    // The target is still returned when its folder is not made, so the caller's own open then
    // fails, as it would for a missing folder.
    if (!original_parent || !is_dir(*original_parent) || !make_dirs(parent)) return target;
  }
  struct stat st;
  // Copied only when the overlay has no entry of this name yet; lstat makes even a dangling link
  // count as one. Without an original there is nothing to copy, and the caller starts a new file.
  if (keep_content && lstat(target.c_str(), &st) != 0) {
    auto original = find_existing(*os);
    if (original && stat(original->c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        !copy_file(*original, target))
      return std::nullopt;
  }
  return target;
}

// Together with the process id this keeps temporary names apart, both between threads and between
// processes writing the same target.
std::atomic<uint32_t> g_temp_counter{0};

// The OS folder under which writes fail as on a full disk ("" for none).
std::mutex g_full_disk_lock;
std::string g_full_disk;

// Matches whole path components: "/x/disk" covers itself and "/x/disk/a" but not "/x/disk2/a". The
// last test serves the root "/", whose prefix already ends in the slash.
bool on_full_disk(const std::string& os_target) {
  std::lock_guard<std::mutex> hold(g_full_disk_lock);
  if (g_full_disk.empty()) return false;
  return os_target.compare(0, g_full_disk.size(), g_full_disk) == 0 &&
         (os_target.size() == g_full_disk.size() || os_target[g_full_disk.size()] == '/' ||
          g_full_disk.back() == '/');
}

// Adds the entries of one folder (a fresh listing, so entries made a moment
// ago are seen), replacing same-named ones already there.
void add_listing(const std::string& dir, std::map<std::string, fs::DirEntry>& entries) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* de = readdir(d)) {
    std::string name = de->d_name;
    if (name == "." || name == "..") continue;
    auto gbk = detail::from_os_name(name);
    if (!gbk) {
      log_line("%s/%s has no GBK name; left out of the listing", dir.c_str(), name.c_str());
      continue;
    }
    fs::DirEntry entry;
    entry.name = *gbk;
    struct stat st;
    std::string full = dir + "/" + name;
    // The lstat fallback keeps a link whose target is missing in the listing, described by the
    // link's own data.
    if (stat(full.c_str(), &st) == 0 || lstat(full.c_str(), &st) == 0) {
      entry.is_directory = S_ISDIR(st.st_mode);
      entry.size = entry.is_directory ? 0 : uint64_t(st.st_size);
      entry.modified_unix = int64_t(st.st_mtim.tv_sec);
    }
    // std::move is only a cast here; the entry is emptied inside the assignment, after its name
    // has served as the key.
    entries[entry.name] = std::move(entry);
  }
  closedir(d);
}

}  // namespace

namespace detail {

int open_regular(const std::string& os, int flags, unsigned mode) {
  // A named pipe would wait in open() for a writer (and a reader of one would
  // take what its writer meant for another), a device gives endless or
  // changing bytes: none of them is opened when it is already there.
  struct stat st;
  // With O_NOFOLLOW the link itself is examined, and refusal_of then turns it down with EINVAL.
  const bool follow = (flags & O_NOFOLLOW) == 0;
  if ((follow ? ::stat(os.c_str(), &st) : ::lstat(os.c_str(), &st)) == 0) {
    if (const int why = refusal_of(st.st_mode)) {
      errno = why;
      return -1;
    }
  } else if (errno != ENOENT || (flags & O_CREAT) == 0) {
    // errno is still the one stat or lstat set. Only a missing file that O_CREAT may make goes on
    // to the open.
    return -1;
  }
  int fd;
  do {
    // O_NONBLOCK keeps a pipe swapped in after the check from holding up the open, and O_NOCTTY
    // keeps a terminal from becoming the process's controlling one.
    fd = ::open(os.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode_t(mode));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  // What was opened is what counts: the entry may have changed since.
  int why = fstat(fd, &st) == 0 ? refusal_of(st.st_mode) : errno;
  if (!why) {
    // O_NONBLOCK was wanted for the open alone; callers get a descriptor that blocks as usual.
    const int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) why = errno;
  }
  if (why) {
    ::close(fd);
    // Set after the close, which may change errno itself.
    errno = why;
    return -1;
  }
  return fd;
}

}  // namespace detail

std::optional<std::string> resolve(std::string_view path) { return read_location(path); }

namespace fs {

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

// Keeps reading until `size` bytes are in or the file ends. Bytes read before an error are still
// counted, so a short count alone does not tell the end from a failure.
size_t File::read(void* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd_, static_cast<uint8_t*>(out) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

size_t File::write(const void* bytes, size_t size) {
  // The flag is fixed when the file is opened, so ending the simulation later does not free files
  // already open. A write of no bytes is not refused.
  if (no_space_ && size > 0) {
    errno = ENOSPC;
    return 0;
  }
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd_, static_cast<const uint8_t*>(bytes) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

bool File::seek(int64_t offset, Whence whence) {
  int w = whence == Whence::begin ? SEEK_SET : whence == Whence::current ? SEEK_CUR : SEEK_END;
  return lseek(fd_, off_t(offset), w) >= 0;
}

// Moving by 0 from the current place leaves the position alone and returns it.
int64_t File::tell() const { return int64_t(lseek(fd_, 0, SEEK_CUR)); }

int64_t File::size() const {
  struct stat st;
  return fstat(fd_, &st) == 0 ? int64_t(st.st_size) : -1;
}

bool File::sync() { return fsync(fd_) == 0; }

bool File::close() {
  if (fd_ < 0) return false;
  const int fd = fd_;
  // Forgotten before the close, even if that fails: the destructor must not close the number
  // again, as another file may have been given it by then.
  fd_ = -1;
  return ::close(fd) == 0;
}

std::optional<std::vector<uint8_t>> read_file(std::string_view path, size_t cap) {
  auto os = read_location(path);
  if (!os) return std::nullopt;
  int fd = detail::open_regular(*os, O_RDONLY);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (fstat(fd, &st) != 0 || uint64_t(st.st_size) > cap) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  // Only a hint: the loop below reads to the real end, whatever size fstat gave.
  bytes.reserve(size_t(st.st_size));
  uint8_t buffer[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    // The file may have grown since fstat; the cap holds for what is read.
    if (bytes.size() + size_t(n) > cap) {
      ok = false;
      break;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return bytes;
}

bool write_file_atomic(std::string_view path, std::span<const uint8_t> bytes) {
  // The old content is replaced whole, so there is no need to copy it into the overlay first.
  auto target = write_location(path, false);
  if (!target) return false;
  if (on_full_disk(*target)) {
    errno = ENOSPC;
    return false;
  }
  mode_t mode = 0666;
  bool keep_mode = false;
  struct stat st;
  if (stat(target->c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return false;
    mode = st.st_mode & 07777;
    keep_mode = true;
  } else if (auto original = read_location(path); original && stat(original->c_str(), &st) == 0) {
    // The target is not there yet, but reads may find the file in the program folder; its first
    // overlay version takes over those permission bits.
    mode = st.st_mode & 07777;
    keep_mode = true;
  }
  // Placed in the target's own folder because rename cannot cross file systems. For "/d/a.txt",
  // process 1234 and counter 0 the name is "/d/.a.txt.tmp1234.0".
  std::string temp = parent_of(*target) + "/." + base_of(*target) + ".tmp" +
                     std::to_string(getpid()) + "." + std::to_string(g_temp_counter++);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return false;
  bool ok = write_all(fd, bytes.data(), bytes.size());
  // open has reduced the mode by the umask: with umask 022 an old 0666 would have become 0644. A
  // brand-new file keeps the reduced mode.
  if (ok && keep_mode) ok = fchmod(fd, mode) == 0;
  // The data must reach the disk before the rename; otherwise a crash could leave the final name
  // on a file with missing content.
  if (ok) ok = fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(temp.c_str(), target->c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  // Makes the rename itself durable; the data is already safe either way.
  int dir = ::open(parent_of(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    ::close(dir);
  }
  return true;
}

bool write_file_atomic(std::string_view path, std::string_view bytes) {
  return write_file_atomic(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

bool append_file(std::string_view path, std::span<const uint8_t> bytes) {
  // The first append under the overlay begins with a copy of the program folder's file, so the new
  // bytes follow the old ones.
  auto target = write_location(path, true);
  if (!target) return false;
  if (on_full_disk(*target) && !bytes.empty()) {
    errno = ENOSPC;
    return false;
  }
  int fd = detail::open_regular(*target, O_WRONLY | O_CREAT | O_APPEND);
  if (fd < 0) return false;
  bool ok = write_all(fd, bytes.data(), bytes.size());
  if (::close(fd) != 0) ok = false;
  return ok;
}

bool append_file(std::string_view path, std::string_view bytes) {
  return append_file(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::unique_ptr<File> open(std::string_view path, OpenMode mode) {
  std::optional<std::string> os;
  int flags = 0;
  switch (mode) {
    case OpenMode::read:
      os = read_location(path);
      flags |= O_RDONLY;
      break;
    case OpenMode::write:
      os = write_location(path, false);
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case OpenMode::append:
      os = write_location(path, true);
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      break;
    case OpenMode::read_write:
      // This mode needs an existing file. Asking first avoids making overlay folders for a missing
      // one; `os` then stays empty and the result is null.
      if (read_location(path)) os = write_location(path, true);
      flags |= O_RDWR;
      break;
    case OpenMode::read_write_truncate:
      os = write_location(path, false);
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
    case OpenMode::read_append:
      os = write_location(path, true);
      flags |= O_RDWR | O_CREAT | O_APPEND;
      break;
  }
  if (!os) return nullptr;
  int fd = detail::open_regular(*os, flags);
  if (fd < 0) return nullptr;
  // Whether the simulated full disk applies is decided once, here, and carried by the File.
  return std::make_unique<File>(fd, mode != OpenMode::read && on_full_disk(*os));
}

void simulate_full_disk(std::string_view folder) {
  std::string os;
  if (!folder.empty()) {
    // The existing folder whatever the case of its name, else the path as given.
    auto resolved = resolve(folder);
    if (!resolved) resolved = os_path(folder);
    os = resolved ? *resolved : std::string(folder);
    while (os.size() > 1 && os.back() == '/') os.pop_back();
  }
  // The path is worked out before the lock is taken, so the lock covers just the assignment.
  std::lock_guard<std::mutex> hold(g_full_disk_lock);
  g_full_disk = os;
}

bool create_directories(std::string_view path) {
  // A folder found in either place is enough; one that exists only in the program folder is not
  // repeated in the overlay.
  if (auto existing = read_location(path); existing && is_dir(*existing)) return true;
  auto os = os_path(path);
  if (!os) return false;
  auto ov = overlay_of(*os);
  return make_dirs(resolve_for_create(ov ? *ov : *os));
}

std::vector<DirEntry> list_dir(std::string_view folder) {
  auto os = os_path(folder);
  if (!os) return {};
  std::map<std::string, DirEntry> entries;
  // The order matters: add_listing replaces entries of the same name, so the overlay has to come
  // second. The map also gives the byte order of the result.
  if (auto real = find_existing(*os)) add_listing(*real, entries);
  if (auto ov = overlay_of(*os))
    if (auto in_overlay = find_existing(*ov)) add_listing(*in_overlay, entries);  // wins
  std::vector<DirEntry> out;
  out.reserve(entries.size());
  for (auto& [name, entry] : entries) out.push_back(std::move(entry));
  return out;
}

bool exists(std::string_view path) { return read_location(path).has_value(); }

bool is_directory(std::string_view path) {
  auto os = read_location(path);
  return os && is_dir(*os);
}

// Under an overlay, a file that exists only in the program folder gives false.
bool remove_file(std::string_view path) {
  auto os = os_path(path);
  if (!os) return false;
  std::optional<std::string> target;
  if (auto ov = overlay_of(*os))
    target = find_existing(*ov);  // the program folder's own files stay
  else
    target = find_existing(*os);
  return target && unlink(target->c_str()) == 0;
}

bool rename_file(std::string_view from, std::string_view to) {
  auto source = read_location(from);
  auto from_os = os_path(from);
  if (!source || !from_os) return false;
  auto target = write_location(to, false);
  if (!target) return false;
  // A program-folder file we cannot move is copied into the overlay instead.
  auto data = os_path(folders().data);
  // A source already in the data folder can be moved by the plain rename below; only one still in
  // the program folder needs the copy, and it stays where it is.
  if (overlay_of(*from_os) && data && !detail::is_under(*source, *data, nullptr)) {
    // copy_file refuses to write over an existing file, so an old target has to go first.
    unlink(target->c_str());
    return copy_file(*source, *target);
  }
  return ::rename(source->c_str(), target->c_str()) == 0;
}

}  // namespace fs
namespace detail {
void reset_full_disk() { fs::simulate_full_disk(""); }
}  // namespace detail

}  // namespace plat
