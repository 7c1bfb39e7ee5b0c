// Resource packs: many resource files in one, addressed by name key.
//
//   offset 0    100 bytes   not read
//   offset 100  u32         entry count (directory entries walked and indexed)
//   offset 104  u32         record count (32-byte records stored from 176)
//   offset 108  68 bytes    not read
//   offset 176  records     {key words 0-2, data offset, data size,
//                            extension hash, 8 bytes not read}
// All little-endian; no magic, no checksum, nothing compressed.  A pack is
// refused whole when its header or directory does not fit, when it claims
// more entries than records (or none), or when an entry's data lie outside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/name_key.h"

constexpr size_t kPackHeaderSize = 176;
constexpr size_t kPackEntryCountOffset = 100;
constexpr size_t kPackRecordCountOffset = 104;
constexpr size_t kPackRecordSize = 32;

struct PackRecord {
  NameKey key;
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t extension_hash = 0;
};

// The file reader reads the directory once and reopens the pack only to read
// an entry's data.
class CResourcePack {
 public:
  explicit CResourcePack(std::string_view path);
  virtual ~CResourcePack();
  CResourcePack(const CResourcePack&) = delete;
  CResourcePack& operator=(const CResourcePack&) = delete;

  // 1 when the entry was read into the buffer; 0 for a bad index, a buffer
  // smaller than the entry, or a failed read.
  virtual int ReadEntry(uint32_t index, void* buffer, uint32_t buffer_size);
  // The entry's bytes (exactly its size; the caller owns them), or null.
  virtual std::unique_ptr<uint8_t[]> LoadEntry(uint32_t index);
  virtual bool IsOpen() const { return !path_.empty(); }

  void First() { cursor_ = 0; }
  PackRecord Current() const;
  // Moves to the next record (with a non-zero filter: the next one of that
  // extension hash); 0 at the last entry.
  int Next(uint32_t extension_filter);
  uint32_t GetCursor() const { return cursor_; }
  uint32_t GetEntryCount() const { return entry_count_; }
  const std::string& GetPath() const { return path_; }
  // Why the pack was refused ("" when open): for the logs of tools and tests.
  const std::string& GetRefusal() const { return refusal_; }

 protected:
  CResourcePack() = default;
  // Reads and checks the header and directory; `head` holds the first bytes of
  // the pack (at least the header and record area when they exist).
  bool ParseDirectory(const uint8_t* head, size_t head_size, uint64_t pack_size);
  bool EntryFits(uint32_t index, uint32_t buffer_size) const;

  std::string path_;
  std::array<uint8_t, kPackHeaderSize> header_{};
  std::vector<PackRecord> records_;
  uint32_t entry_count_ = 0;
  uint32_t cursor_ = 0;
  std::string refusal_;
};

// The same layout as an image in memory; offsets are from its start.
class CMemResourcePack : public CResourcePack {
 public:
  CMemResourcePack(const void* image, size_t length);

  int ReadEntry(uint32_t index, void* buffer, uint32_t buffer_size) override;
  std::unique_ptr<uint8_t[]> LoadEntry(uint32_t index) override;
  bool IsOpen() const override { return image_ != nullptr; }
  const uint8_t* GetImage() const { return image_; }

 private:
  const uint8_t* image_ = nullptr;  // null when refused
};
