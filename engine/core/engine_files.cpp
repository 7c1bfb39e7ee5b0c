/*
 * Loads and stores whole files, takes path strings apart and makes folder chains, on top of the
 * platform layer. Paths are handled as GBK bytes, so the code that changes case or looks for
 * separators steps over double-byte characters whole. Failures come back as null or 0 rather than
 * as exceptions from these checks.
 */
#include "engine/core/engine_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>
#include <algorithm>

#include "engine/core/engine_log.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/gbk.h"
#include "platform/path.h"

std::string GetModuleDirectory() { return plat::folders().program; }

std::string MakeModulePath(std::string_view relative) {
  return GetModuleDirectory() + std::string(relative);
}

// The size is zeroed first and set only after a full read, so it stays 0 on every failure. An
// empty file still gives a block, holding just the NUL, with size 0.
std::unique_ptr<uint8_t[]> ReadWholeFile(std::string_view path, uint32_t* size) {
  if (size) *size = 0;
  if (path.empty()) return nullptr;
  std::unique_ptr<plat::fs::File> file = plat::fs::open(path, plat::fs::OpenMode::read);
  if (!file) {
    WriteGameLog("文件%.*s 打开失败!", int(path.size()), path.data());
    return nullptr;
  }
  const int64_t length = file->size();
  // The cap leaves room for the extra NUL byte within a signed 32-bit count.
  if (length < 0 || length > 0x7FFFFFFE) return nullptr;
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size_t(length) + 1]);
  if (!bytes) return nullptr;
  bytes[length] = 0;
  if (file->read(bytes.get(), size_t(length)) != size_t(length)) return nullptr;
  if (size) *size = uint32_t(length);
  return bytes;
}

int WriteWholeFile(std::string_view path, const void* data, size_t size) {
  if (path.empty()) return 0;
  return plat::fs::write_file_atomic(
             path, std::span<const uint8_t>(static_cast<const uint8_t*>(data), size))
             ? 1
             : 0;
}

void LowerCaseAscii(std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t b = uint8_t(text[i]);
    // A trail byte can equal an ASCII letter: in 0x81 0x41 the 0x41 must not become 0x61.
    if (b & 0x80)
      ++i;  // the byte after a lead byte belongs to its character
    else if (b >= 'A' && b <= 'Z')
      text[i] = char(b + ('a' - 'A'));
  }
}

std::string GetFileExtLower(std::string_view path) {
  const std::string_view name = plat::path::file_name(path);
  const size_t dot = name.rfind('.');  // '.' is never a GBK trail byte
  if (dot == std::string_view::npos) return {};
  std::string ext(name.substr(dot));
  LowerCaseAscii(ext);
  return ext;
}

std::string GetFileNameOnly(std::string_view path) {
  const std::string_view name = plat::path::file_name(path);
  // Without a dot, rfind gives npos and substr keeps the whole name.
  return std::string(name.substr(0, name.rfind('.')));
}

std::string SplitPathLower(std::string_view path) {
  return GetFileNameOnly(path) + GetFileExtLower(path);
}

int FileExists(std::string_view path) {
  if (path.empty()) return 0;
  return plat::fs::exists(path) ? 1 : 0;
}

int FileExistsInProgramDir(std::string_view relative) {
  return FileExists(MakeModulePath(relative));
}

// For "C:\a\b" the ends are 2, 4 and 6, so "C:\a" is checked before "C:\a\b". Folders already made
// stay when a later one fails.
int CreateDirectoryTree(std::string_view path, int create) {
  std::string p(path);
  for (size_t at; (at = p.find("\\\\")) != std::string::npos;) p.erase(at, 1);
  // Each separator after the first component ends one folder to check; the
  // first component (a drive, the root, a relative first folder) is taken as
  // there.  Characters are walked so a GBK trail byte 0x5C is no separator.
  std::vector<size_t> ends;
  // The minimum step of 1 keeps the walk moving should a character size of 0 come back.
  for (size_t i = 0; i < p.size(); i += std::max<size_t>(1, plat::gbk::char_size(p, i)))
    if (p[i] == '\\' || p[i] == '/') ends.push_back(i);
  ends.push_back(p.size());
  for (size_t k = 1; k < ends.size(); ++k) {
    if (ends[k] == ends[k - 1] + 1) continue;  // an empty component adds nothing
    const std::string folder = p.substr(0, ends[k]);
    if (FileExists(folder)) continue;
    if (!create) return 0;
    if (!plat::fs::create_directories(folder)) {
      ShowEngineMessageBox(0, "Build   Directory" + folder + "   Fail!");
      return 0;
    }
  }
  return 1;
}

int StringToInt(const char* text) { return text ? std::atoi(text) : 0; }

std::string FormatDuration(uint32_t ms) {
  char text[32];
  const unsigned seconds = ms / 1000 % 60;
  // 3600000 gives "60:00", while 3661000 gives "01:01:01".
  if (ms <= 3600000)
    std::snprintf(text, sizeof text, "%02u:%02u", ms / 60000, seconds);
  else
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", ms / 3600000, ms / 60000 % 60, seconds);
  return text;
}
