#include "platform/path_resolver.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/log.h"
#include "platform/os_name.h"
#include "platform/path.h"

namespace plat::detail {
namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// UTF-8 keeps every byte of a non-ASCII character at 0x80 or above, so
// folding ASCII letters byte by byte never touches part of another character.
bool equal_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

std::vector<std::string> split(std::string_view os_abs) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= os_abs.size()) {
    size_t end = os_abs.find('/', start);
    if (end == std::string_view::npos) end = os_abs.size();
    if (end > start) parts.emplace_back(os_abs.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// Listings are kept per folder until the folder's modification time (or
// identity) changes, so a lookup in a large resource folder lists it once.
struct Listing {
  timespec mtime{};
  ino_t inode = 0;
  dev_t device = 0;
  std::vector<std::string> names;  // byte order
};

std::mutex g_resolver_mutex;
std::map<std::string, Listing> g_listings;
std::set<std::string> g_ambiguous_logged;

bool same_stamp(const Listing& l, const struct stat& st) {
  return l.inode == st.st_ino && l.device == st.st_dev && l.mtime.tv_sec == st.st_mtim.tv_sec &&
         l.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

const Listing* listing(const std::string& folder, bool fresh) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  auto it = g_listings.find(folder);
  if (!fresh && it != g_listings.end() && same_stamp(it->second, st)) return &it->second;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return nullptr;
  Listing l;
  l.mtime = st.st_mtim;
  l.inode = st.st_ino;
  l.device = st.st_dev;
  while (dirent* e = readdir(dir)) {
    std::string_view name(e->d_name);
    if (name != "." && name != "..") l.names.emplace_back(name);
  }
  closedir(dir);
  std::sort(l.names.begin(), l.names.end());
  return &(g_listings[folder] = std::move(l));
}

// An ambiguous match's log line is handed back in `note`, to be logged once
// the cache lock is released (the log sink may write a file through here).
std::optional<std::string> match_in_listing(const Listing& l, const std::string& folder,
                                            const std::string& component, std::string& note) {
  const std::string* first = nullptr;
  size_t count = 0;
  for (const std::string& name : l.names) {
    if (name == component) return name;
    if (equal_folded(name, component)) {
      if (!first) first = &name;
      ++count;
    }
  }
  if (!first) return std::nullopt;
  if (count > 1) {
    std::string key = folder + "/" + component;
    if (g_ambiguous_logged.insert(key).second)
      note = std::to_string(count) + " entries in " + folder + " match " + component +
             " without case; taking " + *first;
  }
  return *first;
}

std::optional<std::string> match_in_locked(const std::string& folder,
                                           const std::string& component, std::string& note) {
  std::lock_guard<std::mutex> lock(g_resolver_mutex);
  const Listing* l = listing(folder, false);
  if (!l) return std::nullopt;
  // Modification times are coarse (a change in the same clock tick as the
  // listing leaves the stamp unchanged), so a miss, or a match that is gone,
  // is checked on a fresh list.
  if (auto found = match_in_listing(*l, folder, component, note)) {
    if (exists(folder == "/" ? "/" + *found : folder + "/" + *found)) return found;
  }
  l = listing(folder, true);
  return l ? match_in_listing(*l, folder, component, note) : std::nullopt;
}

std::optional<std::string> match_in(const std::string& parent, const std::string& component) {
  std::string note;
  auto found = match_in_locked(parent.empty() ? "/" : parent, component, note);
  if (!note.empty()) log_line("%s", note.c_str());
  return found;
}

// Walks the components; returns how many were found and the resolved prefix.
size_t walk(const std::vector<std::string>& parts, std::string& resolved) {
  resolved.clear();
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string candidate = resolved + "/" + parts[i];
    if (exists(candidate)) {
      resolved = std::move(candidate);
      continue;
    }
    auto match = match_in(resolved, parts[i]);
    if (!match) return i;
    resolved += "/" + *match;
  }
  return parts.size();
}

}  // namespace

std::optional<std::string> os_path(std::string_view gbk_path) {
  if (path::is_refused(gbk_path)) return std::nullopt;
  auto os = to_os_name(path::to_slashes(gbk_path));
  if (!os || os->empty() || os->find('\0') != std::string::npos) return std::nullopt;
  std::string full;
  if (os->front() != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return std::nullopt;
    full = std::string(cwd) + "/";
  }
  full += *os;
  std::vector<std::string> kept;
  for (std::string& part : split(full)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(std::move(part));
  }
  std::string out;
  for (const std::string& part : kept) out += "/" + part;
  return out.empty() ? std::string("/") : out;
}

std::optional<std::string> find_existing(const std::string& os_abs) {
  if (exists(os_abs)) return os_abs;
  std::vector<std::string> parts = split(os_abs);
  std::string resolved;
  if (walk(parts, resolved) != parts.size()) return std::nullopt;
  return resolved.empty() ? std::string("/") : resolved;
}

std::string resolve_for_create(const std::string& os_abs) {
  if (exists(os_abs)) return os_abs;
  std::vector<std::string> parts = split(os_abs);
  std::string resolved;
  for (size_t i = walk(parts, resolved); i < parts.size(); ++i) resolved += "/" + parts[i];
  return resolved.empty() ? std::string("/") : resolved;
}

bool is_under(const std::string& os_abs, const std::string& folder_os, std::string* rest) {
  std::string folder = folder_os;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder == "/") {
    if (rest) *rest = os_abs.substr(1);
    return true;
  }
  if (os_abs.size() < folder.size() || !equal_folded(os_abs.substr(0, folder.size()), folder))
    return false;
  if (os_abs.size() == folder.size()) {
    if (rest) rest->clear();
    return true;
  }
  if (os_abs[folder.size()] != '/') return false;
  if (rest) *rest = os_abs.substr(folder.size() + 1);
  return true;
}

void clear_listing_cache() {
  std::lock_guard<std::mutex> lock(g_resolver_mutex);
  g_listings.clear();
  g_ambiguous_logged.clear();
}

}  // namespace plat::detail
