/*
 * Small stateless helpers for random identifiers, path splitting, text copying, hex, powers of
 * two, platform flags and socket liveness. They work on the caller's buffers and strings, so sizes
 * and room are the caller's to guarantee. The platform layer supplies identifiers, file queries
 * and the system version. The liveness check builds on the platform flags.
 */
#include "net/net_utils.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/gbk.h"
#include "platform/path.h"
#include "platform/socket.h"
#include "platform/system_info.h"

// Fills an empty `text` and returns 1; existing text is kept and gives 0. The caller's buffer
// needs 32 bytes, already holding a NUL first to ask for a new string.
int EnsureUuidString(char* text) {
  if (text[0] != '\0') return 0;
  uint8_t bytes[32];
  for (size_t at = 0; at < sizeof bytes; at += 16) {
    const auto id = plat::new_uuid();
    std::memcpy(bytes + at, id.data(), id.size());
  }
  // 64 digits; the 32-byte buffer keeps the first 30, NUL-padded.
  char hex[sizeof bytes * 2 + 1];
  // Each call writes two digits and a NUL that the next pair overwrites; the last NUL needs the
  // array's extra byte.
  for (size_t i = 0; i < sizeof bytes; ++i) std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
  std::memcpy(text, hex, 30);
  text[30] = '\0';
  text[31] = '\0';
  return 1;
}

// The chosen parts are joined in path order, so all four mask bits give back the whole path.
// `output` is cleared first, so `path` must not point into it.
void SplitPath(const char* path, int mask, std::string& output) {
  output.clear();
  if (!path) return;
  std::string_view rest(path);
  std::string_view drive;
  if (rest.size() >= 2 && rest[1] == ':' && !plat::gbk::is_lead(uint8_t(rest[0]))) {
    drive = rest.substr(0, 2);
    rest.remove_prefix(2);
  }
  const std::string_view directory = plat::path::parent_folder(rest);
  std::string_view name = rest.substr(directory.size());
  // No GBK trail byte is a '.', so the name's last one starts the extension.
  std::string_view extension;
  // "a.tar.gz" splits into "a.tar" and ".gz"; the dot stays with the extension.
  if (const size_t dot = name.rfind('.'); dot != std::string_view::npos) {
    extension = name.substr(dot);
    name = name.substr(0, dot);
  }
  if (mask & kPathDrive) output += drive;
  if (mask & kPathDirectory) output += directory;
  if (mask & kPathFileName) output += name;
  if (mask & kPathExtension) output += extension;
}

void GetModuleDir(std::string& output) { output = plat::folders().program; }

bool PathExists(const char* path, int want_directory) {
  if (!path || !*path || !plat::fs::exists(path)) return false;
  // Comparing with 0 first lets any non-zero `want_directory` ask for a directory.
  return plat::fs::is_directory(path) == (want_directory != 0);
}

char* CopyText(char* destination, const char* source, int length) {
  if (!destination || !source) return destination;
  if (length == -1) return std::strcpy(destination, source);
  if (length <= 0) return destination;
  // A source of `length` bytes or more leaves no NUL: "abcd" with 3 writes just "abc". A shorter
  // one is padded with NULs.
  return std::strncpy(destination, source, size_t(length));
}

// Appends to `text` without clearing it.
void BytesToHex(const uint8_t* bytes, size_t count, std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  if (!bytes) return;
  text.reserve(text.size() + 2 * count);
  for (size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
}

int CreateUuidBytes(uint8_t* buffer, size_t size) {
  if (!buffer && size > 0) return 0;
  for (size_t at = 0; at < size; at += 16) {
    const auto id = plat::new_uuid();  // random, never a locally unique one
    // The last block may be partial: size 40 copies 16, 16 and 8 bytes.
    std::memcpy(buffer + at, id.data(), size - at < 16 ? size - at : 16);
  }
  return 1;
}

// 10 goes 5, 2, 1 and gives 3; 1 and below give 0.
int Log2Floor(int n) {
  int halvings = 0;
  while (n > 1) {
    n /= 2;
    ++halvings;
  }
  return halvings;
}

uint32_t PowerOfTwo(int n) {
  if (n < 1) return 1;
  // Shifting a 32-bit value by 32 or more is undefined, hence 0.
  return n < 32 ? uint32_t(1) << n : 0;
}

uint32_t GetOsFlags() {
  const plat::OsVersion v = plat::os_version();
  uint32_t flags = 0;
  if (v.nt_family) {
    if (v.major < 5) flags |= kOsNtBelow5;
    else if (v.major == 5 && v.minor == 0) flags |= kOsNt50;
    else if (v.major == 5 && v.minor == 1) flags |= kOsNt51;
    else if (v.major == 6 && v.minor == 0) flags |= kOsNt60;
    else if (v.major == 6 && v.minor == 1) flags |= kOsNt61;
    else if (v.major == 6 && v.minor == 2) flags |= kOsNt62;
    else if (v.major >= 7) flags |= kOsNt7Plus;
  } else {
    if (v.major < 4 || (v.major == 4 && v.minor == 0)) flags |= kOs9xOld;
    if (v.minor == 10) flags |= kOs9xMinor10;
    if (v.minor == 90) flags |= kOs9xMinor90;
  }
  switch (v.product) {
    case plat::OsVersion::Product::workstation: flags |= kOsWorkstation; break;
    case plat::OsVersion::Product::server: flags |= kOsServer; break;
    case plat::OsVersion::Product::domain_controller: flags |= kOsDomainController; break;
  }
  return flags;
}

// -1 means no usable socket; IsSocketAlive takes every other value, 0 included, as alive.
int SocketAliveSeconds(const plat::Socket* socket) {
  if (!socket || !socket->valid()) return -1;
  if (GetOsFlags() >= 16) return socket->connected_seconds();
  return 1;
}

bool IsSocketAlive(const plat::Socket* socket) { return SocketAliveSeconds(socket) != -1; }
