// The checksum worker: a CRC-32 of a data copy or of a file, computed on its
// own thread, with progress posts to a progress bar and a result post to the
// bar's parent window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/crc32_table.h"

// Progress-bar messages and the worker's result message.
constexpr uint32_t kPbmSetPos = 0x0402;      // wParam: percent
constexpr uint32_t kPbmSetRange32 = 0x0406;  // wParam, lParam: low, high
constexpr uint32_t kCrc32DoneMessage = 44465;  // wParam: worker thread, lParam: CRC

// The progress window as the worker sees it; a window layer adapts it.  It is
// shared with the worker, which may outlive its starter.
class ICrc32Progress {
 public:
  virtual ~ICrc32Progress() = default;
  virtual bool IsLive() const = 0;
  virtual void Post(uint32_t message, uintptr_t wparam, uintptr_t lparam) = 0;
  virtual void PostToParent(uint32_t message, uintptr_t wparam, uintptr_t lparam) = 0;
};

// What one worker hashes: the data copy when `has_data`, else the file at
// `path` (a GBK path).
struct Crc32Context {
  CCrc32Table table;  // a copy: the worker may outlive its starter
  std::string path;
  std::vector<uint8_t> data;
  bool has_data = false;
  std::shared_ptr<ICrc32Progress> progress;
};

// Hashes in 102,400-byte pieces with the posts described above; gives the CRC
// (also the worker thread's exit code).  A file that cannot be read gives the
// CRC of nothing read.
uint32_t Crc32ThreadProc(std::unique_ptr<Crc32Context> context);
