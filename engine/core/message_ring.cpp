#include "engine/core/message_ring.h"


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
  // The ring is emptied after every drain, so its entries normally lie
  // contiguous from 0 and keep their positions.  A drain cut short (a guarded
  // frame that threw) leaves them wrapped: they are laid out in reading order
  // from 0, so none is lost and no empty slot is read.
  const uint32_t bigger = capacity_ ? capacity_ * 2 : 16;
  std::unique_ptr<ModuleMessage[]> entries(new ModuleMessage[bigger]());
  for (uint32_t i = 0; i < count_; ++i) entries[i] = entries_[(read_ + i) % capacity_];
  entries_ = std::move(entries);
  capacity_ = bigger;
  read_ = 0;
  write_ = count_;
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
