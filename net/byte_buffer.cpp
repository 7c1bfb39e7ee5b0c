/*
 * Keeps the data as a window, begin_ to end_, inside one vector. Consuming moves begin_ forward,
 * and Prepend and Reserve use the room this leaves before the vector grows. A call that adds bytes
 * may move the data, so pointers from Data() must be fetched again afterwards.
 */
#include "net/byte_buffer.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace {

size_t RoundUp(size_t n) {
  return (n + CByteBuffer::kGranule - 1) / CByteBuffer::kGranule * CByteBuffer::kGranule;
}

}  // namespace

CByteBuffer::CByteBuffer() : storage_(kGranule) {}

bool CByteBuffer::Reserve(size_t extra) {
  const size_t size = Size();
  // Keeps size + extra, and RoundUp's addition on top of it, from wrapping past SIZE_MAX.
  if (extra > SIZE_MAX - size - kGranule) return false;
  if (end_ + extra <= storage_.size()) return true;
  // Slide the data to the front before growing: the front is where consumed
  // packets left their room.
  if (begin_ > 0) {
    std::memmove(storage_.data(), storage_.data() + begin_, size);
    begin_ = 0;
    end_ = size;
    if (size + extra <= storage_.size()) return true;
  }
  try {
    storage_.resize(RoundUp(size + extra));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

size_t CByteBuffer::Append(const void* bytes, size_t count) {
  if (count == 0 || !bytes) return 0;
  if (!Reserve(count)) return 0;
  std::memcpy(storage_.data() + end_, bytes, count);
  end_ += count;
  return count;
}

size_t CByteBuffer::Prepend(const void* bytes, size_t count) {
  if (count == 0 || !bytes) return 0;
  if (count <= begin_) {
    begin_ -= count;
    std::memcpy(storage_.data() + begin_, bytes, count);
    return count;
  }
  if (!Reserve(count)) return 0;
  // Reserve may have set begin_ to 0, so positions are taken from it afresh; the two ranges can
  // overlap, hence memmove.
  std::memmove(storage_.data() + begin_ + count, storage_.data() + begin_, Size());
  std::memcpy(storage_.data() + begin_, bytes, count);
  end_ += count;
  return count;
}

size_t CByteBuffer::Read(void* destination, size_t count) {
  if (count > Capacity()) return 0;
  const size_t n = count < Size() ? count : Size();
  // A null destination drops the bytes without copying them.
  if (n > 0 && destination) std::memcpy(destination, Data(), n);
  return Consume(n);
}

size_t CByteBuffer::Consume(size_t count) {
  if (count > Capacity()) return 0;
  const size_t n = count < Size() ? count : Size();
  begin_ += n;
  // An emptied buffer starts again at 0, so the next append has the whole storage.
  if (begin_ == end_) begin_ = end_ = 0;
  return n;
}

size_t CByteBuffer::Clear() {
  const size_t n = Size();
  begin_ = end_ = 0;
  return n;
}
