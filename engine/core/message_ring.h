// A module's queue of messages waiting for its next frame: an array that only
// grows (doubling) and is reused, so steady-state delivery allocates nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/module_message.h"

class CMessageRing {
 public:
  CMessageRing() { Init(); }
  CMessageRing(const CMessageRing&) = delete;
  CMessageRing& operator=(const CMessageRing&) = delete;

  void Init();  // capacity 16, zeroed, empty
  void Free();  // releases the entries (capacity 0 until Init)
  void Push(uint32_t target, uint32_t message, uintptr_t wparam, uintptr_t lparam);
  void Push(const ModuleMessage& m) { Push(m.target, m.message, m.wparam, m.lparam); }
  ModuleMessage Pop();
  uint32_t Size() const { return count_; }  // equals write - read: the ring never wraps
  uint32_t Capacity() const { return capacity_; }
  void Clear() { read_ = write_ = count_ = 0; }

 private:
  void Grow();

  std::unique_ptr<ModuleMessage[]> entries_;
  uint32_t read_ = 0;
  uint32_t write_ = 0;
  uint32_t capacity_ = 0;
  uint32_t count_ = 0;
};
