// The bus folder and what this process keeps in it: its handle blocks, its
// endpoint and its published classes; finding windows by class; removing
// what dead processes left.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/bus_internal.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/sent_call.h"
#include "platform/window.h"

namespace plat {
namespace {

constexpr uint32_t kBlockHandles = 4096;
constexpr uint32_t kBlockLimit = 1u << 19;  // N << 12 stays below 2^31
constexpr Hwnd kFallbackFirst = 0x100;      // handles when no bus folder can be used
constexpr size_t kMaxClassName = 255;

// All this process keeps on the bus, one object for every thread, guarded by `mutex`. set_up fills
// it at the first call that needs the bus; reset_bus empties it and starts a new generation. While
// `usable` holds, the endpoint is bound and `blocks` has at least one entry.
struct Owner {
  std::mutex mutex;
  bool set_up = false;  // tried in this generation
  bool usable = false;
  std::string dir;
  std::string endpoint;
  int listen_fd = -1;
  std::vector<uint32_t> blocks;  // ours, the newest last
  // The next free index in the newest block; kBlockHandles means none is left and a new block must
  // be claimed.
  uint32_t next_index = kBlockHandles;
  Hwnd next_fallback = kFallbackFirst;
  std::vector<Hwnd> published;
  uint32_t generation = 1;
  bool exit_hook = false;
};

Owner& owner() {
  static Owner* o = new Owner;  // outlives threads that end after main
  return *o;
}

uint32_t random_u32() {
  uint32_t v = 0;
  // Not the program's generator: block numbers must differ between
  // processes that share a seed, and must not shift a test's sequence.
  while (getrandom(&v, sizeof v, 0) != sizeof v) {
  }
  return v;
}

std::string block_path(const std::string& dir, uint32_t n) { return dir + "b-" + std::to_string(n); }
std::string class_path(const std::string& dir, Hwnd w) { return dir + "c-" + std::to_string(w); }

// Reads at most `cap` bytes in one call. A longer file comes back cut with no error, so the
// parsers must judge what they get.
std::optional<std::string> read_small(const std::string& path, size_t cap = 512) {
  int fd = detail::open_regular(path, O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string out(cap, '\0');
  ssize_t n = ::read(fd, out.data(), cap);
  ::close(fd);
  if (n < 0) return std::nullopt;
  out.resize(size_t(n));
  return out;
}

// Writes a small file whole under its final name: a temporary file, then
// link (which fails when the name exists: an exclusive claim) or rename.
bool write_small(const std::string& dir, const std::string& path, const std::string& text,
                 bool exclusive) {
  // The pid and a random number keep writers apart, and the name does not begin with `c-`, so a
  // scan for classes passes over a half-written file.
  std::string tmp = dir + ".t-" + std::to_string(getpid()) + "-" + std::to_string(random_u32());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  ::close(fd);
  if (ok) ok = exclusive ? ::link(tmp.c_str(), path.c_str()) == 0
                         : ::rename(tmp.c_str(), path.c_str()) == 0;
  // unlink may change errno, and claim_block reads it to tell a taken number from a real failure.
  const int saved = errno;
  ::unlink(tmp.c_str());
  errno = saved;
  return ok;
}

// The folder must be ours alone: a directory (not a link) of this user with
// no access for others.
bool make_private_folder(const std::string& dir) {
  // Makes each folder on the way: /run/a/ tries /run, /run/a, then the whole. Errors are ignored
  // here, since a folder may already exist; the checks below decide.
  for (size_t i = 1; i <= dir.size(); ++i)
    if (i == dir.size() || dir[i] == '/') ::mkdir(dir.substr(0, i).c_str(), 0700);
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid != getuid()) return false;
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
  return true;
}

// The first variable that is set and not empty wins. The result ends in '/', which the path
// helpers count on as they append names directly.
std::string choose_folder() {
  std::string dir;
  if (const char* d = std::getenv("TAVREL_BUS_DIR"); d && *d) {
    dir = d;
  } else if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r) {
    dir = std::string(r) + "/tavrel-bus";
  } else {
    dir = "/tmp/tavrel-bus-" + std::to_string(getuid());
  }
  if (dir.back() != '/') dir += '/';
  return dir;
}

// Takes the names as arguments, so reset_bus can call it after emptying the Owner and letting go
// of its lock.
void remove_own_files(const std::string& dir, const std::string& endpoint,
                      const std::vector<uint32_t>& blocks, const std::vector<Hwnd>& published) {
  for (Hwnd w : published) ::unlink(class_path(dir, w).c_str());
  for (uint32_t n : blocks) ::unlink(block_path(dir, n).c_str());
  if (!endpoint.empty()) ::unlink(endpoint.c_str());
}

void remove_at_exit() {
  Owner& o = owner();
  std::lock_guard lock(o.mutex);
  remove_own_files(o.dir, o.endpoint, o.blocks, o.published);
}

// Caller holds the owner's lock.
bool claim_block(Owner& o) {
  // The endpoint's name without the folder, then the pid, such as `e-0000002a 123`: the form
  // parse_block_text reads.
  const std::string text = o.endpoint.substr(o.dir.size()) + " " + std::to_string(getpid()) + "\n";
  for (int tries = 0; tries < 256; ++tries) {
    // Gives 1 to 2^19 - 1. Block 0 is left out because bus_is_remote takes its handles for local;
    // the highest handle, 524287 << 12 | 4095, is 2^31 - 1.
    const uint32_t n = 1 + random_u32() % (kBlockLimit - 1);
    if (write_small(o.dir, block_path(o.dir, n), text, true)) {
      o.blocks.push_back(n);
      // Index 0 is not handed out, so a block gives 4095 handles.
      o.next_index = 1;
      return true;
    }
    // Only a number already taken is worth another draw; other errors end the search.
    if (errno != EEXIST) break;
  }
  log_line("bus: cannot claim a handle block in %s: %s", o.dir.c_str(), std::strerror(errno));
  return false;
}

// Caller holds the owner's lock.  Binds the endpoint, claims the first block
// and starts the bus thread; logs once when the bus cannot be used.
void set_up(Owner& o) {
  if (o.set_up) return;
  // Set before the work, so a failed set-up is not tried again at every call, only after
  // reset_bus.
  o.set_up = true;
  o.dir = choose_folder();
  if (!make_private_folder(o.dir)) {
    log_line("bus: cannot use the folder %s; windows stay private to this process", o.dir.c_str());
    return;
  }
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    log_line("bus: no socket: %s", std::strerror(errno));
    return;
  }
  for (int tries = 0; tries < 256 && o.endpoint.empty(); ++tries) {
    char name[16];
    std::snprintf(name, sizeof name, "e-%08x", random_u32());
    std::string path = o.dir + name;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
      log_line("bus: the folder's path is too long for a socket: %s", o.dir.c_str());
      break;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      o.endpoint = path;
    } else if (errno != EADDRINUSE) {
      log_line("bus: cannot bind %s: %s", path.c_str(), std::strerror(errno));
      break;
    }
  }
  // The order matters: the block file tells other processes of the endpoint, so the socket must be
  // listening before claim_block writes it.
  if (o.endpoint.empty() || ::listen(fd, 64) != 0 || !claim_block(o)) {
    ::close(fd);
    if (!o.endpoint.empty()) ::unlink(o.endpoint.c_str());
    o.endpoint.clear();
    return;
  }
  if (!detail::start_bus_server(fd)) {
    remove_own_files(o.dir, o.endpoint, o.blocks, {});
    o.blocks.clear();
    o.endpoint.clear();
    return;
  }
  o.listen_fd = fd;
  o.usable = true;
  // reset_bus leaves this flag set, so the handler is registered once however often the bus is set
  // up again.
  if (!o.exit_hook) {
    o.exit_hook = true;
    std::atexit(remove_at_exit);
  }
}

