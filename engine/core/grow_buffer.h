// A byte buffer that doubles as it fills, with a write cursor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CGrowBuffer {
 public:
  CGrowBuffer();
  CGrowBuffer(const CGrowBuffer&) = delete;
  CGrowBuffer& operator=(const CGrowBuffer&) = delete;

  uint8_t* GetData() { return data_.get(); }
  const uint8_t* GetData() const { return data_.get(); }
  int32_t GetLength() const { return length_; }
  uint32_t GetCapacity() const { return capacity_; }
  size_t GetCursor() const { return cursor_; }
  // data + offset, or null past the length.
  uint8_t* GetAt(size_t offset);
  // Copies n bytes to the cursor; answers the new length.  A write that would
  // take the buffer past 2 GiB is refused (the length is answered unchanged).
  int32_t Append(const void* bytes, size_t n);
  void Seek(size_t position);
  void Skip(size_t n);
  void Reset();

 private:
  void Grow();

  int32_t length_ = 0;
  uint32_t capacity_ = 32;
  std::unique_ptr<uint8_t[]> data_;
  size_t cursor_ = 0;  // offset from data_; may pass the length after Skip
};
