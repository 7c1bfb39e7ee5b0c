// An invisible panel that hands engine events to their targets one at a
// time: an event posted while an earlier one is still being handled waits,
// first in first out, until the handler of the earlier one calls Next.
// Each event carries a heap copy of its data {target, id, data, size}; the
// copy belongs to the event, and to the target once delivered, which frees
// it with FreeData.
#pragma once

#include <cstdint>
#include <deque>

#include "engine/scene/panel_object.h"

class CEventSequencer : public CPanelObject {
 public:
  CEventSequencer() = default;
  // Frees the data of the events still waiting.
  ~CEventSequencer() override;

  // Copies `size` bytes of `data` (none when size is 0) and delivers the
  // event through the engine's queue at once when idle, else queues it.
  // Answers whether the sequencer is busy: true, unless the event was
  // refused for a zero target or event id (then nothing is copied or sent).
  virtual bool Post(uint32_t target, uint32_t event_id, const void* data, uint32_t size);
  // Delivers the next waiting event and answers true, or answers false and
  // goes idle when none waits.
  virtual bool Next();
  // Busy without delivering anything: the following posts wait for Next.
  virtual void SetBusy() { busy_ = true; }

  bool IsBusy() const { return busy_; }
  size_t GetQueuedCount() const { return queue_.size(); }
  // Frees the data block of a delivered event (its p1).
  static void FreeData(uintptr_t data);

 private:
  void Deliver(EngineEvent* event);

  std::deque<EngineEvent> queue_;
  bool busy_ = false;
};