bool owns_block(const Owner& o, uint32_t n) {
  return std::find(o.blocks.begin(), o.blocks.end(), n) != o.blocks.end();
}

// The next number of the machine-wide publishing order, under a file lock.
uint64_t next_order(const std::string& dir) {
  // 0 when the file cannot be opened or locked, which sorts behind every numbered window. An empty
  // file counts as 0, so the first number is 1; a stored 41 gives 42.
  int fd = detail::open_regular(dir + "order", O_RDWR | O_CREAT, 0600);
  if (fd < 0) return 0;
  uint64_t n = 0;
  if (::flock(fd, LOCK_EX) == 0) {
    char buf[32] = {};
    if (::pread(fd, buf, sizeof buf - 1, 0) > 0) n = std::strtoull(buf, nullptr, 10);
    ++n;
    std::string text = std::to_string(n);
    if (::pwrite(fd, text.data(), text.size(), 0) == ssize_t(text.size()))
      (void)::ftruncate(fd, off_t(text.size()));
  }
  ::close(fd);
  return n;
}

bool same_class(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

struct Published {
  uint64_t order;
  Hwnd hwnd;
};

std::vector<Published> published_of_class(const std::string& dir, std::string_view name) {
  std::vector<Published> out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    if (std::strncmp(e->d_name, "c-", 2) != 0) continue;
    char* end = nullptr;
    const unsigned long h = std::strtoul(e->d_name + 2, &end, 10);
    if (*end != '\0' || h == 0 || h > 0xFFFFFFFFul) continue;
    // The order has at most 20 digits and a blank follows, so 32 bytes beyond the class name are
    // enough.
    auto text = read_small(dir + e->d_name, kMaxClassName + 32);
    if (!text) continue;
    if (const auto order = detail::parse_class_text(*text, name)) out.push_back(Published{*order, Hwnd(h)});
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(),
            [](const Published& a, const Published& b) { return a.order > b.order; });
  return out;
}

}  // namespace

