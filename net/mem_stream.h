// Sequential byte streams over memory, the source and sink of the zlib
// wrappers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The sequential-stream interface: 0 is success; a stream refuses the
// direction it does not serve with kStreamAccessDenied.
class ISequentialStream {
 public:
  static constexpr int kStreamAccessDenied = int(0x80070005u);
  virtual ~ISequentialStream() = default;
  virtual int Read(void* buffer, uint32_t size, uint32_t* done) = 0;
  virtual int Write(const void* buffer, uint32_t size, uint32_t* done) = 0;
};

// Reads a memory block front to back.
class CMemStreamSource : public ISequentialStream {
 public:
  CMemStreamSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int Read(void* buffer, uint32_t size, uint32_t* done) override;
  int Write(const void*, uint32_t, uint32_t* done) override;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

// Collects what is written into a growable byte array, up to a limit.
class CMemStreamSink : public ISequentialStream {
 public:
  explicit CMemStreamSink(size_t limit = SIZE_MAX) : limit_(limit) {}
  int Read(void*, uint32_t, uint32_t* done) override;
  int Write(const void* buffer, uint32_t size, uint32_t* done) override;
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t limit_;
};
