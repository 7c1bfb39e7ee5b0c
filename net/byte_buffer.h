// The network library's growable byte array: every packet passes through one.
// Capacity grows in steps of 1024 bytes and never shrinks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CByteBuffer {
 public:
  static constexpr size_t kGranule = 1024;

  CByteBuffer();

  // Each returns the number of bytes concerned (0 when memory runs out).
  size_t Append(const void* bytes, size_t count);
  size_t Prepend(const void* bytes, size_t count);
  // Copies min(count, Size()) bytes from the front and removes them; a count
  // above the capacity is refused (0, nothing removed).
  size_t Read(void* destination, size_t count);
  // Removes min(count, Size()) bytes from the front, with the same refusal.
  size_t Consume(size_t count);
  size_t Clear();
  // Makes room for `extra` more bytes after the data, as appending them
  // would; false when it cannot.
  bool Reserve(size_t extra);

  size_t Size() const { return end_ - begin_; }
  size_t Capacity() const { return storage_.size(); }
  bool Empty() const { return begin_ == end_; }
  uint8_t* Data(size_t offset = 0) { return storage_.data() + begin_ + offset; }
  const uint8_t* Data(size_t offset = 0) const { return storage_.data() + begin_ + offset; }

 private:
  std::vector<uint8_t> storage_;
  size_t begin_ = 0;  // the data lives in storage_[begin_, end_)
  size_t end_ = 0;
};

// The largest scratch buffer a thread keeps from message to message; one
// that grew past it is let go once its message is done.
inline constexpr size_t kKeepScratchBytes = size_t(1) << 20;