std::string bus_folder() {
  Owner& o = owner();
  std::lock_guard lock(o.mutex);
  set_up(o);
  return o.usable ? o.dir : std::string();
}

bool publish_class(Hwnd w, std::string_view class_name) {
  // Length 3 is given because the set holds a NUL itself, where a plain literal would end.
  if (class_name.empty() || class_name.size() > kMaxClassName ||
      class_name.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos) {
    log_line("bus: refused a class name");
    return false;
  }
  if (detail::window_owner(w) == 0) {
    log_line("bus: only a window of this process can be published");
    return false;
  }
  Owner& o = owner();
  std::lock_guard lock(o.mutex);
  set_up(o);
  if (!o.usable || !owns_block(o, w >> 12)) return false;
  const uint64_t order = next_order(o.dir);
  // One file a window: publishing again replaces its class and its order, so a window is found
  // under its last class only.
  if (!write_small(o.dir, class_path(o.dir, w),
                   std::to_string(order) + " " + std::string(class_name), false)) {
    log_line("bus: cannot publish a class: %s", std::strerror(errno));
    return false;
  }
  if (std::find(o.published.begin(), o.published.end(), w) == o.published.end())
    o.published.push_back(w);
  return true;
}

Hwnd find_window(std::string_view class_name) {
  std::string dir;
  {
    Owner& o = owner();
    std::lock_guard lock(o.mutex);
    set_up(o);
    if (!o.usable) return 0;
    // Only the folder's name is taken under the lock: bus_is_remote below locks the same mutex,
    // which is not recursive, so holding it on would deadlock.
    dir = o.dir;
  }
  // A class file can outlive its window, so each is tested before it is returned: here for our own
  // windows, through the bus for others.
  for (const Published& p : published_of_class(dir, class_name)) {
    if (detail::window_owner(p.hwnd) != 0) return p.hwnd;
    if (detail::bus_is_remote(p.hwnd) && detail::bus_is_window(p.hwnd)) return p.hwnd;
  }
  return 0;
}

