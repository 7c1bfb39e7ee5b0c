#include "engine/core/grow_buffer.h"

#include <algorithm>
#include <cstring>

CGrowBuffer::CGrowBuffer() : data_(new uint8_t[32]()) {}

uint8_t* CGrowBuffer::GetAt(size_t offset) {
  if (offset > size_t(length_)) return nullptr;
  return data_.get() + offset;
}

int32_t CGrowBuffer::Append(const void* bytes, size_t n) {
  // The write ends at cursor + n, which a Skip may have moved past the length:
  // grow for whichever end is further, so the copy always stays in storage.
  const size_t end = std::max(cursor_, size_t(length_)) + n;
  if (end > 0x7FFFFFFF || size_t(length_) + n > 0x7FFFFFFF) return length_;
  while (end >= capacity_) Grow();
  if (n) std::memcpy(data_.get() + cursor_, bytes, n);
  cursor_ += n;
  length_ += int32_t(n);
  return length_;
}

void CGrowBuffer::Grow() {
  std::unique_ptr<uint8_t[]> bigger(new uint8_t[size_t(capacity_) * 2]());
  std::memcpy(bigger.get(), data_.get(), capacity_);
  data_ = std::move(bigger);
  capacity_ *= 2;
  // The cursor keeps its offset, so a write lands in the same place whether
  // or not the buffer had to grow first.
}

void CGrowBuffer::Seek(size_t position) { cursor_ = std::min(size_t(length_), position); }

void CGrowBuffer::Skip(size_t n) { cursor_ += n; }

void CGrowBuffer::Reset() {
  length_ = 0;
  cursor_ = 0;
  std::memset(data_.get(), 0, capacity_);
}
