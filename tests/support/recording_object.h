// An engine object that records every event it receives, in order, before
// handling it as any scene object would.  Panels under test send their
// notifications to it; a text handed over in p1 is copied for the ids the
// test names (the engine's own text events always).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine_event.h"
#include "engine/scene/game_object.h"

namespace test {

struct ReceivedEvent {
  uint32_t target = 0;
  uint32_t id = 0;
  uintptr_t p1 = 0;
  uintptr_t p2 = 0;
  std::string text;  // p1's text, for the ids in text_ids
};

class RecordingObject : public CGameObject {
 public:
  uint32_t OnEvent(EngineEvent* event) override {
    if (event) {
      ReceivedEvent r{event->target, event->id, event->p1, event->p2, {}};
      if (event->p1 && text_ids.count(event->id)) r.text = reinterpret_cast<const char*>(event->p1);
      events.push_back(r);
    }
    return CGameObject::OnEvent(event);
  }

  // How many events of `id` came.
  size_t count(uint32_t id) const {
    size_t n = 0;
    for (const ReceivedEvent& e : events) n += e.id == id;
    return n;
  }
  std::vector<uint32_t> ids() const {
    std::vector<uint32_t> out;
    for (const ReceivedEvent& e : events) out.push_back(e.id);
    return out;
  }

  std::vector<ReceivedEvent> events;
  std::set<uint32_t> text_ids = {ORVALIS_EVENT_TEXT, ORVALIS_EVENT_TEXT2};
};

}  // namespace test
