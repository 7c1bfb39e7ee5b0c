/*
 * Turns the directory of a pack, on disk or in memory, into a checked list of records and hands
 * out entry bytes by index. Both constructors pass their leading bytes to ParseDirectory and set
 * the member that IsOpen tests only when it accepts them. First, Current and Next then walk the
 * records with one cursor, which ReadEntry and LoadEntry neither use nor move.
 */
#include "engine/core/resource_pack.h"

#include <cstring>
#include <new>

#include "platform/file_system.h"

namespace {

// Built byte by byte, so neither the host's byte order nor the alignment of p matters.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string WithBackslashes(std::string_view path) {
  std::string p(path);
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

}  // namespace

bool CResourcePack::ParseDirectory(const uint8_t* head, size_t head_size, uint64_t pack_size) {
  if (head_size < kPackHeaderSize || pack_size < kPackHeaderSize) {
    refusal_ = "header too short";
    return false;
  }
  std::memcpy(header_.data(), head, kPackHeaderSize);
  const uint32_t entries = ReadU32(head + kPackEntryCountOffset);
  const uint32_t record_count = ReadU32(head + kPackRecordCountOffset);
  // Computed in 64 bits, since a large record count times 32 would wrap. Three records end at 176
  // + 96 = 272.
  const uint64_t directory_end = kPackHeaderSize + uint64_t(record_count) * kPackRecordSize;
  if (entries == 0) {
    refusal_ = "no entries";
    return false;
  }
  if (entries > record_count) {
    refusal_ = "more entries than records";
    return false;
  }
  if (directory_end > pack_size || directory_end > head_size) {
    refusal_ = "directory does not fit";
    return false;
  }
  // Allocated only after the checks above, so the count is bounded by bytes really present.
  // records_ is set once every entry has passed, so a refused pack keeps none.
  std::vector<PackRecord> records(entries);
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* r = head + kPackHeaderSize + size_t(i) * kPackRecordSize;
    PackRecord& rec = records[i];
    rec.key = NameKey{{ReadU32(r), ReadU32(r + 4), ReadU32(r + 8)}};
    rec.offset = ReadU32(r + 12);
    rec.size = ReadU32(r + 16);
    rec.extension_hash = ReadU32(r + 20);
    // The 64-bit sum matters: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 and seem to fit.
    // An entry may end exactly at the pack's end.
    if (uint64_t(rec.offset) + rec.size > pack_size) {
      refusal_ = "entry " + std::to_string(i) + " lies outside the pack";
      return false;
    }
  }
  // Records past the entry count are stored but never walked or indexed.
  records_ = std::move(records);
  entry_count_ = entries;
  cursor_ = 0;
  return true;
}

CResourcePack::CResourcePack(std::string_view path) {
  const std::string p = WithBackslashes(path);
  std::unique_ptr<plat::fs::File> file = plat::fs::open(p, plat::fs::OpenMode::read);
  if (!file) {
    refusal_ = "cannot open";
    return;
  }
  const int64_t size = file->size();
  if (size < 0) {
    refusal_ = "cannot open";
    return;
  }
  std::vector<uint8_t> head(kPackHeaderSize);
  head.resize(file->read(head.data(), head.size()));
  if (head.size() == kPackHeaderSize) {
    // Read the whole stored directory in one go, once its size is known to
    // fit in the file.
    const uint64_t records = ReadU32(head.data() + kPackRecordCountOffset);
    const uint64_t directory = records * kPackRecordSize;
    // A record count too large for the file is not allocated for; head stays at 176 bytes and
    // ParseDirectory refuses it.
    if (kPackHeaderSize + directory <= uint64_t(size)) {
      head.resize(kPackHeaderSize + directory);
      const size_t got = file->read(head.data() + kPackHeaderSize, directory);
      head.resize(kPackHeaderSize + got);
    }
  }
  if (ParseDirectory(head.data(), head.size(), uint64_t(size))) path_ = p;
}

CResourcePack::~CResourcePack() { header_.fill(0); }

PackRecord CResourcePack::Current() const {
  return cursor_ < records_.size() ? records_[cursor_] : PackRecord{};
}

// The search starts after the current record, so after First the caller must test entry 0 itself.
// When no later record matches, the cursor is left on the last entry.
int CResourcePack::Next(uint32_t extension_filter) {
  if (entry_count_ == 0 || cursor_ >= entry_count_ - 1) return 0;
  ++cursor_;
  if (extension_filter == 0) return 1;
  for (;; ++cursor_) {
    if (records_[cursor_].extension_hash == extension_filter) return 1;
    if (cursor_ >= entry_count_ - 1) return 0;
  }
}

bool CResourcePack::EntryFits(uint32_t index, uint32_t buffer_size) const {
  return IsOpen() && index < entry_count_ && buffer_size >= records_[index].size;
}

int CResourcePack::ReadEntry(uint32_t index, void* buffer, uint32_t buffer_size) {
  if (!EntryFits(index, buffer_size)) return 0;
  const PackRecord& rec = records_[index];
  std::unique_ptr<plat::fs::File> file = plat::fs::open(path_, plat::fs::OpenMode::read);
  if (!file || !file->seek(rec.offset)) return 0;
  return file->read(buffer, rec.size) == rec.size ? 1 : 0;
}

std::unique_ptr<uint8_t[]> CResourcePack::LoadEntry(uint32_t index) {
  if (!IsOpen() || index >= entry_count_) return nullptr;
  const uint32_t size = records_[index].size;
  // An empty entry still gets one byte, so null always means failure.
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size ? size : 1]);
  if (!bytes || !ReadEntry(index, bytes.get(), size)) return nullptr;
  return bytes;
}

// The image is not copied, so it must outlive this object.
CMemResourcePack::CMemResourcePack(const void* image, size_t length) {
  if (!image) {
    refusal_ = "no image";
    return;
  }
  const auto* bytes = static_cast<const uint8_t*>(image);
  if (ParseDirectory(bytes, length, length)) image_ = bytes;
}

int CMemResourcePack::ReadEntry(uint32_t index, void* buffer, uint32_t buffer_size) {
  if (!EntryFits(index, buffer_size)) return 0;
  const PackRecord& rec = records_[index];
  if (rec.size) std::memcpy(buffer, image_ + rec.offset, rec.size);
  return 1;
}

std::unique_ptr<uint8_t[]> CMemResourcePack::LoadEntry(uint32_t index) {
  if (!IsOpen() || index >= entry_count_) return nullptr;
  const uint32_t size = records_[index].size;
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size ? size : 1]);
  if (!bytes) return nullptr;
  // Index and size already satisfy EntryFits here, so this read cannot fail.
  ReadEntry(index, bytes.get(), size);
  return bytes;
}