namespace detail {

Hwnd bus_new_handle() {
  Owner& o = owner();
  std::lock_guard lock(o.mutex);
  set_up(o);
  // When no further block can be claimed the bus is given up for the whole process until
  // reset_bus, and handles come from the fallback range.
  if (o.usable && o.next_index >= kBlockHandles && !claim_block(o)) o.usable = false;
  if (!o.usable) return o.next_fallback++;
  // Block 5 with index 1 gives 5 << 12 | 1 = 20481.
  return Hwnd(o.blocks.back() << 12 | o.next_index++);
}

// Says only that the block is not ours, not that anyone holds it. Without a usable bus every
// handle counts as local.
bool bus_is_remote(Hwnd h) {
  const uint32_t n = h >> 12;
  if (n == 0) return false;
  Owner& o = owner();
  std::lock_guard lock(o.mutex);
  set_up(o);
  return o.usable && !owns_block(o, n);
}

void bus_window_gone(Hwnd w) {
  Owner& o = owner();
  std::lock_guard lock(o.mutex);
  auto it = std::find(o.published.begin(), o.published.end(), w);
  if (it == o.published.end()) return;
  ::unlink(class_path(o.dir, w).c_str());
  o.published.erase(it);
}

std::string bus_dir() {
  Owner& o = owner();
  std::lock_guard lock(o.mutex);
  set_up(o);
  return o.usable ? o.dir : std::string();
}

uint32_t bus_generation() {
  Owner& o = owner();
  std::lock_guard lock(o.mutex);
  return o.generation;
}

std::optional<BusPeer> read_block(uint32_t n) {
  const std::string dir = bus_dir();
  if (dir.empty()) return std::nullopt;
  auto text = read_small(block_path(dir, n), 64);
  if (!text) return std::nullopt;
  return parse_block_text(*text, dir);
}

std::optional<BusPeer> parse_block_text(std::string_view text, const std::string& dir) {
  // "e-<8 hex digits> <pid>\n"
  const size_t blank = text.find(' ');
  if (blank != 10 || text.substr(0, 2) != "e-") return std::nullopt;
  for (size_t i = 2; i < blank; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  // The pid: decimal digits up to the line's end; anything else (a sign, a
  // number past an int, a NUL in the middle) names no process.
  int64_t pid = 0;
  size_t i = blank + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    pid = pid * 10 + (text[i] - '0');
    // Tested after each digit, so the 64-bit sum cannot overflow on a long run of digits.
    if (pid > INT32_MAX) return std::nullopt;
  }
  if (i == blank + 1 || pid == 0) return std::nullopt;
  if (i < text.size() && !(text[i] == '\n' && i + 1 == text.size())) return std::nullopt;
  BusPeer peer;
  // The name holds only `e-` and hex digits, no '/', so the path stays inside `dir`.
  peer.endpoint = dir + std::string(text.substr(0, blank));
  peer.pid = int(pid);
  return peer;
}

// Splits `42 Hall` at the first blank, so a class name may hold blanks itself. Nothing comes back
// unless both the class matches and the order is a plain decimal number.
std::optional<uint64_t> parse_class_text(std::string_view text, std::string_view name) {
  const size_t blank = text.find(' ');
  if (blank == std::string_view::npos || blank == 0) return std::nullopt;
  if (!same_class(text.substr(blank + 1), name)) return std::nullopt;
  uint64_t order = 0;
  for (size_t i = 0; i < blank; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    // Tested before the step: up to this value, order * 10 + 9 still fits.
    if (order > (UINT64_MAX - 9) / 10) return std::nullopt;
    order = order * 10 + uint64_t(text[i] - '0');
  }
  return order;
}

void remove_dead_block(uint32_t n, const BusPeer& peer) {
  const std::string dir = bus_dir();
  if (dir.empty()) return;
  // Only the block as it was judged: a new owner of the number keeps its own.
  auto now = read_block(n);
  if (!now || now->endpoint != peer.endpoint) return;
  ::unlink(block_path(dir, n).c_str());
  ::unlink(peer.endpoint.c_str());
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (std::strncmp(e->d_name, "c-", 2) != 0) continue;
      const unsigned long h = std::strtoul(e->d_name + 2, nullptr, 10);
      // The high bits of a handle are its block: c-20481 goes with block 5, as 20481 >> 12 is 5.
      if ((h >> 12) == n) ::unlink((dir + e->d_name).c_str());
    }
    ::closedir(d);
  }
  log_line("bus: removed the block %u of a process that is gone", n);
}

void reset_bus() {
  std::string dir, endpoint;
  std::vector<uint32_t> blocks;
  std::vector<Hwnd> published;
  int listen_fd = -1;
  {
    Owner& o = owner();
    std::lock_guard lock(o.mutex);
    dir = o.dir;
    endpoint = o.endpoint;
    // The lists are moved out and the Owner made blank in one locked step, so a thread that comes
    // next sets up afresh and does not see half of the old state.
    blocks.swap(o.blocks);
    published.swap(o.published);
    listen_fd = o.listen_fd;
    o.listen_fd = -1;
    o.endpoint.clear();
    o.dir.clear();
    o.set_up = false;
    o.usable = false;
    o.next_index = kBlockHandles;
    o.next_fallback = kFallbackFirst;
    ++o.generation;
  }
  // The bus thread may be waiting on the window module, so it is stopped
  // outside the owner's lock.
  if (listen_fd >= 0) stop_bus_server();
  remove_own_files(dir, endpoint, blocks, published);
}

}  // namespace detail
}  // namespace plat
