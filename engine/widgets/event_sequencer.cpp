#include "engine/widgets/event_sequencer.h"

#include <cstring>

CEventSequencer::~CEventSequencer() {
  for (const EngineEvent& event : queue_) FreeData(event.p1);
}

void CEventSequencer::FreeData(uintptr_t data) { delete[] reinterpret_cast<uint8_t*>(data); }

void CEventSequencer::Deliver(EngineEvent* event) {
  busy_ = true;
  PostEvent(event);
}

bool CEventSequencer::Post(uint32_t target, uint32_t event_id, const void* data, uint32_t size) {
  // The engine drops such an event unseen: its copy would leak and the
  // sequencer would wait for a Next that never comes.
  if (target == 0 || event_id == 0) return busy_;
  uint8_t* copy = nullptr;
  if (size != 0 && data) {
    copy = new uint8_t[size];
    std::memcpy(copy, data, size);
  } else {
    size = 0;
  }
  EngineEvent event{target, event_id, reinterpret_cast<uintptr_t>(copy), size};
  if (busy_)
    queue_.push_back(event);
  else
    Deliver(&event);
  return busy_;
}

bool CEventSequencer::Next() {
  busy_ = false;
  if (queue_.empty()) return false;
  EngineEvent event = queue_.front();
  queue_.pop_front();
  Deliver(&event);
  return true;
}
