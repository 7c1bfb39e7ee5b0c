#include "engine/core/message_ring.h"

#include <algorithm>

void CMessageRing::Init() {
  entries_.reset(new ModuleMessage[16]());
  capacity_ = 16;
  Clear();
}

void CMessageRing::Free() {
  entries_.reset();
  capacity_ = 0;
  Clear();
}

void CMessageRing::Grow() {
  // The ring is emptied after every drain, so its entries are contiguous from
  // 0 and keep their positions in the bigger array.
  const uint32_t bigger = capacity_ ? capacity_ * 2 : 16;
  std::unique_ptr<ModuleMessage[]> entries(new ModuleMessage[bigger]());
  if (capacity_) std::copy(entries_.get(), entries_.get() + capacity_, entries.get());
  entries_ = std::move(entries);
  capacity_ = bigger;
}

void CMessageRing::Push(uint32_t target, uint32_t message, uintptr_t wparam, uintptr_t lparam) {
  if (capacity_ == 0 || count_ >= capacity_ - 1) Grow();
  entries_[write_ % capacity_] = ModuleMessage{target, message, wparam, lparam};
  write_ = (write_ + 1) % capacity_;
  ++count_;
}

ModuleMessage CMessageRing::Pop() {
  if (count_ == 0) return {};
  ModuleMessage m = entries_[read_];
  read_ = (read_ + 1) % capacity_;
  --count_;
  return m;
}
